// Variant conversions: what every getter of every class returns and what every
// setter stores. Integers narrow by keeping their low bits; doubles truncate
// toward zero (unsigned truncation keeps the top bit from 2^63 up); amounts go
// to currency as hundredths rounded half away from zero.
#include <climits>
#include <cmath>

#include "torvbase/clsvariant.h"
#include "torvbase/clsvariant_detail.h"
#include "torvbase/text.h"

namespace torvbase {

using namespace variant_detail;

namespace {

// Table lookup for 0 to 19 decimals, with the range test first so that the index stays inside that
// span. The entry is read as unsigned because 10^19 is above the signed 64-bit maximum, though it
// fits in 64 unsigned bits.
double PowerOfTen(int decimals) {
    if (decimals >= 0 && decimals < 20) return static_cast<double>(static_cast<uint64_t>(PowersOfTen[decimals]));
    // Also serves negative decimals, where -2 gives 0.01.
    return std::pow(10.0, decimals);
}

// value * 10^decimals: exact while it fits, else rounded through double.
long long ScaleSigned(long long value, int decimals) {
    // Filled by the overflow check below, and returned only when the product fits.
    long long r = 0;
    // The limit is 18 because 10^18 is the largest power of ten in a signed 64-bit integer. The
    // range tests must come before the multiplication, which indexes the table. For example, 123
    // with 2 decimals gives exactly 12300, while 10^17 with 2 decimals overflows and drops to the
    // line below.
    if (decimals >= 0 && decimals <= 18 && !__builtin_mul_overflow(value, PowersOfTen[decimals], &r)) return r;
    return RoundToInt64(static_cast<double>(value) * PowerOfTen(decimals));
}

// Unsigned counterpart of ScaleSigned, needed because values from 2^63 up would turn negative in a
// signed cast.
long long ScaleUnsigned(unsigned long long value, int decimals) {
    // Everything that fits the signed type takes the exact integer route; only the upper half of
    // the range goes through double.
    if (value <= static_cast<unsigned long long>(LLONG_MAX))
        return ScaleSigned(static_cast<long long>(value), decimals);
    return RoundToInt64(static_cast<double>(value) * PowerOfTen(decimals));
}

// The result has 2 decimals whatever the source, so 12.5 becomes 1250 units. The rounding works on
// the product: 0.125 gives 12.5 and so 13 units.
clsCurrency Hundredths(double amount) { return clsCurrency(RoundToInt64(amount * 100.0), 2); }

// Reads a plain number as a day count. The date-time variant's own setters use FromPacked instead,
// so the two routes must not be swapped.
clsDateTime DayCount(double x) {
    clsDateTime d;
    d.FromDouble(x);
    return d;
}

// A text as ToDouble reads it, truncated toward zero, without the detour
// through a double wherever the integer part says it exactly.
long long TextToInt64(const clsString& text) {
    // The pointer is tested before each use because GetText may yield null. Leading spaces are
    // skipped here, ahead of the parser.
    const char* p = text.GetText();
    while (p && *p == ' ') ++p;
    uint64_t magnitude = 0;
    bool negative = false;
    // Text the parser rejects falls back to the double reading, with 0 as the default. The integer
    // route matters above 2^53: "9007199254740993" would come back from a double as
    // 9007199254740992.
    if (!p || !clsString::ParseWholeNumber(p, magnitude, negative)) return TruncToInt64(text.ToDouble(0.0));
    // Magnitudes of 2^63 and more give LLONG_MIN. This limits oversized input and also avoids
    // negating 2^63, which has no positive signed form.
    if (negative) return magnitude >= (1ULL << 63) ? LLONG_MIN : -static_cast<long long>(magnitude);
    // Too large a positive number stops at the maximum instead of wrapping: "9223372036854775808"
    // gives 9223372036854775807.
    return magnitude > static_cast<uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(magnitude);
}

// As TextToInt64 with unsigned truncation: a negative value wraps as its
// signed truncation does.
unsigned long long TextToUInt64(const clsString& text) {
    const char* p = text.GetText();
    while (p && *p == ' ') ++p;
    uint64_t magnitude = 0;
    bool negative = false;
    if (!p || !clsString::ParseWholeNumber(p, magnitude, negative)) return TruncToUInt64(text.ToDouble(0.0));
    // Subtracting from zero in unsigned arithmetic wraps by definition, so "-5" gives
    // 18446744073709551611. From 2^63 up the result is held at 2^63, the bit pattern of LLONG_MIN,
    // to match TextToInt64.
    if (negative) return magnitude >= (1ULL << 63) ? 1ULL << 63 : 0ULL - magnitude;
    // Needs no upper limit, unlike the signed version, since the magnitude already has the
    // result's type.
    return magnitude;
}

clsString SignedText(long long v) {
    clsString s;
    // Passes magnitude and sign separately. The negation is done unsigned because -v would
    // overflow for LLONG_MIN, whose magnitude 9223372036854775808 fits only the unsigned type.
    s.FromUInt64(v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), v < 0);
    return s;
}

clsString UnsignedText(unsigned long long v) {
    clsString s;
    s.FromUInt64(v);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// clsVariantInt ('C') and clsVariantBool ('B')

clsVariant* clsVariantInt::Clone() const { return new clsVariantInt(Value); }
// The source narrows itself: a 64-bit 4294967297 arrives as 1, its low 32 bits, whereas a double
// is truncated by TruncToInt32.
void clsVariantInt::Assign(const clsVariant& other) { Value = other.AsInt(); }
clsVariant* clsVariantBool::Clone() const { return new clsVariantBool(Value != 0); }
// Truth is judged by the source's own AsBool. For a text that means its first character, so "yes"
// gives 1; the inherited Set(text) reads a number instead.
void clsVariantBool::Assign(const clsVariant& other) { Value = other.AsBool() ? 1 : 0; }

clsString clsVariantInt::AsString() const { return SignedText(Value); }
int clsVariantInt::AsInt() const { return Value; }
bool clsVariantInt::AsBool() const { return Value != 0; }
long long clsVariantInt::AsInt64() const { return Value; }
// Sign-extends, so -1 becomes 18446744073709551615, the same as from a clsVariantInt64 holding -1.
unsigned long long clsVariantInt::AsUInt64() const { return static_cast<unsigned long long>(static_cast<long long>(Value)); }
double clsVariantInt::AsDouble() const { return Value; }
clsDateTime clsVariantInt::AsDateTime() const { return DayCount(Value); }
clsCurrency clsVariantInt::AsCurrency() const { return Hundredths(Value); }

clsVariant& clsVariantInt::Set(const clsString& v) {
    // Going through a double costs no precision here, because a double holds each 32-bit integer
    // exactly. The 64-bit classes can't do this and use TextToInt64 and TextToUInt64.
    Value = TruncToInt32(v.ToDouble(0.0));
    return *this;
}
clsVariant& clsVariantInt::Set(bool v) {
    Value = v ? 1 : 0;
    return *this;
}
clsVariant& clsVariantInt::Set(double v) {
    Value = TruncToInt32(v);
    return *this;
}
clsVariant& clsVariantInt::Set(const clsDateTime& v) {
    // Stores the whole days of the day count. Assign from a date-time variant gives a different
    // number, the low 32 bits of the packed value.
    Value = TruncToInt32(v.ToDouble());
    return *this;
}
clsVariant& clsVariantInt::Set(const clsCurrency& v) {
    // Cuts the fraction rather than rounding it, so an amount of 12.99 is stored as 12.
    Value = TruncToInt32(v.Amount());
    return *this;
}
clsVariant& clsVariantInt::SetSigned(long long v) {
    // Keeps the low 32 bits: 4294967301 is stored as 5, and 3000000000 as -1294967296.
    Value = static_cast<int>(static_cast<uint32_t>(v));
    return *this;
}
clsVariant& clsVariantInt::SetUnsigned(unsigned long long v) {
    Value = static_cast<int>(static_cast<uint32_t>(v));
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantInt64 ('D')

clsVariant* clsVariantInt64::Clone() const { return new clsVariantInt64(Value); }
void clsVariantInt64::Assign(const clsVariant& other) { Value = other.AsInt64(); }

clsString clsVariantInt64::AsString() const { return SignedText(Value); }
int clsVariantInt64::AsInt() const { return static_cast<int>(static_cast<uint32_t>(Value)); }
bool clsVariantInt64::AsBool() const { return Value != 0; }
long long clsVariantInt64::AsInt64() const { return Value; }
unsigned long long clsVariantInt64::AsUInt64() const { return static_cast<unsigned long long>(Value); }
double clsVariantInt64::AsDouble() const { return static_cast<double>(Value); }
clsDateTime clsVariantInt64::AsDateTime() const { return DayCount(static_cast<double>(Value)); }
// The detour through double rounds large values before scaling: 9007199254740993 gives
// 900719925474099200 units. Setting the same integer on a currency variant scales it exactly.
clsCurrency clsVariantInt64::AsCurrency() const { return Hundredths(static_cast<double>(Value)); }

clsVariant& clsVariantInt64::Set(const clsString& v) {
    Value = TextToInt64(v);
    return *this;
}
clsVariant& clsVariantInt64::Set(bool v) {
    Value = v ? 1 : 0;
    return *this;
}
clsVariant& clsVariantInt64::Set(double v) {
    Value = TruncToInt64(v);
    return *this;
}
clsVariant& clsVariantInt64::Set(const clsDateTime& v) {
    Value = TruncToInt64(v.ToDouble());
    return *this;
}
clsVariant& clsVariantInt64::Set(const clsCurrency& v) {
    Value = TruncToInt64(v.Amount());
    return *this;
}
clsVariant& clsVariantInt64::SetSigned(long long v) {
    Value = v;
    return *this;
}
clsVariant& clsVariantInt64::SetUnsigned(unsigned long long v) {
    // Keeps all 64 bits, so 18446744073709551615 is stored as -1 and AsUInt64 restores it.
    Value = static_cast<long long>(v);
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantUInt64 ('E')

clsVariant* clsVariantUInt64::Clone() const { return new clsVariantUInt64(Value); }
void clsVariantUInt64::Assign(const clsVariant& other) { Value = other.AsUInt64(); }

clsString clsVariantUInt64::AsString() const { return UnsignedText(Value); }
int clsVariantUInt64::AsInt() const { return static_cast<int>(static_cast<uint32_t>(Value)); }
bool clsVariantUInt64::AsBool() const { return Value != 0; }
long long clsVariantUInt64::AsInt64() const { return static_cast<long long>(Value); }
unsigned long long clsVariantUInt64::AsUInt64() const { return Value; }
double clsVariantUInt64::AsDouble() const { return static_cast<double>(Value); }
clsDateTime clsVariantUInt64::AsDateTime() const { return DayCount(static_cast<double>(Value)); }
clsCurrency clsVariantUInt64::AsCurrency() const { return Hundredths(static_cast<double>(Value)); }

clsVariant& clsVariantUInt64::Set(const clsString& v) {
    Value = TextToUInt64(v);
    return *this;
}
clsVariant& clsVariantUInt64::Set(bool v) {
    Value = v ? 1 : 0;
    return *this;
}
clsVariant& clsVariantUInt64::Set(double v) {
    // Uses the unsigned truncation so that values from 2^63 up, which this class can hold, aren't
    // lost to the signed range.
    Value = TruncToUInt64(v);
    return *this;
}
clsVariant& clsVariantUInt64::Set(const clsDateTime& v) {
    Value = TruncToUInt64(v.ToDouble());
    return *this;
}
clsVariant& clsVariantUInt64::Set(const clsCurrency& v) {
    Value = TruncToUInt64(v.Amount());
    return *this;
}
clsVariant& clsVariantUInt64::SetSigned(long long v) {
    // The inverse of AsInt64: a negative number wraps here and comes back unchanged there.
    Value = static_cast<unsigned long long>(v);
    return *this;
}
clsVariant& clsVariantUInt64::SetUnsigned(unsigned long long v) {
    Value = v;
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantDouble ('L')

clsVariant* clsVariantDouble::Clone() const { return new clsVariantDouble(Value); }
void clsVariantDouble::Assign(const clsVariant& other) { Value = other.AsDouble(); }

clsString clsVariantDouble::AsString() const { return DoubleText(Value); }
int clsVariantDouble::AsInt() const { return TruncToInt32(Value); }
// Tiny fractions count as true even though AsInt64 truncates them to 0. Negative zero is false,
// while a NaN is true because it differs from 0.
bool clsVariantDouble::AsBool() const { return Value != 0.0; }
long long clsVariantDouble::AsInt64() const { return TruncToInt64(Value); }
unsigned long long clsVariantDouble::AsUInt64() const { return TruncToUInt64(Value); }
double clsVariantDouble::AsDouble() const { return Value; }
clsDateTime clsVariantDouble::AsDateTime() const { return DayCount(Value); }
clsCurrency clsVariantDouble::AsCurrency() const { return Hundredths(Value); }

clsVariant& clsVariantDouble::Set(const clsString& v) {
    Value = v.ToDouble(0.0);
    return *this;
}
clsVariant& clsVariantDouble::Set(bool v) {
    Value = v ? 1.0 : 0.0;
    return *this;
}
clsVariant& clsVariantDouble::Set(double v) {
    Value = v;
    return *this;
}
clsVariant& clsVariantDouble::Set(const clsDateTime& v) {
    Value = v.ToDouble();
    return *this;
}
clsVariant& clsVariantDouble::Set(const clsCurrency& v) {
    Value = v.Amount();
    return *this;
}
clsVariant& clsVariantDouble::SetSigned(long long v) {
    Value = static_cast<double>(v);
    return *this;
}
clsVariant& clsVariantDouble::SetUnsigned(unsigned long long v) {
    // Can't be merged with SetSigned: as unsigned, 18446744073709551615 becomes the double
    // 18446744073709551616, while the same bits read as signed would give -1.
    Value = static_cast<double>(v);
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantString ('M')

clsVariant* clsVariantString::Clone() const { return new clsVariantString(Value); }
void clsVariantString::Assign(const clsVariant& other) {
    // Assigning a text variant to itself would only copy the text onto itself, so it is skipped.
    if (&other != this) Value = other.AsString();
}

clsString clsVariantString::AsString() const { return Value; }
int clsVariantString::AsInt() const { return text::LowBits32(text::LeadingInt(text::View(Value))); }

bool clsVariantString::AsBool() const {
    // Must come before the switch, which reads the first character.
    if (Value.Length() == 0) return false;
    // Only the first character counts, not the number: "0.5" is false although AsDouble isn't 0, "
    // 1" is false because of its space, and "10" or "yes" is true.
    switch (Value.GetText()[0]) {
        case '0':
        case 'F':
        case 'f':
        case 'N':
        case 'n':
        case ' ':
            return false;
        default:
            return true;
    }
}

long long clsVariantString::AsInt64() const {
    const unsigned long long magnitude = Value.ToUInt64();
    // The sign is taken from the first character and applied in unsigned arithmetic, so a
    // magnitude of 9223372036854775808 becomes LLONG_MIN without a signed overflow.
    if (Value.Length() > 0 && Value.GetText()[0] == '-') return static_cast<long long>(0ULL - magnitude);
    return static_cast<long long>(magnitude);
}

unsigned long long clsVariantString::AsUInt64() const { return Value.ToUInt64(); }
double clsVariantString::AsDouble() const { return Value.ToDouble(0.0); }

clsDateTime clsVariantString::AsDateTime() const {
    clsDateTime d;
    d.Parse(Value);
    return d;
}

clsCurrency clsVariantString::AsCurrency() const { return Hundredths(Value.ToDouble(0.0)); }

clsVariant& clsVariantString::Set(const clsString& v) {
    Value = v;
    return *this;
}
clsVariant& clsVariantString::Set(bool v) {
    // These two texts read back correctly through AsBool, whose false characters include '0', and
    // as 1 and 0 through the numeric getters.
    Value = v ? "1" : "0";
    return *this;
}
clsVariant& clsVariantString::Set(double v) {
    Value = DoubleText(v);
    return *this;
}
clsVariant& clsVariantString::Set(const clsDateTime& v) {
    // Stores the day count as a number, not a readable date. Assign from a date-time variant
    // stores the formatted date instead, because it goes through that variant's AsString.
    Value = DoubleText(v.ToDouble());
    return *this;
}
clsVariant& clsVariantString::Set(const clsCurrency& v) {
    Value = DoubleText(v.Amount());
    return *this;
}
clsVariant& clsVariantString::SetSigned(long long v) {
    Value = SignedText(v);
    return *this;
}
clsVariant& clsVariantString::SetUnsigned(unsigned long long v) {
    Value = UnsignedText(v);
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantCurrency ('N')

clsVariant* clsVariantCurrency::Clone() const { return new clsVariantCurrency(Value); }
// Takes over the source's decimals along with its units. From a class other than currency or
// date-time the amount is also in hundredths, so a target with 4 decimals ends up with 2.
void clsVariantCurrency::Assign(const clsVariant& other) { Value = other.AsCurrency(); }

clsString clsVariantCurrency::AsString() const { return DoubleText(Value.Amount()); }
int clsVariantCurrency::AsInt() const { return TruncToInt32(Value.Amount()); }
bool clsVariantCurrency::AsBool() const { return Value.Amount() != 0.0; }
long long clsVariantCurrency::AsInt64() const { return TruncToInt64(Value.Amount()); }
unsigned long long clsVariantCurrency::AsUInt64() const { return TruncToUInt64(Value.Amount()); }
double clsVariantCurrency::AsDouble() const { return Value.Amount(); }
clsDateTime clsVariantCurrency::AsDateTime() const { return DayCount(Value.Amount()); }
clsCurrency clsVariantCurrency::AsCurrency() const { return Value; }

clsVariant& clsVariantCurrency::Set(const clsString& v) {
    // Replaces the whole Value and so sets the decimals to 2, unlike the bool, number and date
    // setters below, which keep them.
    Value = Hundredths(v.ToDouble(0.0));
    return *this;
}
clsVariant& clsVariantCurrency::Set(bool v) {
    // True means one whole unit of money at the current scale: 100 units with 2 decimals, 1000
    // with 3.
    Value.Units = v ? ScaleSigned(1, Value.Decimals) : 0;
    return *this;
}
clsVariant& clsVariantCurrency::Set(double v) {
    // Scales by the variant's own decimals, so 1.5 is stored as 1500 units when there are 3 of
    // them.
    Value.Units = RoundToInt64(v * PowerOfTen(Value.Decimals));
    return *this;
}
// Only the date counts; the time of day is dropped.
clsVariant& clsVariantCurrency::Set(const clsDateTime& v) {
    // The day number is an integer and takes the exact scaling route; with 2 decimals, day 10 is
    // stored as 1000 units.
    Value.Units = ScaleSigned(v.DayNumber(), Value.Decimals);
    return *this;
}
clsVariant& clsVariantCurrency::Set(const clsCurrency& v) {
    // Copies units and decimals together. Copying the units alone would change the amount whenever
    // the two scales differ.
    Value = v;
    return *this;
}
clsVariant& clsVariantCurrency::SetSigned(long long v) {
    // Integers avoid the double route while the product fits, so large amounts keep every digit.
    Value.Units = ScaleSigned(v, Value.Decimals);
    return *this;
}
clsVariant& clsVariantCurrency::SetUnsigned(unsigned long long v) {
    Value.Units = ScaleUnsigned(v, Value.Decimals);
    return *this;
}

// ---------------------------------------------------------------------------
// clsVariantDateTime ('O'): numbers are the packed value

clsVariant* clsVariantDateTime::Clone() const { return new clsVariantDateTime(Value); }
// A numeric source arrives as a day count through its AsDateTime, whereas passing the same number
// to Set reads it as a packed value.
void clsVariantDateTime::Assign(const clsVariant& other) { Value = other.AsDateTime(); }

clsString clsVariantDateTime::AsString() const { return Value.Format(); }
// The low 32 bits of the packed value cover only bytes 0 to 3, so different date-times can give
// the same result here.
int clsVariantDateTime::AsInt() const { return static_cast<int>(static_cast<uint32_t>(Value.ToPacked())); }
// Tests the date's validity, not whether the packed number is zero.
bool clsVariantDateTime::AsBool() const { return Value.IsValid(); }
long long clsVariantDateTime::AsInt64() const { return static_cast<long long>(Value.ToPacked()); }
unsigned long long clsVariantDateTime::AsUInt64() const { return Value.ToPacked(); }
// A packed value uses up to 64 bits and a double holds 53 exactly, so this may round. Use AsUInt64
// or AsInt64 where the date has to be restored from the number.
double clsVariantDateTime::AsDouble() const { return static_cast<double>(Value.ToPacked()); }
clsDateTime clsVariantDateTime::AsDateTime() const { return Value; }
clsCurrency clsVariantDateTime::AsCurrency() const { return Hundredths(static_cast<double>(Value.ToPacked())); }

clsVariant& clsVariantDateTime::Set(const clsString& v) {
    Value.Parse(v);
    return *this;
}
clsVariant& clsVariantDateTime::Set(bool v) {
    // Nothing is stored for true, so the variant may still hold an invalid date afterwards and
    // AsBool may still be false.
    if (!v) Value.SetNull();
    return *this;
}
clsVariant& clsVariantDateTime::Set(double v) {
    // The number is taken as a packed value. Unsigned truncation keeps the top bit, which belongs
    // to byte 7.
    Value.FromPacked(TruncToUInt64(v));
    return *this;
}
clsVariant& clsVariantDateTime::Set(const clsDateTime& v) {
    Value = v;
    return *this;
}
clsVariant& clsVariantDateTime::Set(const clsCurrency& v) {
    Value.FromPacked(TruncToUInt64(v.Amount()));
    return *this;
}
clsVariant& clsVariantDateTime::SetSigned(long long v) {
    // Reverses the cast in AsInt64, so a packed value with its top bit set survives the trip
    // through a negative number.
    Value.FromPacked(static_cast<uint64_t>(v));
    return *this;
}
clsVariant& clsVariantDateTime::SetUnsigned(unsigned long long v) {
    Value.FromPacked(v);
    return *this;
}

}  // namespace torvbase
