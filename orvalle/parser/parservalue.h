// clsParserValue: the tagged operand of the expression parser.
//
// A value is a text (kind 0), a double (kind 1), an unsigned 64-bit integer
// (kind 2), a text holding ":" such as a cell range (kind 4) or an error
// marker carrying the formula position of the failure (kind 5). Values live
// in the fixed slots of the value stacks and in variable scopes and are
// copied by assignment; copying into a slot reuses the slot's text buffer, so
// a warm stack computes without allocating.
#pragma once

#include <cstdint>

#include "torvbase/clsstring.h"

namespace orvalle {

using torvbase::clsString;

class clsParserValue {
public:
    static constexpr int KindText = 0;
    static constexpr int KindNumber = 1;
    static constexpr int KindUnsigned = 2;
    static constexpr int KindColon = 4;
    static constexpr int KindError = 5;

    clsParserValue() = default;
    explicit clsParserValue(double value) { SetDouble(value); }
    explicit clsParserValue(const clsString& text) { SetText(text); }
    explicit clsParserValue(const char* text) { SetText(text); }
    clsParserValue(const clsParserValue& other) { *this = other; }
    clsParserValue& operator=(const clsParserValue& other);

    // Setters keep the invariants: text kinds have zero numbers, number kinds
    // an empty text and both number fields describing the same number.
    void SetText(const char* text, int len = -1);
    void SetText(const clsString& text);
    void SetColonText(const char* text, int len = -1);
    void SetDouble(double value);
    void SetUInt64(uint64_t value);
    void SetInt(int value);
    void SetError(int position);

    int GetType() const { return m_kind; }
    bool IsError() const { return m_kind == KindError; }
    bool IsTextKind() const { return m_kind == KindText || m_kind == KindColon; }
    int GetPosition() const { return m_position; }
    // The text of a text kind (empty for the others).
    const clsString& GetText() const { return m_text; }
    // The text buffer of a text kind, to be edited in place (the kind stays).
    clsString& EditText() { return m_text; }
    // Frees a text buffer larger than limit bytes (the value is then an empty
    // text); for slots whose value is no longer needed.
    void ReleaseLargeBuffer(int limit) {
        if (m_text.Capacity() > limit) {
            m_text.Free();
            SetText("", 0);
        }
    }

    // Conversions (the value is not changed).
    clsString AsText() const;
    // Appends the text form to out.
    void AppendText(clsString& out) const;
    // The text form without copying a text: a text kind's own text, else the
    // number's text written into scratch.
    const clsString& TextRef(clsString& scratch) const;
    double AsDouble() const;
    uint64_t AsUInt64() const;
    int AsInt() const;
    int Length() const;

    // Arithmetic with this value as the left operand; an error operand gives
    // an error value, both unsigned integers compute modulo 2^64, anything
    // else as doubles.
    clsParserValue& operator+=(const clsParserValue& other);
    clsParserValue& operator-=(const clsParserValue& other);
    clsParserValue& operator*=(const clsParserValue& other);
    // Division by zero gives an error value at the divisor's position.
    clsParserValue& operator/=(const clsParserValue& other);
    clsParserValue operator-(const clsParserValue& other) const;
    // This value's text followed by the other's; an error value on either side is passed on.
    clsParserValue& Concatenate(const clsParserValue& other);
    // <0, 0, >0; the left kind decides (text case-blind, numbers numerically,
    // unsigned integers unsigned); an error value on the left gives -1.
    int Compare(const clsParserValue& other) const;
    bool operator==(const clsParserValue& other) const;
    bool operator!=(const clsParserValue& other) const;
    bool And(const clsParserValue& other) const;
    bool Or(const clsParserValue& other) const;
    // Rounds a number down; unsigned integers and errors stay as they are.
    void Floor();

private:
    enum class Op { Add,
                    Subtract,
                    Multiply };
    clsParserValue& Arithmetic(const clsParserValue& other, Op op);
    void ClearText() { m_text.Clear(false, false); }

    int32_t m_kind = KindText;
    clsString m_text;
    double m_double = 0.0;
    uint64_t m_unsigned = 0;
    int32_t m_position = 0;
};

}  // namespace orvalle
