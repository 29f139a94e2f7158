/*
 * Holds one formula operand as text, a double, an unsigned integer or an error, and converts it
 * when an operation wants another form. The setters switch the kind and reset the members it does
 * not use, while both number kinds keep a double and an unsigned form side by side. Conversions
 * and operations then branch on the kind, and arithmetic and concatenation overwrite the left
 * operand. An error operand makes these yield an error with the same position, and makes the
 * equality and logic operators false, so a failure inside a formula still points at its source.
 */
#include "orvalle/parser/parservalue.h"

#include <cmath>

#include "orvalle/parser/number_text.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

clsParserValue& clsParserValue::operator=(const clsParserValue& other) {
    if (this == &other) return *this;
    m_kind = other.m_kind;
    switch (m_kind) {
        case KindText:
        case KindColon:
            m_text = other.m_text;
            m_double = 0.0;
            m_unsigned = 0;
            m_position = 0;
            break;
        // An error keeps its position through a copy, since that ties it to its place in the
        // formula; the other kinds reset theirs to 0.
        case KindError:
            ClearText();
            m_double = other.m_double;
            m_unsigned = other.m_unsigned;
            m_position = other.m_position;
            break;
        default:
            ClearText();
            m_double = other.m_double;
            m_unsigned = other.m_unsigned;
            m_position = 0;
            break;
    }
    return *this;
}

void clsParserValue::SetText(const char* text, int len) {
    m_kind = KindText;
    m_text.Assign(len, text, 0);
    m_double = 0.0;
    m_unsigned = 0;
    m_position = 0;
}

void clsParserValue::SetText(const clsString& text) {
    // The argument may be this value's own m_text; it then stays as it is and only the kind and
    // the number members change.
    if (&text != &m_text) m_text = text;
    m_kind = KindText;
    m_double = 0.0;
    m_unsigned = 0;
    m_position = 0;
}

void clsParserValue::SetColonText(const char* text, int len) {
    SetText(text, len);
    // Must follow SetText, which leaves KindText behind. The text is stored the same way, but
    // Compare reads this kind as a number.
    m_kind = KindColon;
}

void clsParserValue::SetDouble(double value) {
    m_kind = KindNumber;
    ClearText();
    m_double = value;
    // Converted once here, so AsUInt64 can return the member directly for both number kinds.
    m_unsigned = DoubleToUInt64(value);
    m_position = 0;
}

void clsParserValue::SetUInt64(uint64_t value) {
    m_kind = KindUnsigned;
    ClearText();
    m_unsigned = value;
    m_double = static_cast<double>(value);
    m_position = 0;
}

void clsParserValue::SetInt(int value) {
    m_kind = KindNumber;
    ClearText();
    m_double = value;
    // A negative value wraps modulo 2^64: -1 is kept here as 18446744073709551615, while m_double
    // stays -1.
    m_unsigned = static_cast<uint64_t>(static_cast<int64_t>(value));
    m_position = 0;
}

void clsParserValue::SetError(int position) {
    m_kind = KindError;
    ClearText();
    m_double = 0.0;
    m_unsigned = 0;
    m_position = position;
}

// Conversions ---------------------------------------------------------------

namespace {

// The text of an unsigned integer in base 10; returns its length.
int FormatUnsigned(uint64_t value, char* out) {
    // A 64-bit value has at most 20 decimal digits; out needs room for 21 characters with the
    // terminator.
    char digits[24];
    int n = 0;
    // Digits come lowest first and are reversed below: 305 gives 5, 0, 3. Testing after the body
    // lets 0 still produce one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return n;
}

// The text of a number kind; returns its length.
int FormatNumberKind(int kind, double d, uint64_t u, char* out) {
    if (kind == clsParserValue::KindUnsigned) return FormatUnsigned(u, out);
    if (kind == clsParserValue::KindNumber) return FormatNumber(d, out);
    // Callers handle the text kinds before coming here, so this is the error kind, which formats
    // as an empty text.
    out[0] = '\0';
    return 0;
}

}  // namespace

clsString clsParserValue::AsText() const {
    clsString out;
    AppendText(out);
    return out;
}

