#include "torvbase/clscurrency.h"

#include <cmath>
#include <string>

#include "torvbase/clsstring.h"

namespace torvbase {

const long long PowersOfTen[20] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL,
                                   // 10^19 does not fit a signed 64-bit entry: it is kept
                                   // as its unsigned bit pattern; read it through uint64_t.
                                   static_cast<long long>(10000000000000000000ULL)};

namespace {
constexpr double kTwo63 = 9223372036854775808.0;
}

long long TruncToInt64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= kTwo63) return INT64_MAX;
    if (x < -kTwo63) return INT64_MIN;
    return static_cast<long long>(x);
}

long long RoundToInt64(double x) { return TruncToInt64(x > 0 ? x + 0.5 : x - 0.5); }

uint64_t TruncToUInt64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 18446744073709551616.0) return UINT64_MAX;
    if (x >= kTwo63) return static_cast<uint64_t>(TruncToInt64(x - kTwo63)) | (1ULL << 63);
    return static_cast<uint64_t>(TruncToInt64(x));
}

double clsCurrency::Amount() const {
    if (!HasScale()) return 0.0;
    return static_cast<double>(Units) / static_cast<double>(static_cast<uint64_t>(PowersOfTen[Decimals]));
}

void clsCurrency::FromDouble(double value) {
    Decimals = 2;
    Units = RoundToInt64(value * 100.0);
}

bool clsCurrency::TryFromDouble(double value) {
    const double hundredths = value * 100.0;
    const double rounded = hundredths > 0 ? hundredths + 0.5 : hundredths - 0.5;
    // Every double in [-2^63, 2^63) truncates into the units; NaN fails both tests.
    if (!(rounded >= -kTwo63 && rounded < kTwo63)) return false;
    FromDouble(value);
    return true;
}

// Digits are produced from the right. A position counter starts at minus the
// number of decimals and rises per digit: at 0 the decimal mark goes in front
// of the next digit, and with grouping every positive multiple of 3 puts the
// group mark there. Digits go on while the magnitude is not 0 or the counter
// has not passed 0, so there is a digit before the mark and the decimals are
// zero-padded.
void clsCurrency::Format(clsString& out, bool commaDecimal, bool grouping) const {
    const char mark = commaDecimal ? ',' : '.';
    const char group = commaDecimal ? '.' : ',';
    // Beyond what 64-bit units can show, extra decimals only add zeros; keep the work bounded
    // (and the negation below defined for any stored count).
    const int decimals = Decimals > 64 ? 64 : (Decimals < -64 ? -64 : Decimals);
    uint64_t magnitude = Units < 0 ? 0 - static_cast<uint64_t>(Units) : static_cast<uint64_t>(Units);
    std::string rev;
    int counter = -decimals;
    while (magnitude != 0 || counter <= 0) {
        if (counter == 0)
            rev.push_back(mark);
        else if (grouping && counter > 0 && counter % 3 == 0)
            rev.push_back(group);
        rev.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
        ++counter;
    }
    if (!rev.empty() && rev.back() == group && grouping) rev.pop_back();
    if (Units < 0) rev.push_back('-');
    std::string text(rev.rbegin(), rev.rend());
    out = text.c_str();
}

clsString& clsCurrency::ToText(clsString& out, bool commaDecimal, bool grouping) const {
    Format(out, commaDecimal, grouping);
    return out;
}

}  // namespace torvbase
