// clsVariant: the typed value of the system. Each concrete class holds one
// value of one type, named by a one-letter tag, converts itself to and from
// every other type, compares itself with any other variant, writes itself as
// an SQL literal and serialises itself into a byte buffer as the tag followed
// by the value.
#pragma once

#include <cstdint>

#include "torvbase/clscurrency.h"
#include "torvbase/clsdatetime.h"
#include "torvbase/clsstring.h"

namespace torvbase {

// A declaration is enough here because the class is used only by reference, in WriteToFile and
// ReadFromFile.
class clsFile;

// Holds no data of its own; each concrete class adds a public Value member. A variant keeps its
// class for life, so Assign and Set convert the incoming value to the target's type rather than
// change the tag.
class clsVariant {
public:
    // Virtual because Clone hands out base pointers: deleting one must reach the concrete
    // destructor, for example to release the text held by clsVariantString.
    virtual ~clsVariant();

    // The letter differs for each class (C, B, D, E, L, M, N, O) and leads the serialised value,
    // so changing one changes the stored format.
    virtual char GetType() const = 0;
    // There is no separate null state. The value goes back to its type's empty form, so an integer
    // variant set to null can't be told from one holding 0.
    virtual void SetNull() = 0;
    // Returns a new object that the caller owns and has to delete.
    virtual clsVariant* Clone() const = 0;
    // Asks other for the getter that matches this class, so the source's class decides how the
    // value is converted. Set with a raw value converts by the target's rules instead, and the two
    // can differ: see clsVariantDateTime.
    virtual void Assign(const clsVariant& other) = 0;
    virtual int Compare(const clsVariant& other) const = 0;

    virtual clsString AsString() const = 0;
    virtual int AsInt() const = 0;
    virtual bool AsBool() const = 0;
    virtual long long AsInt64() const = 0;
    virtual unsigned long long AsUInt64() const = 0;
    virtual int AsLong() const;           // 32 bits, as AsInt
    virtual unsigned int AsUInt() const;  // low 32 bits of AsInt
    virtual short AsShort() const;        // low 16 bits of AsInt
    virtual unsigned short AsUShort() const;
    virtual signed char AsChar() const;  // low 8 bits of AsInt
    virtual unsigned char AsUChar() const;
    // Integers beyond 2^53 in size may lose their lowest digits here: 9007199254740993 comes back
    // as 9007199254740992.
    virtual double AsDouble() const = 0;
    virtual clsDateTime AsDateTime() const = 0;
    virtual clsCurrency AsCurrency() const = 0;

    // Each stores the argument converted to this class. The integer setters
    // of every width end in SetSigned or SetUnsigned.
    virtual clsVariant& Set(const clsString& value) = 0;
    // Widening to long long keeps the sign, so -1 reaches SetSigned as -1 and each class narrows
    // or converts from there.
    virtual clsVariant& Set(int value) { return SetSigned(value); }
    // Kept apart from the integer setters because true isn't simply the number 1 in every class: a
    // currency stores one whole unit of money, and a date-time leaves its value as it is.
    virtual clsVariant& Set(bool value) = 0;
    virtual clsVariant& Set(long long value) { return SetSigned(value); }
    virtual clsVariant& Set(unsigned long long value) { return SetUnsigned(value); }
    virtual clsVariant& Set(long value) { return SetSigned(value); }
    // Goes the unsigned way so that 4294967295 stays positive in the 64-bit, double, text and
    // currency classes; only the 32-bit classes turn it into -1.
    virtual clsVariant& Set(unsigned int value) { return SetUnsigned(value); }
    virtual clsVariant& Set(short value) { return SetSigned(value); }
    virtual clsVariant& Set(unsigned short value) { return SetUnsigned(value); }
    // Whether plain char is signed depends on the platform. The cast fixes the result, so the byte
    // 0xFF is -1 everywhere.
    virtual clsVariant& Set(char value) { return SetSigned(static_cast<signed char>(value)); }
    virtual clsVariant& Set(unsigned char value) { return SetUnsigned(value); }
    virtual clsVariant& Set(double value) = 0;
    virtual clsVariant& Set(const clsDateTime& value) = 0;
    virtual clsVariant& Set(const clsCurrency& value) = 0;
    // uint64_t is unsigned long here; it means the same as unsigned long long.
    clsVariant& Set(unsigned long value) { return SetUnsigned(value); }
    // Without this overload a literal such as "0" would pick Set(bool), since the built-in
    // pointer-to-bool conversion wins over constructing a clsString, and would be stored as true.
    clsVariant& Set(const char* value) { return Set(clsString(value)); }

