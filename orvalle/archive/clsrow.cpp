/*
 * Reads, compares and tests the fields of a row, and stores blob ids in binary form. TestCondition
 * picks two operands, from the row or from a list of constants, and either orders them or hands
 * them to TextTestHolds. CompareFieldsAcross is the shared order for fields of any two classes;
 * CompareField and CompareWithRow rest on it. The typed getters give a zero, empty or null value
 * for a missing field, and GetFieldDouble sends finite doubles through DoubleThroughText, so that
 * they equal what their ten-decimal text would read back as.
 */
#include "orvalle/archive/clsrow.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/whereprogram.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

clsBlobID StaticBlobID;

// The id is stored lowest byte first, whatever the machine's byte order: 2C 01 and six zero bytes
// read as 300. A short read clears Id, while a closed file leaves it as it was.
bool clsBlobID::ReadBinary(clsFile& file) {
    if (!file.IsOpen()) return false;
    unsigned char bytes[8];
    if (file.Read(bytes, 8) != 8) {
        Id = 0;
        return false;
    }
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
    Id = v;
    return true;
}

bool clsBlobID::WriteBinary(clsFile& file) const {
    if (!file.IsOpen()) return false;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(Id >> (8 * i));
    file.Write(bytes, 8);
    return !file.HasError();
}

namespace {

// The casts also accept classes derived from these fields, unlike the exact typeid tests further
// down.
bool IsNumericField(const clsField* f) {
    return dynamic_cast<const clsTField<int>*>(f) || dynamic_cast<const clsTField<double>*>(f) ||
           dynamic_cast<const clsTField<uint64_t>*>(f) || dynamic_cast<const clsTField<clsCurrency>*>(f) ||
           dynamic_cast<const clsTField<short>*>(f) || dynamic_cast<const clsTField<float>*>(f);
}

int Sign(int r) { return (r > 0) - (r < 0); }

int CompareNumbers(const clsField* a, const clsField* b) {
    const double x = a->AsDouble(0);
    const double y = b->AsDouble(0);
    if (x < y) return -1;
    if (y < x) return 1;
    return 0;
}

int CompareTexts(const clsField* a, const clsField* b) {
    return Sign(CompareTextOf(a->AsText(0), b->AsText(0), torvbase::CompareOrder));
}

}  // namespace

int CompareTextOf(const clsString& a, const clsString& b, int flags) {
    // CompareText tells a text without a buffer from an empty one: both
    // read as an empty text with a buffer.
    static const clsString emptyWithBuffer = [] {
        clsString e;
        e.Reserve(1, true);
        return e;
    }();
    const clsString& left = a.GetText() ? a : emptyWithBuffer;
    // The length is passed beside the pointer, so a null buffer in b goes in as an empty text.
    return left.CompareText(b.GetText() ? b.GetText() : "", flags, b.Length());
}

// The result refers either to the field's own text or to scratch, so it is valid only while both
// live and stay unchanged. Two texts held at once need two scratch strings.
const clsString& TextInPlace(const clsField* f, clsString& scratch) {
    // Exact class only: a derived field may show another text.
    if (typeid(*f) == typeid(clsTField<clsString>)) return *static_cast<const clsTField<clsString>*>(f)->ValuePtr();
    scratch = f->AsText(0);
    return scratch;
}

int CompareFieldsAcross(const clsField* a, const clsField* b) {
    // A missing field sorts before a present one, and two missing fields are equal.
    if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
    if (typeid(*a) == typeid(*b)) return a->SortCompare(b);
    if (IsNumericField(a) && IsNumericField(b)) return CompareNumbers(a, b);
    return CompareTexts(a, b);
}

bool PlainNumber(const clsField* f, double& out) {
    // Exact classes: a cheap type test, called for every key of every row.
    const std::type_info& type = typeid(*f);
    // Comparing addresses settles the int case without a name comparison. Equal types may still
    // have separate type_info objects across shared libraries, so int is tested again below with
    // ==.
    if (&type == &typeid(clsTField<int>)) {
        out = *static_cast<const clsTField<int>*>(f)->ValuePtr();
        return true;
    }
    if (type == typeid(clsTField<double>)) {
        out = *static_cast<const clsTField<double>*>(f)->ValuePtr();
        // NaN is the one value unequal to itself; it has no place in an order, so it is not
        // reported as a plain number.
        return out == out;
    }
    if (type == typeid(clsTField<int>)) {
        out = *static_cast<const clsTField<int>*>(f)->ValuePtr();
        return true;
    }
    if (type == typeid(clsTField<short>)) {
        out = *static_cast<const clsTField<short>*>(f)->ValuePtr();
        return true;
    }
    return false;
}

// clsRow ---------------------------------------------------------------------------

void clsRow::GetField() const { throw "clsRowData: Error in GetField"; }

