// Variant family: comparison, byte-buffer serialisation and SQL literals.
// The conversions between the classes live in clsvariant_convert.cpp.
#include "torvbase/clsvariant.h"

#include <cstring>

#include "torvbase/clsvariant_detail.h"

namespace torvbase {

using namespace variant_detail;

namespace variant_detail {

// Orders by the folded bytes first and by length second: "ab" against "ABC" shows no difference in
// the first 2 bytes, so the shorter one gives -1. An empty string sorts before any other and is
// settled before the text pointers are used. Bytes are read as unsigned, so those from 0x80 up
// sort after ASCII instead of before it.
int CompareNoCase(const clsString& a, const clsString& b) {
    const int la = a.Length();
    const int lb = b.Length();
    if (la == 0 || lb == 0) return (la == 0 ? 0 : 1) - (lb == 0 ? 0 : 1);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a.GetText());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b.GetText());
    const int n = la < lb ? la : lb;
    for (int i = 0; i < n; ++i) {
        const int ca = LowerAscii(pa[i]);
        const int cb = LowerAscii(pb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Stores the low bytes first, whatever the byte order of the machine: 0x0102 with bytes = 4
// becomes 02 01 00 00. bytes must not exceed 8, the size of b.
bool PutLE(clsString& buffer, int& pos, uint64_t value, int bytes) {
    unsigned char b[8];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    return buffer.PutBytes(b, bytes, pos);
}

// Reads back what PutLE wrote, starting from the highest byte: 02 01 gives 0x01, then 0x0102. The
// sum in the range check is done in long long, so a large pos cannot overflow it. On failure
// neither pos nor value changes, which callers rely on.
bool GetLE(const clsString& buffer, int& pos, int bytes, uint64_t& value) {
    if (pos < 0 || static_cast<long long>(pos) + bytes > buffer.Length()) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetText()) + pos;
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    value = v;
    pos += bytes;
    return true;
}

// Doubles each single quote and puts the text between quotes: it's becomes 'it''s'. The reserved
// size is the worst case, a text made of quotes alone plus the two outer ones.
clsString QuoteSQL(const clsString& text) {
    clsString out;
    out.Reserve(text.Length() * 2 + 2, false);
    out = "'";
    const char* p = text.GetText();
    for (int i = 0; i < text.Length(); ++i) {
        if (p[i] == '\'') out.Append("'", 1);
        out.Append(p + i, 1);
    }
    out.Append("'", 1);
    return out;
}

}  // namespace variant_detail

// ---------------------------------------------------------------------------
// clsVariant

clsVariant::~clsVariant() = default;

int clsVariant::AsLong() const { return AsInt(); }
unsigned int clsVariant::AsUInt() const { return static_cast<unsigned int>(AsInt()); }
// These conversions go through AsInt and then keep the low bits: 300 gives 44 from AsUChar, and -1
// gives 65535 from AsUShort.
short clsVariant::AsShort() const { return static_cast<short>(AsInt()); }
unsigned short clsVariant::AsUShort() const { return static_cast<unsigned short>(AsInt()); }
signed char clsVariant::AsChar() const { return static_cast<signed char>(AsInt()); }
unsigned char clsVariant::AsUChar() const { return static_cast<unsigned char>(AsInt()); }

void clsVariant::WriteType(clsString& buffer, int& pos) const {
    const char tag = GetType();
    // pos moves past the tag's place even when the byte could not be stored. The method returns
    // nothing, so a caller learns of a failure only from its later writes.
    if (!buffer.PutBytes(&tag, 1, pos)) ++pos;
}

// Consumes the tag byte even when it does not match, so after a false result pos stands behind it.
// A position outside the buffer reads as NUL instead of touching the text.
bool clsVariant::CheckType(const clsString& buffer, int& pos) const {
    const char c = (pos >= 0 && pos < buffer.Length()) ? buffer.GetText()[pos] : '\0';
    ++pos;
    return c == GetType();
}

void clsVariant::AssignPtr(const clsVariant* other) {
    if (other)
        Assign(*other);
    else
        SetNull();
}

// ---------------------------------------------------------------------------
// Numeric classes: compared as doubles, stored little-endian.

namespace {

bool IsIntegerTag(char tag) { return tag == 'B' || tag == 'C' || tag == 'D' || tag == 'E'; }

// An integer variant's value, exact in 128 bits whatever its class.
__int128 ExactInteger(const clsVariant& v) {
    // Values above 2^63 - 1 do not fit the signed path, so this tag is read as unsigned. In 128
    // bits both ranges fit side by side, and -1 stays below 2^64 - 1 instead of wrapping round to
    // it.
    if (v.GetType() == 'E') return static_cast<__int128>(v.AsUInt64());
    return static_cast<__int128>(v.AsInt64());
}

}  // namespace

// Two integer variants compare exactly (a double cannot tell 2^53 from
// 2^53 + 1, and keys must stay apart); every other pair compares as doubles.
template <class T>
bool clsVariantNumeric<T>::ComparesExactly(const clsVariant& other) const {
    // Both sides must be integers. A double on either side, or a text on the other, sends the
    // comparison through AsDouble.
    return std::is_integral_v<T> && IsIntegerTag(other.GetType());
}

template <class T>
int clsVariantNumeric<T>::Compare(const clsVariant& other) const {
    if (ComparesExactly(other)) {
        const __int128 mine = ExactInteger(*this);
        const __int128 theirs = ExactInteger(other);
        if (mine == theirs) return 0;
        return mine < theirs ? -1 : 1;
    }
    const double mine = AsDouble();
    const double theirs = other.AsDouble();
    if (mine == theirs) return 0;
    // With a NaN on either side both tests fail and the result is 1.
    return mine < theirs ? -1 : 1;
}

template <class T>
bool clsVariantNumeric<T>::Equals(const clsVariant& other) const {
    // The double case uses the operator itself rather than Compare, and so do the four methods
    // below. A NaN then makes all five false, where the result 1 from Compare would count as
    // greater.
    return ComparesExactly(other) ? Compare(other) == 0 : AsDouble() == other.AsDouble();
}
template <class T>
bool clsVariantNumeric<T>::Greater(const clsVariant& other) const {
    return ComparesExactly(other) ? Compare(other) > 0 : AsDouble() > other.AsDouble();
}
template <class T>
bool clsVariantNumeric<T>::Less(const clsVariant& other) const {
    return ComparesExactly(other) ? Compare(other) < 0 : AsDouble() < other.AsDouble();
}
template <class T>
bool clsVariantNumeric<T>::GreaterOrEqual(const clsVariant& other) const {
    return ComparesExactly(other) ? Compare(other) >= 0 : AsDouble() >= other.AsDouble();
}
template <class T>
bool clsVariantNumeric<T>::LessOrEqual(const clsVariant& other) const {
    return ComparesExactly(other) ? Compare(other) <= 0 : AsDouble() <= other.AsDouble();
}

template <class T>
bool clsVariantNumeric<T>::Serialize(clsString& buffer, int& pos) const {
    WriteType(buffer, pos);
    uint64_t bits = 0;
    if constexpr (std::is_same_v<T, double>) {
        // Copies the bit pattern of the double; a cast to an integer would lose the fraction.
        std::memcpy(&bits, &Value, sizeof bits);
    } else {
        // A negative value is sign-extended to 64 bits and PutLE keeps the low sizeof(T) bytes: an
        // int of -2 is stored as FE FF FF FF, and the cast in Deserialize turns that back into -2.
        bits = static_cast<uint64_t>(Value);
    }
    return PutLE(buffer, pos, bits, static_cast<int>(sizeof(T)));
}

template <class T>
bool clsVariantNumeric<T>::Deserialize(const clsString& buffer, int& pos) {
    // A wrong tag resets Value to zero. A buffer that ends too early, tested next, leaves Value as
    // it was, with pos just behind the tag.
    if (!CheckType(buffer, pos)) {
        Value = T{};
        return false;
    }
    uint64_t bits = 0;
    if (!GetLE(buffer, pos, static_cast<int>(sizeof(T)), bits)) return false;
    if constexpr (std::is_same_v<T, double>) {
        std::memcpy(&Value, &bits, sizeof Value);
    } else {
        Value = static_cast<T>(bits);
    }
    return true;
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here. A new numeric type needs its own line.
template class clsVariantNumeric<int>;
template class clsVariantNumeric<long long>;
template class clsVariantNumeric<unsigned long long>;
template class clsVariantNumeric<double>;

clsString clsVariantInt::ToSQL() const { return AsString(); }
// Written as a keyword, not as the stored number; any nonzero Value is true.
clsString clsVariantBool::ToSQL() const { return clsString(Value != 0 ? "true" : "false"); }
clsString clsVariantInt64::ToSQL() const { return AsString(); }
clsString clsVariantUInt64::ToSQL() const { return AsString(); }
clsString clsVariantDouble::ToSQL() const { return AsString(); }

// ---------------------------------------------------------------------------
// clsVariantString: 'M', a sized length, then the bytes.

int clsVariantString::Compare(const clsVariant& other) const {
    // Text against text (every key lookup of a clsStrings) needs no copy.
    if (other.GetType() == 'M')
        if (const auto* text = dynamic_cast<const clsVariantString*>(&other)) return CompareNoCase(Value, text->Value);
    // Any other class is compared by its text, not by its amount: "10" against a number whose text
    // is "9" gives -1, because '1' sorts before '9'. The numeric classes compare the same pair as
    // doubles, so the order depends on which side makes the call.
    return CompareNoCase(Value, other.AsString());
}
// Equality ignores ASCII case, as Compare does: "ABC" equals "abc". Code that needs an exact match
// cannot use it.
bool clsVariantString::Equals(const clsVariant& other) const { return Compare(other) == 0; }
bool clsVariantString::Greater(const clsVariant& other) const { return Compare(other) > 0; }
bool clsVariantString::Less(const clsVariant& other) const { return Compare(other) < 0; }
bool clsVariantString::GreaterOrEqual(const clsVariant& other) const { return Compare(other) >= 0; }
bool clsVariantString::LessOrEqual(const clsVariant& other) const { return Compare(other) <= 0; }

bool clsVariantString::Serialize(clsString& buffer, int& pos) const {
    WriteType(buffer, pos);
    if (!buffer.PutSizedInt(Value.Length(), pos)) return false;
    // An empty text ends after its length; no bytes follow.
    return Value.Length() == 0 || buffer.PutBytes(Value.GetText(), Value.Length(), pos);
}

bool clsVariantString::Deserialize(const clsString& buffer, int& pos) {
    // Cleared before the tag is checked, so a wrong tag leaves an empty text rather than the old
    // one.
    Value.Clear(true);
    if (!CheckType(buffer, pos)) return false;
    const long long size = buffer.Length();
    if (pos < 0 || pos >= size) return true;  // no count byte: an empty text
    const unsigned char* data = reinterpret_cast<const unsigned char*>(buffer.GetText());
    // The count byte tells how many bytes the length takes. The bytes 'M' 01 03 'a' 'b' 'c' give n
    // = 1, then length = 3, then "abc".
    const int n = data[pos++];
    // A length wider than 8 bytes would not fit a uint64_t, and one that runs past the end cannot
    // be read. Both give an empty text and still return true. This test also means the GetLE call
    // below cannot fail, so its result is not checked.
    if (n > 8 || n > size - pos) return true;
    uint64_t length = 0;
    GetLE(buffer, pos, n, length);
    if (length == 0) return true;
    const long long available = size - pos;
    // A text cut short yields the bytes that are there: length 10 with 4 bytes left takes 4.
    // Comparing as unsigned keeps a huge stored length from turning negative, and the result fits
    // an int because available does.
    const int take = static_cast<int>(length < static_cast<uint64_t>(available) ? length : available);
    Value.Assign(take, buffer.GetText() + pos, 0);
    pos += take;
    return true;
}

clsString clsVariantString::ToSQL() const { return QuoteSQL(Value); }

// ---------------------------------------------------------------------------
// clsVariantCurrency: 'N', the units and the decimals.

int clsVariantCurrency::Compare(const clsVariant& other) const {
    const clsCurrency theirs = other.AsCurrency();
    // Without a usable scale on both sides the units cannot be aligned exactly, so the amounts are
    // compared as doubles.
    if (!Value.HasScale() || !theirs.HasScale()) {
        const double a = Value.Amount();
        const double b = theirs.Amount();
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    // Bring both to the larger number of decimals; 128 bits hold any product.
    __int128 a = Value.Units;
    __int128 b = theirs.Units;
    // Only the side with fewer decimals is multiplied. 12.5 (125 with 1 decimal) against 12.49
    // (1249 with 2) becomes 1250 against 1249 and gives 1, with no rounding on the way.
    if (Value.Decimals < theirs.Decimals)
        a *= static_cast<uint64_t>(PowersOfTen[theirs.Decimals - Value.Decimals]);
    else if (theirs.Decimals < Value.Decimals)
        b *= static_cast<uint64_t>(PowersOfTen[Value.Decimals - theirs.Decimals]);
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The decimals are stored too, so that a round trip gives the same amount.
bool clsVariantCurrency::Serialize(clsString& buffer, int& pos) const {
    WriteType(buffer, pos);
    // The fields must keep this order and these widths, because Deserialize reads 8 bytes and then
    // 4. If the units cannot be stored, the decimals are not tried.
    return PutLE(buffer, pos, static_cast<uint64_t>(Value.Units), 8) &&
           PutLE(buffer, pos, static_cast<uint32_t>(Value.Decimals), 4);
}

bool clsVariantCurrency::Deserialize(const clsString& buffer, int& pos) {
    if (!CheckType(buffer, pos)) {
        Value.Units = 0;
        return false;
    }
    // Reads through a local position, so pos moves only when both fields are there. If the
    // decimals are missing, pos stays just behind the tag and Units becomes 0 instead of keeping
    // half a record.
    int at = pos;
    uint64_t units = 0, decimals = 0;
    if (!GetLE(buffer, at, 8, units) || !GetLE(buffer, at, 4, decimals)) {
        Value.Units = 0;
        return false;
    }
    Value.Units = static_cast<long long>(units);
    Value.Decimals = static_cast<int32_t>(static_cast<uint32_t>(decimals));
    pos = at;
    return true;
}

clsString clsVariantCurrency::ToSQL() const { return AsString(); }

// ---------------------------------------------------------------------------
// clsVariantDateTime: 'O' and the eight packed bytes.

int clsVariantDateTime::Compare(const clsVariant& other) const {
    return Value.Compare(other.AsDateTime());
}
bool clsVariantDateTime::Equals(const clsVariant& other) const { return Compare(other) == 0; }
bool clsVariantDateTime::Greater(const clsVariant& other) const { return Compare(other) > 0; }
bool clsVariantDateTime::Less(const clsVariant& other) const { return Compare(other) < 0; }
bool clsVariantDateTime::GreaterOrEqual(const clsVariant& other) const {
    // This test and LessOrEqual compare the double forms and do not call Compare, so a change to
    // Compare does not reach them.
    return Value.ToDouble() >= other.AsDateTime().ToDouble();
}
bool clsVariantDateTime::LessOrEqual(const clsVariant& other) const {
    return Value.ToDouble() <= other.AsDateTime().ToDouble();
}

bool clsVariantDateTime::Serialize(clsString& buffer, int& pos) const {
    WriteType(buffer, pos);
    return buffer.PutBytes(Value.Bytes, 8, pos);
}

bool clsVariantDateTime::Deserialize(const clsString& buffer, int& pos) {
    // Set to null first, so a wrong tag or fewer than 8 remaining bytes leaves a null date, not
    // the old one.
    Value.SetNull();
    if (!CheckType(buffer, pos)) return false;
    if (pos < 0 || static_cast<long long>(pos) + 8 > buffer.Length()) return false;
    Value.FromBytes(reinterpret_cast<const unsigned char*>(buffer.GetText()) + pos);
    pos += 8;
    return true;
}

// A date goes into SQL as quoted ISO text, unlike the numeric classes, whose literals have no
// quotes.
clsString clsVariantDateTime::ToSQL() const { return QuoteSQL(Value.FormatISO()); }

}  // namespace torvbase