    // Byte-buffer form: the tag, then the value. pos advances past what was
    // written or read.
    virtual void WriteType(clsString& buffer, int& pos) const;
    virtual bool CheckType(const clsString& buffer, int& pos) const;
    virtual bool Serialize(clsString& buffer, int& pos) const = 0;
    virtual bool Deserialize(const clsString& buffer, int& pos) = 0;

    virtual clsString ToSQL() const = 0;
    virtual void AssignPtr(const clsVariant* other);

    // The operators dispatch to the virtual Equals, Greater, Less,
    // GreaterOrEqual and LessOrEqual, so that any two classes compare.
    bool operator==(const clsVariant& other) const { return Equals(other); }
    // Built on Equals, so a class can't give == and != answers that contradict each other.
    bool operator!=(const clsVariant& other) const { return !Equals(other); }
    // The left operand's class chooses the method of comparison. With operands of different
    // classes, a > b and b < a may therefore run different code.
    bool operator>(const clsVariant& other) const { return Greater(other); }
    bool operator<(const clsVariant& other) const { return Less(other); }
    bool operator>=(const clsVariant& other) const { return GreaterOrEqual(other); }
    bool operator<=(const clsVariant& other) const { return LessOrEqual(other); }
    virtual bool Equals(const clsVariant& other) const = 0;
    virtual bool Greater(const clsVariant& other) const = 0;
    virtual bool Less(const clsVariant& other) const = 0;
    // A virtual of its own rather than the negation of Less, because the two differ for a NaN:
    // with doubles, both < and >= are then false.
    virtual bool GreaterOrEqual(const clsVariant& other) const = 0;
    virtual bool LessOrEqual(const clsVariant& other) const = 0;

    // Serialises into buffer and writes it to the open file; the byte count,
    // 0 on failure.
    virtual int WriteToFile(clsFile& file, clsString& buffer) const;
    // Reads what WriteToFile wrote (tag first, then as many bytes as the tag
    // and, for texts, the stored length say); false when it cannot.
    virtual bool ReadFromFile(clsFile& file, clsString& buffer);

protected:
    // Signed and unsigned input stay separate because the same 64 bits mean different amounts:
    // 18446744073709551615 has to become about 1.8e19 in a double, not -1.
    virtual clsVariant& SetSigned(long long value) = 0;
    virtual clsVariant& SetUnsigned(unsigned long long value) = 0;
};

// Shared storage, null handling, comparison and serialisation for the classes whose value is a
// plain number. The conversions stay in the derived classes, since they depend on the type.
template <class T>
class clsVariantNumeric : public clsVariant {
public:
    // The braces zero the value, so a default-constructed variant equals one that was set to null.
    T Value{};

    clsVariantNumeric() = default;
    // Explicit, so a bare number isn't silently wrapped in a temporary variant when one is passed
    // where a variant is expected.
    explicit clsVariantNumeric(T v) : Value(v) {}