bool clsRow::TestCondition(int a, int b, uint32_t options, const clsPCollection<clsField>* constants) const {
    if (options & where::Always) return true;
    // A negative index means a constant, stored as its complement: -1 is constant 0, -3 is
    // constant 2.
    const clsField* x = a >= 0 ? FieldAt(a) : (constants ? constants->GetAt(~a) : nullptr);
    const clsField* y = b >= 0 ? FieldAt(b) : (constants ? constants->GetAt(~b) : nullptr);
    // A missing operand fails the condition before Negate is looked at, so the negated condition
    // is false too.
    if (!x || !y) return false;
    bool holds;
    if (!(options & where::TextMode)) {
        int r;
        // The Across flags bring the choice of comparison with them; with neither set, the classes
        // of the two fields decide here.
        if (options & where::AcrossNumeric)
            r = CompareNumbers(x, y);
        else if (options & where::AcrossText)
            r = CompareTexts(x, y);
        else
            r = typeid(*x) == typeid(*y) ? x->CompareSame(y) : CompareFieldsAcross(x, y);
        // The order flags combine: Less with Equal holds for r of -1 or 0, which makes "at most".
        holds = ((options & where::Less) && r < 0) || ((options & where::Equal) && r == 0) ||
                ((options & where::Greater) && r > 0);
    } else {
        clsString scratchX, scratchY;
        const clsString& s = TextInPlace(x, scratchX);
        const clsString& t = TextInPlace(y, scratchY);
        // The text tests are not symmetric, so Swap exchanges the text searched and the text
        // looked for.
        holds = (options & where::Swap) ? TextTestHolds(t, s, options) : TextTestHolds(s, t, options);
    }
    return (options & where::Negate) ? !holds : holds;
}

// In text mode the order flags take other meanings: Less is "x starts with y", Greater "x ends
// with y", and with no flag of the three it is "x contains y". The pattern test passes y, the
// pattern, first.
bool TextTestHolds(const clsString& x, const clsString& y, uint32_t options) {
    const int blanks = torvbase::CompareIgnoreTrailingBlanks;
    if (options & where::Less) return CompareTextOf(x, y, torvbase::CompareStartsWith | blanks) != 0;
    if (options & where::Greater) return CompareTextOf(x, y, torvbase::CompareEndsWith | blanks) != 0;
    if (options & where::Pattern) return CompareTextOf(y, x, torvbase::ComparePattern | blanks) != 0;
    return CompareTextOf(x, y, torvbase::CompareContains | blanks) != 0;
}

int clsRow::CompareField(int i, const clsField* value) const {
    const clsField* f = FieldAt(i);
    if (!f) return -1;
    return CompareFieldsAcross(f, value);
}

int clsRow::CompareWithRow(int i, const clsRow* other, int j) const {
    if (!m_owner) return -1;
    const clsField* f = FieldAt(i);
    const clsField* g = other ? other->FieldAt(j) : nullptr;
    if (f) return g ? CompareFieldsAcross(f, g) : 1;
    return g ? -1 : 0;
}

// Entry k is held against the text of field k. A null entry accepts anything, even a missing
// field, so an empty list matches every row.
bool clsRow::MatchTexts(const clsCStrings& texts) const {
    for (int k = 0; k < texts.Count; ++k) {
        const clsString* entry = texts.clsPCollection<clsString>::GetAt(k);
        if (!entry) continue;
        const clsField* f = FieldAt(k);
        if (!f || !(f->AsText(0) == *entry)) return false;
    }
    return true;
}

clsVariant* clsRow::NewFieldVariant(int i, int e) const {
    const clsField* f = FieldAt(i);
    return f ? f->NewVariant(e) : nullptr;
}
clsString clsRow::GetFieldText(int i, int e) const {
    const clsField* f = FieldAt(i);
    return f ? f->AsText(e) : clsString();
}
int clsRow::GetFieldInt(int i, int e) const {
    const clsField* f = FieldAt(i);
    if (!f) return 0;
    // An int or short field reads its own value: its text form reads back
    // to it. Other fields go through their text form.
    const std::type_info& type = typeid(*f);
    if (type == typeid(clsTField<int>)) return *static_cast<const clsTField<int>*>(f)->ValuePtr();
    if (type == typeid(clsTField<short>)) return *static_cast<const clsTField<short>*>(f)->ValuePtr();
    return f->AsInt(e);
}
char clsRow::GetFieldChar(int i, int e) const {
    const clsField* f = FieldAt(i);
    return f ? f->AsChar(e) : '\0';
}
bool clsRow::GetFieldBool(int i, int e) const {
    const clsField* f = FieldAt(i);
    return f ? f->AsBool(e) : false;
}
uint64_t clsRow::GetFieldUInt64(int i, int e) const {
    const clsField* f = FieldAt(i);
    return f ? f->AsUInt64(e) : 0;
}
double clsRow::GetFieldDouble(int i, int e) const {
    const clsField* f = FieldAt(i);
    if (!f) return 0.0;
    if (typeid(*f) == typeid(clsTField<double>)) {
        const double v = *static_cast<const clsTField<double>*>(f)->ValuePtr();
        if (std::isfinite(v)) return DoubleThroughText(v);
    }
    return f->AsDouble(e);
}

