#pragma once
// Souls: the sixteen weights of the own engine's evaluation, their text
// forms and the random souls of learning.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trvChess {

inline constexpr int SoulSize = 16;
// Exclusive upper bound of generated values.
inline constexpr int SoulParameterLimit = 105;
// Parsed values are kept within this magnitude so that no evaluation term
// can overflow.
inline constexpr std::int32_t SoulValueLimit = 100000;

using SoulValues = std::array<std::int32_t, SoulSize>;

inline constexpr int BuiltInSoulCount = 5;
extern const char* const BuiltInSouls[BuiltInSoulCount];

// One draw of the shared generator as a bounded number: the low 32 bits read
// as a signed number, their magnitude (taken unsigned), modulo range.
inline std::uint32_t RandomBelow(std::uint64_t drawn, std::uint32_t range) {
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(drawn));
    const std::uint32_t magnitude =
        low < 0 ? 0u - static_cast<std::uint32_t>(low) : static_cast<std::uint32_t>(low);
    return range ? magnitude % range : 0;
}

using RandomSource = std::uint64_t (*)();

// Name of a soul line: the text before its first "=" (empty without one or
// when the line starts with "=").
std::string_view SoulLineName(std::string_view line);

// The built-in line whose name equals name ignoring case, or null.
const char* FindBuiltInSoul(std::string_view name);

// Sets name and values from a soul line "name=v0 v1 ... v15". Fields are
// split at single blanks; each gives its leading decimal number (0 when
// missing). A line without "=" is a name with all values 0.
void ParseSoulLine(std::string_view line, std::string& name, SoulValues& values);

// The sixteen values, each followed by a TAB.
std::string SoulValuesText(const SoulValues& values);

// Sixteen draws modulo SoulParameterLimit.
void RandomSoulValues(SoulValues& values, RandomSource next);

// Mutates and crosses values with a partner's soul text (values split at TAB;
// an empty text has none): per value, 2% a new random value, 8% the mean,
// 60% the partner's value, otherwise unchanged.
void CrossSoulValues(SoulValues& values, std::string_view partnerText, RandomSource next);

}  // namespace trvChess