    void SetNull() override { Value = T{}; }
    int Compare(const clsVariant& other) const override;
    // On doubles, except between two integer variants, which compare exactly.
    bool Equals(const clsVariant& other) const override;
    bool Greater(const clsVariant& other) const override;
    bool Less(const clsVariant& other) const override;
    bool GreaterOrEqual(const clsVariant& other) const override;
    bool LessOrEqual(const clsVariant& other) const override;
    bool Serialize(clsString& buffer, int& pos) const override;
    bool Deserialize(const clsString& buffer, int& pos) override;

private:
    // Picks between the integer and the double route for the comparisons. It matters for large
    // values: 9007199254740992 and 9007199254740993 become the same double and would count as
    // equal there.
    bool ComparesExactly(const clsVariant& other) const;
};

// These four lines stop each including source file from instantiating the members itself; one
// source file has to hold the matching explicit instantiations. Using the template with a further
// type needs a line here and a definition there, or the program won't link.
extern template class clsVariantNumeric<int>;
extern template class clsVariantNumeric<long long>;
extern template class clsVariantNumeric<unsigned long long>;
extern template class clsVariantNumeric<double>;

// 'C': signed 32-bit integer.
class clsVariantInt : public clsVariantNumeric<int> {
public:
    using clsVariant::Set;
    clsVariantInt() = default;
    // Explicit for the same reason as in the template, and it applies to the other concrete
    // classes too.
    explicit clsVariantInt(int v) : clsVariantNumeric<int>(v) {}

    char GetType() const override { return 'C'; }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    // Declaring these overrides hides the inherited setters of other integer widths, as hiding
    // goes by name. The using-declaration at the top of the class brings them back; without it
    // Set(5) would be ambiguous between bool and double. The other classes that override Set
    // repeat the pattern.
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    clsString ToSQL() const override;

protected:
    // Not called directly from outside: the public Set overloads for the integer widths lead here,
    // so one override serves them all.
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'B': a 32-bit integer read as truth (non-zero is true). Setters store any
// integer unchanged; Clone and Assign normalise to 0 or 1.
class clsVariantBool : public clsVariantInt {
public:
    // Only the members below differ from clsVariantInt. Getters, setters and the stored 32-bit
    // value are inherited, which is why Set(5) leaves 5 in Value and AsInt returns 5.
    clsVariantBool() = default;
    explicit clsVariantBool(bool v) : clsVariantInt(v ? 1 : 0) {}

    char GetType() const override { return 'B'; }
    // The copy may differ from the original: after Set(5) the original's AsInt gives 5 and the
    // clone's gives 1, while AsBool is true for both.
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    clsString ToSQL() const override;
};

// 'D': signed 64-bit integer.
class clsVariantInt64 : public clsVariantNumeric<long long> {
public:
    using clsVariant::Set;
    clsVariantInt64() = default;
    explicit clsVariantInt64(long long v) : clsVariantNumeric<long long>(v) {}

    char GetType() const override { return 'D'; }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    clsString ToSQL() const override;

protected:
    clsVariant& SetSigned(long long value) override;
    // Input of 2^63 or more keeps its bits and reads as negative; AsUInt64 gives the original
    // number back.
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'E': unsigned 64-bit integer.
class clsVariantUInt64 : public clsVariantNumeric<unsigned long long> {
public:
    using clsVariant::Set;
    clsVariantUInt64() = default;
    explicit clsVariantUInt64(unsigned long long v) : clsVariantNumeric<unsigned long long>(v) {}

    char GetType() const override { return 'E'; }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    clsString ToSQL() const override;

protected:
    // Negative input wraps modulo 2^64, so -1 is held as 18446744073709551615.
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'L': double.
class clsVariantDouble : public clsVariantNumeric<double> {
public:
    using clsVariant::Set;
    clsVariantDouble() = default;
    explicit clsVariantDouble(double v) : clsVariantNumeric<double>(v) {}

    char GetType() const override { return 'L'; }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    clsString ToSQL() const override;

protected:
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'M': text. Comparisons ignore ASCII letter case.
class clsVariantString : public clsVariant {
public:
    using clsVariant::Set;
    // The text is kept as given, digits or not. Numeric meaning is worked out anew by each getter,
    // so storing a text that is no number isn't refused here.
    clsString Value;

    clsVariantString() = default;
    explicit clsVariantString(const clsString& v) : Value(v) {}
    explicit clsVariantString(const char* v) : Value(v) {}