namespace {

// The text route below worked out in integers: the value rounded to ten
// decimals, split into its whole and fraction digits and read back as the
// text reader reads them. False for values it does not cover (large, tiny,
// or halfway between two ten-decimal texts).
bool DoubleThroughDigits(double v, double& out) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Clearing the sign bit lets zero and minus zero both leave here, with v's own sign kept.
    bits &= ~(uint64_t{1} << 63);
    if (bits == 0) {
        out = v;
        return true;
    }
    // |v| = m / 2^shift, from 2^-60 up to 2^53.
    const int exponent = static_cast<int>(bits >> 52);
    const int shift = 1075 - exponent;
    // Infinity and NaN give a negative shift and subnormals one of 1075, so all are refused here
    // and the implicit leading bit added below is right.
    if (shift < 0 || shift > 112) return false;
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // Shifting a 64-bit value by 64 or more is undefined; m is below 2^53, so its whole part is 0
    // there anyway.
    uint64_t whole = shift >= 64 ? 0 : m >> shift;
    const uint64_t rest = shift >= 64 ? m : m - (shift == 0 ? m : whole << shift);
    // The ten decimals of the fraction rest / 2^shift, rounded.
    constexpr uint64_t TenDecimals = 10000000000ULL;
    using Wide = unsigned __int128;
    uint64_t fraction = 0;
    if (shift > 0 && rest != 0) {
        // rest is below 2^53 and the factor below 2^34, so the product needs up to 87 bits.
        const Wide scaled = static_cast<Wide>(rest) * TenDecimals;
        Wide digits = scaled >> shift;
        const Wide left = scaled - (digits << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        // An exact tie is left to the text route: 2^-11 is 0.00048828125, halfway between two
        // ten-decimal texts.
        if (left == half) return false;
        if (left > half) ++digits;
        fraction = static_cast<uint64_t>(digits);
        // Rounding up can fill the fraction: 0.99999999999 gives 10000000000 digits, which becomes
        // whole 1 and fraction 0.
        if (fraction == TenDecimals) {
            ++whole;
            fraction = 0;
        }
    }
    double r = static_cast<double>(whole);
    // The text's fraction digits, trailing zeros cut, over their power of
    // ten: the same quotient as the ten digits over 10^10, both exact in
    // doubles, so the same correctly rounded division.
    if (fraction != 0) r += static_cast<double>(fraction) / static_cast<double>(TenDecimals);
    out = std::signbit(v) ? -r : r;
    return true;
}

}  // namespace

double DoubleThroughText(double v) {
    double fast;
    if (DoubleThroughDigits(v, fast)) return fast;
    return DoubleThroughTextForm(v);
}

double DoubleThroughTextForm(double v) {
    // The text form of a number field (ten decimals, trailing zeros cut) read
    // back, made in place of a text.
    char text[360];
    const auto result = std::to_chars(text, text + 350, v, std::chars_format::fixed, 10);
    if (result.ec != std::errc()) return clsString::ParseDouble("0");
    int length = static_cast<int>(result.ptr - text);
    // Infinity and NaN print without a point and must not be trimmed. With a point, the cut stops
    // there, so 100.0000000000 becomes 100 and keeps its own zeros.
    if (std::memchr(text, '.', static_cast<size_t>(length)) != nullptr) {
        while (length > 0 && text[length - 1] == '0') --length;
        if (length > 0 && text[length - 1] == '.') --length;
    }
    // to_chars writes no terminator, and the cut moved the end.
    text[length] = '\0';
    return clsString::ParseDouble(text);
}
clsCurrency clsRow::GetFieldCurrency(int i, int e) const {
    const clsField* f = FieldAt(i);
    if (f) return f->AsCurrency(e);
    clsCurrency zero;
    zero.Units = 0;
    zero.Decimals = 2;
    return zero;
}
clsDateTime clsRow::GetFieldDateTime(int i, int e) const {
    const clsField* f = FieldAt(i);
    if (f) return f->AsDateTime(e);
    clsDateTime dayZero;
    dayZero.FromDouble(0.0);
    return dayZero;
}

// Publishes the row set's current row, whichever row this is called on, so the set must already
// stand on the wanted row. The prefix is the table name and a point, as in "Orders.".
void clsRow::PublishRowVariables() const {
    clsRowSet* set = GetRowSet();
    if (!set) return;
    set->SetRowVariables(set->Definition().TableName + ".", set->GetCurrentRow());
}

}  // namespace orvalle