void clsParserValue::AppendText(clsString& out) const {
    if (IsTextKind()) {
        out.Append(m_text.GetText(), m_text.Length());
        return;
    }
    char buffer[NumberTextSize];
    const int len = FormatNumberKind(m_kind, m_double, m_unsigned, buffer);
    out.Append(buffer, len);
}

// Avoids a copy for text kinds by returning the member itself and leaving scratch untouched. The
// reference holds only while this value, or scratch for the other kinds, lives unchanged.
const clsString& clsParserValue::TextRef(clsString& scratch) const {
    if (IsTextKind()) return m_text;
    char buffer[NumberTextSize];
    const int len = FormatNumberKind(m_kind, m_double, m_unsigned, buffer);
    scratch.Assign(len, buffer, 0);
    return scratch;
}

double clsParserValue::AsDouble() const {
    switch (m_kind) {
        case KindText:
        case KindColon:
            return ReadNumber(m_text.GetText(), 0.0);
        case KindNumber:
            return m_double;
        case KindUnsigned:
            return static_cast<double>(m_unsigned);
        default:
            return 0.0;
    }
}

uint64_t clsParserValue::AsUInt64() const {
    switch (m_kind) {
        case KindText:
        case KindColon:
            return m_text.ToUInt64();
        case KindNumber:
        case KindUnsigned:
            return m_unsigned;
        default:
            return 0;
    }
}

int clsParserValue::AsInt() const {
    if (m_kind == KindError) return 0;
    // Text and unsigned values take the route through a double too, so DoubleToInt32 alone decides
    // how out-of-range values end up.
    return DoubleToInt32(AsDouble());
}

int clsParserValue::Length() const {
    if (IsTextKind()) return m_text.Length();
    if (m_kind == KindError) return 0;
    char buffer[NumberTextSize];
    return FormatNumberKind(m_kind, m_double, m_unsigned, buffer);
}

// Operations ------------------------------------------------------------------

clsParserValue& clsParserValue::Arithmetic(const clsParserValue& other, Op op) {
    // The left error is tested first, so when both operands are errors the left one's position
    // survives.
    if (IsError()) return *this;
    if (other.IsError()) {
        SetError(other.m_position);
        return *this;
    }
    // Two unsigned operands stay in 64-bit integers, which keeps digits a double would lose above
    // 2^53 and wraps on overflow: 3 - 5 gives 18446744073709551614. With any other pairing both
    // sides become doubles, and 3 - 5 gives -2.
    if (m_kind == KindUnsigned && other.m_kind == KindUnsigned) {
        uint64_t r = m_unsigned;
        if (op == Op::Add) r += other.m_unsigned;
        if (op == Op::Subtract) r -= other.m_unsigned;
        if (op == Op::Multiply) r *= other.m_unsigned;
        SetUInt64(r);
        return *this;
    }
    // Both operands are read before SetDouble overwrites this value, so a value can be combined
    // with itself.
    const double a = AsDouble();
    const double b = other.AsDouble();
    SetDouble(op == Op::Add ? a + b : (op == Op::Subtract ? a - b : a * b));
    return *this;
}

clsParserValue& clsParserValue::operator+=(const clsParserValue& other) { return Arithmetic(other, Op::Add); }
clsParserValue& clsParserValue::operator-=(const clsParserValue& other) {
    return Arithmetic(other, Op::Subtract);
}
clsParserValue& clsParserValue::operator*=(const clsParserValue& other) {
    return Arithmetic(other, Op::Multiply);
}

clsParserValue& clsParserValue::operator/=(const clsParserValue& other) {
    if (IsError()) return *this;
    if (other.IsError()) {
        SetError(other.m_position);
        return *this;
    }
    // Two unsigned operands divide as integers and drop the remainder: 7 / 2 gives 3, but 3.5 as
    // soon as one side is another kind.
    if (m_kind == KindUnsigned && other.m_kind == KindUnsigned) {
        if (other.m_unsigned == 0) {
            SetError(other.m_position);
        } else {
            SetUInt64(m_unsigned / other.m_unsigned);
        }
        return *this;
    }
    const double divisor = other.AsDouble();
    if (divisor == 0.0) {
        SetError(other.m_position);
        return *this;
    }
    SetDouble(AsDouble() / divisor);
    return *this;
}

