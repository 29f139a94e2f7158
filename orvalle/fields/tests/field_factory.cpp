// The factory over every type letter, the start values and the bool text rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clsfieldcollection.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {
namespace {

// Asks CreateField for one letter at a time and checks the exact class, the count and the values
// of a field that nothing has been set in. The letter table pairs each letter with one instance of
// the type check, and two tests walk that table, so a new letter needs a row there. The later
// tests look past the text form into the stored value, then feed texts to bool and text fields to
// pin down which ones count as true.
template <class F>
bool Is(const clsField* f) {
    // The cast comes first because it yields null for a null field, and typeid on a dereferenced
    // null pointer would throw. The typeid comparison then turns down a class derived from F,
    // which the cast alone would accept.
    return dynamic_cast<const F*>(f) != nullptr && typeid(*f) == typeid(F);
}

// The check is a plain function pointer, so instances of the template for different field classes
// fit in one array. The last member is used only in failure messages.
struct LetterCase {
    char letter;
    bool (*check)(const clsField*);
    const char* made;
};

// Ten letters in upper case make single fields, and the same ten in lower case make arrays of the
// same element type. Lower case alone does not mean an array: 'a' is not one of the ten and makes
// a text field.
const LetterCase kLetters[] = {
    {'L', Is<clsTField<int>>, "int"},
    {'T', Is<clsTField<clsString>>, "text"},
    {'D', Is<clsTField<clsDateTime>>, "date-time"},
    {'F', Is<clsTField<double>>, "double"},
    {'U', Is<clsTField<uint64_t>>, "uint64"},
    {'B', Is<clsTField<bool>>, "bool"},
    {'C', Is<clsTField<clsCurrency>>, "currency"},
    {'H', Is<clsTField<char>>, "char"},
    {'I', Is<clsTField<short>>, "short"},
    {'S', Is<clsTField<float>>, "float"},
    {'l', Is<clsFieldCollection<int>>, "int array"},
    {'t', Is<clsFieldCollection<clsString>>, "text array"},
    {'d', Is<clsFieldCollection<clsDateTime>>, "date-time array"},
    {'f', Is<clsFieldCollection<double>>, "double array"},
    {'u', Is<clsFieldCollection<uint64_t>>, "uint64 array"},
    {'b', Is<clsFieldCollection<bool>>, "bool array"},
    {'c', Is<clsFieldCollection<clsCurrency>>, "currency array"},
    {'h', Is<clsFieldCollection<char>>, "char array"},
    {'i', Is<clsFieldCollection<short>>, "short array"},
    {'s', Is<clsFieldCollection<float>>, "float array"},
    // Everything else is text: unknown letters either case, NUL, "=", bytes above 127.
    {'X', Is<clsTField<clsString>>, "text"},
    {'a', Is<clsTField<clsString>>, "text"},
    {'\0', Is<clsTField<clsString>>, "text"},
    {'=', Is<clsTField<clsString>>, "text"},
    {'1', Is<clsTField<clsString>>, "text"},
    {static_cast<char>(0xCC), Is<clsTField<clsString>>, "text"},
};

TEST(FieldFactory, EveryLetterMakesItsClass) {
    for (const LetterCase& c : kLetters) {
        std::unique_ptr<clsField> f(CreateField(c.letter));
        ASSERT_NE(f, nullptr);
        // The letter is printed as a number because NUL and bytes above 127 would not show in the
        // message. Going through unsigned char makes 0xCC appear as 204 and not as a negative
        // number.
        EXPECT_TRUE(c.check(f.get())) << "letter " << int(static_cast<unsigned char>(c.letter)) << " should make "
                                      << c.made;
    }
}

TEST(FieldFactory, SingleFieldsCountOneArraysStartEmpty) {
    for (const LetterCase& c : kLetters) {
        std::unique_ptr<clsField> f(CreateField(c.letter));
        // Array letters are listed here a second time, apart from the table, so a new array letter
        // has to be added in both places.
        const bool array = c.letter != '\0' && std::string("ltdfubchis").find(c.letter) != std::string::npos;
        EXPECT_EQ(f->Count(), array ? 0 : 1) << c.made;
        if (array) {
            // Reading index 0 of an array without elements gives empty text, so callers may read
            // before adding anything.
            EXPECT_EQ(f->AsText(0), "") << c.made;
        }
    }
}

// Five letters must give five fields: 'X' and '=' are not skipped but take their places as text
// fields, so positions in the string and in the row stay the same.
TEST(FieldFactory, LetterStringMakesFieldsInOrder) {
    const std::string letters = "LTlX=";
    std::vector<std::unique_ptr<clsField>> row;
    for (char c : letters) row.emplace_back(CreateField(c));
    // Stops the test on a short row, since the lines below index up to 4.
    ASSERT_EQ(row.size(), letters.size());
    EXPECT_TRUE(Is<clsTField<int>>(row[0].get()));
    EXPECT_TRUE(Is<clsTField<clsString>>(row[1].get()));
    EXPECT_TRUE(Is<clsFieldCollection<int>>(row[2].get()));
    EXPECT_TRUE(Is<clsTField<clsString>>(row[3].get()));
    EXPECT_TRUE(Is<clsTField<clsString>>(row[4].get()));
}

struct StartCase {
    char letter;
    const char* text;
    int asInt;
    bool asBool;
    double asDouble;
};

TEST(FieldFactory, StartValues) {
    const StartCase cases[] = {
        {'L', "0", 0, false, 0.0},
        {'I', "0", 0, false, 0.0},
        {'H', "", 0, false, 0.0},
        {'B', "0", 0, false, 0.0},
        {'U', "0", 0, false, 0.0},
        {'F', "0", 0, false, 0.0},
        {'S', "0", 0, false, 0.0},
        {'C', "0", 0, false, 0.0},
        {'D', "", 0, false, 0.0},
        {'T', "", 0, false, 0.0},
    };
    for (const StartCase& c : cases) {
        std::unique_ptr<clsField> f(CreateField(c.letter));
        // GetText may give a null pointer for empty text, and building a std::string from null is
        // undefined, so null is turned into "" first.
        EXPECT_EQ(std::string(f->AsText(0).GetText() ? f->AsText(0).GetText() : ""), c.text) << c.letter;
        EXPECT_EQ(f->AsInt(0), c.asInt) << c.letter;
        EXPECT_EQ(f->AsBool(0), c.asBool) << c.letter;
        EXPECT_EQ(f->AsDouble(0), c.asDouble) << c.letter;
        // The character is the first one of the text form: '0' for the number fields, whose text
        // is "0", and NUL for 'H', 'D' and 'T', whose text is empty.
        EXPECT_EQ(f->AsChar(0), c.letter == 'H' || c.letter == 'D' || c.letter == 'T' ? '\0' : '0') << c.letter;
    }
    // The text "0" does not show the scale, so the value itself is read: a new currency is 0 units
    // with 2 decimals.
    std::unique_ptr<clsField> currency(CreateField('C'));
    auto* c = dynamic_cast<clsTField<clsCurrency>*>(currency.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ValuePtr()->Units, 0);
    EXPECT_EQ(c->ValuePtr()->Decimals, 2);
    std::unique_ptr<clsField> date(CreateField('D'));
    EXPECT_TRUE(date->AsDateTime(0).IsNull());
    auto* d = dynamic_cast<clsTField<clsDateTime>*>(date.get());
    ASSERT_NE(d, nullptr);
    // A null date is all zero bytes, which matters to code that stores or compares the raw form.
    for (unsigned char b : d->ValuePtr()->Bytes) EXPECT_EQ(b, 0);
}

// Constructing a field directly with true must lead to the same start values as CreateField: empty
// text, and 0 units with 2 decimals.
TEST(FieldFactory, EmptyStringConstructorGivesTheStartValue) {
    clsTField<clsString> text(true);
    EXPECT_EQ(text.AsText(0), "");
    clsTField<clsCurrency> currency(true);
    EXPECT_EQ(currency.ValuePtr()->Units, 0);
    EXPECT_EQ(currency.ValuePtr()->Decimals, 2);
}

// The first character decides. Empty text, or a first character of '0', 'F', 'f', 'N', 'n' or a
// blank, gives false; the other texts here give true. So " yes" is false because nothing is
// trimmed, "00" is false without being read as a number, and a tab is true.
TEST(FieldFactory, BoolTextRule) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"", false},
        {"0", false},
        {"F", false},
        {"N", false},
        {"f", false},
        {"n", false},
        {"no", false},
        {" yes", false},
        {"false", false},
        {"yes", true},
        {"T", true},
        {"x", true},
        {"1", true},
        {"-7", true},
        {"00", false},
        {"Y", true},
        {"\t", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<clsField> f(CreateField('B'));
        f->SetText(clsString(c.text), 0);
        EXPECT_EQ(f->AsBool(0), c.value) << '"' << c.text << '"';
        // A bool field keeps only the outcome, so "yes" reads back as "1" and "no" as "0".
        EXPECT_EQ(f->AsText(0), c.value ? "1" : "0") << '"' << c.text << '"';
        // A text field has to give the same answer when its text is read as bool, so both classes
        // must follow one rule.
        std::unique_ptr<clsField> t(CreateField('T'));
        t->SetText(clsString(c.text), 0);
        EXPECT_EQ(t->AsBool(0), c.value) << "text field, \"" << c.text << '"';
    }
}

}  // namespace
}  // namespace orvalle