    char GetType() const override { return 'M'; }
    void SetNull() override { Value.Clear(true); }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    int Compare(const clsVariant& other) const override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    bool Serialize(clsString& buffer, int& pos) const override;
    bool Deserialize(const clsString& buffer, int& pos) override;
    clsString ToSQL() const override;
    bool Equals(const clsVariant& other) const override;
    bool Greater(const clsVariant& other) const override;
    bool Less(const clsVariant& other) const override;
    bool GreaterOrEqual(const clsVariant& other) const override;
    bool LessOrEqual(const clsVariant& other) const override;

protected:
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'N': currency amount.
class clsVariantCurrency : public clsVariant {
public:
    using clsVariant::Set;
    clsCurrency Value;  // 0 units, 2 decimals

    clsVariantCurrency() = default;
    explicit clsVariantCurrency(const clsCurrency& v) : Value(v) {}

    char GetType() const override { return 'N'; }
    // Keeping the decimals lets later integer and double setters scale as before: with 4 decimals,
    // Set(3) after SetNull stores 30000 units.
    void SetNull() override { Value.Units = 0; }  // keeps its decimals
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    int Compare(const clsVariant& other) const override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    bool Serialize(clsString& buffer, int& pos) const override;
    bool Deserialize(const clsString& buffer, int& pos) override;
    clsString ToSQL() const override;
    // Both sides are compared as amounts, not units, so 150 units with 2 decimals equal 1500 units
    // with 3. A date-time on the other side contributes its packed number, and a text the number
    // it reads as.
    bool Equals(const clsVariant& other) const override { return AsDouble() == other.AsDouble(); }
    bool Greater(const clsVariant& other) const override { return AsDouble() > other.AsDouble(); }
    bool Less(const clsVariant& other) const override { return AsDouble() < other.AsDouble(); }
    // The five comparisons use the built-in double operators directly, so if the other side yields
    // NaN this and the three other ordering tests and Equals are all false.
    bool GreaterOrEqual(const clsVariant& other) const override { return AsDouble() >= other.AsDouble(); }
    bool LessOrEqual(const clsVariant& other) const override { return AsDouble() <= other.AsDouble(); }

protected:
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

// 'O': date-time. Its own numeric getters and setters work on the packed
// value (the eight bytes read as one integer, byte 0 lowest).
class clsVariantDateTime : public clsVariant {
public:
    using clsVariant::Set;
    // Two numeric views meet in this class. Its own getters and numeric setters use the packed
    // integer, whereas the other numeric classes turn a clsDateTime into a day count and back. A
    // number therefore means something different in Set(number) than in Assign from a numeric
    // variant.
    clsDateTime Value;

    clsVariantDateTime() = default;
    explicit clsVariantDateTime(const clsDateTime& v) : Value(v) {}

    char GetType() const override { return 'O'; }
    void SetNull() override { Value.SetNull(); }
    clsVariant* Clone() const override;
    void Assign(const clsVariant& other) override;
    int Compare(const clsVariant& other) const override;
    clsString AsString() const override;
    int AsInt() const override;
    bool AsBool() const override;
    long long AsInt64() const override;
    unsigned long long AsUInt64() const override;
    double AsDouble() const override;
    clsDateTime AsDateTime() const override;
    clsCurrency AsCurrency() const override;
    clsVariant& Set(const clsString& value) override;
    // False clears the date; true has no date to stand for it and changes nothing.
    clsVariant& Set(bool value) override;
    clsVariant& Set(double value) override;
    clsVariant& Set(const clsDateTime& value) override;
    clsVariant& Set(const clsCurrency& value) override;
    bool Serialize(clsString& buffer, int& pos) const override;
    bool Deserialize(const clsString& buffer, int& pos) override;
    clsString ToSQL() const override;
    bool Equals(const clsVariant& other) const override;
    bool Greater(const clsVariant& other) const override;
    bool Less(const clsVariant& other) const override;
    bool GreaterOrEqual(const clsVariant& other) const override;
    bool LessOrEqual(const clsVariant& other) const override;

protected:
    clsVariant& SetSigned(long long value) override;
    clsVariant& SetUnsigned(unsigned long long value) override;
};

}  // namespace torvbase