clsParserValue clsParserValue::operator-(const clsParserValue& other) const {
    clsParserValue result(*this);
    result -= other;
    return result;
}

clsParserValue& clsParserValue::Concatenate(const clsParserValue& other) {
    if (IsError()) return *this;
    if (other.IsError()) {
        SetError(other.m_position);
        return *this;
    }
    // A number is written into m_text while its kind and number members are still intact, because
    // the formatting reads them; they are reset only afterwards.
    if (!IsTextKind()) {
        char buffer[NumberTextSize];
        const int len = FormatNumberKind(m_kind, m_double, m_unsigned, buffer);
        m_text.Assign(len, buffer, 0);
    }
    m_kind = KindText;
    m_double = 0.0;
    m_unsigned = 0;
    m_position = 0;
    // Appending a value to itself: m_text already holds the formatted operand, so the number 12
    // becomes "1212". The length is taken first, and GetText is called after Reserve because
    // reserving may move the buffer.
    if (&other == this) {
        const int len = m_text.Length();
        m_text.Reserve(2 * len);
        m_text.Append(m_text.GetText(), len);
        return *this;
    }
    other.AppendText(m_text);
    return *this;
}

// The left kind alone chooses the comparison, so swapping operands can change the answer: text
// "10" against unsigned 9 compares characters and is less, while unsigned 10 against text "9"
// compares integers and is greater. Only the sign of the result has meaning.
int clsParserValue::Compare(const clsParserValue& other) const {
    switch (m_kind) {
        case KindText: {
            const char* b = nullptr;
            int lb = 0;
            char buffer[NumberTextSize];
            if (other.IsTextKind()) {
                b = other.m_text.GetText();
                lb = other.m_text.Length();
            } else {
                lb = FormatNumberKind(other.m_kind, other.m_double, other.m_unsigned, buffer);
                b = buffer;
            }
            const int la = m_text.Length();
            const int n = la < lb ? la : lb;
            // Letter case is ignored over the shared length, then the shorter text sorts first:
            // "AB" against "abc" matches for two characters and returns 2 - 3 = -1.
            const int r = n > 0 ? torvbase::ascii::CaseCompareN(m_text.GetText(), b, n) : 0;
            if (r != 0) return r;
            return la - lb;
        }
        case KindNumber:
        case KindColon: {
            const double a = AsDouble();
            const double b = other.AsDouble();
            if (a < b) return -1;
            if (a > b) return 1;
            return 0;
        }
        case KindUnsigned: {
            const uint64_t b = other.AsUInt64();
            if (m_unsigned < b) return -1;
            if (m_unsigned > b) return 1;
            return 0;
        }
        default:
            return -1;
    }
}

bool clsParserValue::operator==(const clsParserValue& other) const {
    // Compare alone would not do: an error on the right formats as an empty text and would equal
    // an empty text on the left.
    if (IsError() || other.IsError()) return false;
    return Compare(other) == 0;
}

bool clsParserValue::operator!=(const clsParserValue& other) const {
    // With an error on either side both this and operator== are false, so neither is the negation
    // of the other.
    if (IsError() || other.IsError()) return false;
    return Compare(other) != 0;
}

bool clsParserValue::And(const clsParserValue& other) const {
    if (IsError() || other.IsError()) return false;
    if (m_kind == KindUnsigned) return m_unsigned != 0 && other.AsUInt64() != 0;
    return AsDouble() != 0.0 && other.AsDouble() != 0.0;
}

bool clsParserValue::Or(const clsParserValue& other) const {
    // An error wins over a non-zero operand, so the result is false even when the other side would
    // make it true.
    if (IsError() || other.IsError()) return false;
    if (m_kind == KindUnsigned) return m_unsigned != 0 || other.AsUInt64() != 0;
    return AsDouble() != 0.0 || other.AsDouble() != 0.0;
}

void clsParserValue::Floor() {
    // Unsigned values are already whole and skip the trip through a double. Text is read as a
    // number and leaves as KindNumber; -2.5 becomes -3, not -2.
    if (m_kind == KindUnsigned || m_kind == KindError) return;
    SetDouble(std::floor(AsDouble()));
}

}  // namespace orvalle
