/*
 * Turns souls into text and back and draws new ones. Soul lines part their values with single
 * blanks, while SoulValuesText and partner texts use TABs, so each form has its own reading loop.
 * Both loops pass their fields through LeadingNumber, which bounds them. The random functions take
 * every draw from the caller's generator.
 */
#include "chess/engines/souls.h"

#include <algorithm>
#include <vector>

#include "torvbase/text.h"

namespace trvChess {

const char* const BuiltInSouls[BuiltInSoulCount] = {
    "Simple5=7 20 20 5 5 8 8 10 10 20 5 1 5 15 5 10",
    "GEN_26_12_1=7 70 20 5 5 8 8 10 10 20 5 1 5 10 5 10",
    "GEN_26_12_2=7 70 20 46 46 8 8 10 10 20 5 1 5 64 5 10",
    "GEN_26_12_3=33 80 20 5 88 8 32 10 10 20 5 1 5 10 5 10",
    "GEN_28_18_1=7 70 20 5 5 8 8 15 87 99 5 1 5 10 5 10",
};

namespace {

// Leading decimal number of a field (leading blanks and TABs skipped, an
// optional sign), clamped to the soul value range; 0 when there is none.
std::int32_t LeadingNumber(std::string_view field) {
    // The clamp works on the 64-bit number before the cast, so 5000000000 becomes 100000 rather
    // than its low 32 bits.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(torvbase::text::LeadingInt(field), -SoulValueLimit, SoulValueLimit));
}

}  // namespace

std::string_view SoulLineName(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    return line.substr(0, eq);
}

const char* FindBuiltInSoul(std::string_view name) {
    for (const char* line : BuiltInSouls)
        if (torvbase::text::EqualsNoCase(SoulLineName(line), name)) return line;
    return nullptr;
}

void ParseSoulLine(std::string_view line, std::string& name, SoulValues& values) {
    values.fill(0);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        name.assign(line);
        return;
    }
    name.assign(line.substr(0, eq));
    std::string_view rest = line.substr(eq + 1);
    // Two blanks in a row enclose an empty field that counts: "7  20" gives 7, 0, 20. Fields past
    // the sixteenth are ignored.
    for (int i = 0; i < SoulSize; ++i) {
        const std::size_t blank = rest.find(' ');
        values[i] = LeadingNumber(rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
}

std::string SoulValuesText(const SoulValues& values) {
    std::string text;
    for (std::int32_t v : values) {
        text += std::to_string(v);
        text += '\t';
    }
    return text;
}

void RandomSoulValues(SoulValues& values, RandomSource next) {
    for (auto& v : values) v = static_cast<std::int32_t>(RandomBelow(next(), SoulParameterLimit));
}

void CrossSoulValues(SoulValues& values, std::string_view partnerText, RandomSource next) {
    std::vector<std::int32_t> partner;
    // The TAB that SoulValuesText puts after the last value leaves the text empty here, so no
    // seventeenth value is added.
    while (!partnerText.empty()) {
        const std::size_t tab = partnerText.find('\t');
        partner.push_back(LeadingNumber(partnerText.substr(0, tab)));
        if (tab == std::string_view::npos) break;
        partnerText.remove_prefix(tab + 1);
    }
    for (int i = 0; i < SoulSize; ++i) {
        const bool has = static_cast<std::size_t>(i) < partner.size();
        const std::int32_t p = has ? partner[i] : 0;
        // One draw picks the case: 0-1 mutates, 2-9 averages, 10-69 copies, 70-99 keeps. Own 20
        // and partner 7 average to 13. A missing partner value counts as 0, so copying it clears
        // the value.
        const std::uint32_t r = RandomBelow(next(), 100);
        if (r < 2)
            values[i] = static_cast<std::int32_t>(RandomBelow(next(), SoulParameterLimit));
        else if (r < 10)
            values[i] = has ? (values[i] + p) / 2 : values[i] / 2;
        else if (r < 70)
            values[i] = p;
    }
}

}  // namespace trvChess
