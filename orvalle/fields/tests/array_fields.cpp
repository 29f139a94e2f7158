// Array fields: indexing and growth, element conversions, the line form,
// variants, copies, comparison and the byte forms of a whole array.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "field_files.h"
#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clsfieldcollection.h"

namespace orvalle {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Text;
using Field = std::unique_ptr<clsField>;

constexpr int kKey = 0x0BADF00D;

// The caller owns the new field. A lower-case letter gives an array here, 'L' a single value.
Field Make(char letter) { return Field(CreateField(letter)); }
std::string S(const clsString& s) { return Bytes(s); }

// Takes ints so that 0xFF can stand in a braced list without a narrowing error, and appends byte
// by byte so that zeros are kept.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The elements' texts joined by "|".
std::string Elements(const clsField& f) { return S(f.GetAsLine(clsString("|"))); }

Field Filled(char letter, std::initializer_list<const char*> texts) {
    Field f = Make(letter);
    int k = 0;
    for (const char* t : texts) f->SetText(clsString(t), k++);
    return f;
}

TEST(ArrayFields, GrowthByIndex) {
    Field a = Make('l');
    a->SetInt(7, 3);
    EXPECT_EQ(a->Count(), 4);
    EXPECT_EQ(Elements(*a), "0|0|0|7");
    // A negative index is ignored: it neither grows the array nor counts from the end.
    a->SetText(clsString("9"), -1);
    EXPECT_EQ(a->Count(), 4);
    EXPECT_EQ(Elements(*a), "0|0|0|7");

    Field c = Make('c');
    // The whole number 5 is stored as 500 units with 2 decimals. The skipped element before it has
    // 0 units but the same scale.
    c->SetInt(5, 1);
    auto* typed = dynamic_cast<clsFieldCollection<clsCurrency>*>(c.get());
    ASSERT_EQ(typed->Elements().Count, 2);
    EXPECT_EQ(typed->Elements().Items[0]->Units, 0);
    EXPECT_EQ(typed->Elements().Items[0]->Decimals, 2);
    EXPECT_EQ(typed->Elements().Items[1]->Units, 500);
    EXPECT_EQ(typed->Elements().Items[1]->Decimals, 2);

    Field d = Make('d');
    d->SetInt(0, 1);
    EXPECT_TRUE(d->AsDateTime(0).IsNull());
    EXPECT_EQ(Elements(*d), "|");
}

TEST(ArrayFields, GrowthIsCapped) {
    Field a = Make('l');
    // An index n needs n + 1 elements, so MaxArrayElements is the first index past the cap, and
    // for 0x7FFFFFFF adding 1 would overflow an int. A refused set leaves the array empty but
    // still usable.
    a->SetInt(1, MaxArrayElements);
    a->SetInt(1, 0x7FFFFFFF);
    a->SetText(clsString("1"), 0x40000000);
    EXPECT_EQ(a->Count(), 0);
    a->SetInt(1, 2);
    EXPECT_EQ(a->Count(), 3);
}

TEST(ArrayFields, InvalidIndexReadsEmpty) {
    // With two elements, 2 is the first index past the end. Getters answer with the empty value of
    // their result type, but NewVariant gives null, so its callers have to test the pointer.
    Field t = Filled('t', {"a", "b"});
    EXPECT_EQ(S(t->AsText(5)), "");
    EXPECT_EQ(t->AsInt(5), 0);
    EXPECT_EQ(t->AsChar(-1), '\0');
    EXPECT_FALSE(t->AsBool(2));
    EXPECT_EQ(t->AsUInt64(2), 0u);
    EXPECT_EQ(t->AsDouble(2), 0.0);
    EXPECT_EQ(t->AsCurrency(2).Units, 0);
    EXPECT_EQ(t->AsCurrency(2).Decimals, 2);
    EXPECT_TRUE(t->AsDateTime(2).IsNull());
    EXPECT_EQ(dynamic_cast<clsFieldCollection<clsString>*>(t.get())->AsInt64(9), 0);
    EXPECT_EQ(t->NewVariant(2), nullptr);
    EXPECT_EQ(t->NewVariant(-1), nullptr);
}

TEST(ArrayFields, ElementsConvertAsSingleFields) {
    struct Case {
        char letter;
        const char* set;
        const char* text;
        int asInt;
        bool asBool;
        double asDouble;
    };
    // 70000 wraps in a 16-bit short to 70000 - 65536 = 4464. "-1" wraps in the unsigned type to
    // its largest value, which AsInt then limits to 2147483647. 12.345 is rounded to a currency's
    // two decimals. A date-time read as a number gives 17, the leading digits of its text.
    const Case cases[] = {
        {'f', "2.5", "2.5", 2, true, 2.5},
        {'i', "70000", "4464", 4464, true, 4464.0},
        {'h', "N", "N", 0, false, 0.0},
        {'b', "yes", "1", 1, true, 1.0},
        {'b', "no", "0", 0, false, 0.0},
        {'u', "-1", "18446744073709551615", 2147483647, true, 18446744073709551615.0},
        {'s', "0.1", "0.1000000015", 0, false, 0.1000000015},
        {'c', "12.345", "12.35", 12, true, 12.35},
        {'l', "-7", "-7", -7, true, -7.0},
        {'t', "x", "x", 0, true, 0.0},
        {'d', "17/12/2026 10:30", "17/12/2026 10:30:00", 17, true, 17.0},
    };
    for (const Case& c : cases) {
        Field f = Make(c.letter);
        f->SetText(clsString(c.set), 1);
        EXPECT_EQ(f->Count(), 2) << c.letter;
        EXPECT_EQ(S(f->AsText(1)), c.text) << c.letter;
        EXPECT_EQ(f->AsInt(1), c.asInt) << c.letter;
        EXPECT_EQ(f->AsBool(1), c.asBool) << c.letter;
        // For the float this holds only if AsDouble goes by way of the text: the float nearest 0.1
        // is about 0.10000000149, and the printed 0.1000000015 is much further from it than
        // EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(f->AsDouble(1), c.asDouble) << c.letter;
    }
}

TEST(ArrayFields, BoolArray) {
    Field b = Make('b');
    b->SetBool(false, 0);
    EXPECT_FALSE(b->AsBool(0));
    EXPECT_EQ(S(b->AsText(0)), "0");
    EXPECT_EQ(b->AsInt(0), 0);
    std::unique_ptr<clsVariant> v(b->NewVariant(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), 'B');
    EXPECT_FALSE(v->AsBool());
}

TEST(ArrayFields, Variants) {
    // Pairs an array letter with the GetType letter of its variant. 0 stands for null, the outcome
    // for char, float and short elements.
    const std::pair<char, char> cases[] = {{'t', 'M'}, {'l', 'C'}, {'b', 'B'}, {'f', 'L'}, {'u', 'E'}, {'c', 'N'}, {'d', 'O'}, {'h', 0}, {'s', 0}, {'i', 0}};
    for (const auto& [letter, type] : cases) {
        Field f = Make(letter);
        f->SetText(clsString("1"), 0);
        std::unique_ptr<clsVariant> v(f->NewVariant(0));
        if (type == 0) {
            EXPECT_EQ(v, nullptr) << letter;
        } else {
            ASSERT_NE(v, nullptr) << letter;
            EXPECT_EQ(v->GetType(), type) << letter;
        }
    }
}

TEST(ArrayFields, CurrencyIntoTextArray) {
    Field t = Make('t');
    t->SetCurrency(clsCurrency(1250, 2), 2);
    EXPECT_EQ(Elements(*t), "||12.50");
}

TEST(ArrayFields, DateTimeReadsTheElementText) {
    Field n = Make('l');
    const int day = clsDateTime(2026, 12, 17).DayNumber();
    // The int is a valid day number, yet AsDateTime does not take it as one: the expected value
    // comes from parsing its decimal digits as date text.
    n->SetInt(day, 0);
    clsDateTime parsed;
    parsed.Parse(clsString(std::to_string(day).c_str()));
    EXPECT_EQ(n->AsDateTime(0), parsed);
    Field f = Make('f');
    f->SetDouble(17.5, 0);
    clsDateTime fromText;
    fromText.Parse(clsString("17.5"));
    EXPECT_EQ(f->AsDateTime(0), fromText);
    Field d = Make('d');
    d->SetDateTime(clsDateTime(2026, 12, 17, 10, 30, 45000), 0);
    EXPECT_EQ(d->AsDateTime(0), clsDateTime(2026, 12, 17, 10, 30, 45000));
}

TEST(ArrayFields, SplittingLines) {
    struct Case {
        char letter;
        const char* before;  // elements set first, "|"-joined; "" none
        const char* line;
        const char* sep;
        const char* after;
        int count;
    };
    // The pieces overwrite the array from element 0, and elements beyond the last piece stay:
    // three pieces over 1|2|3|4|5 leave 4 and 5. One separator at the end of the line adds no
    // piece, so "a,b," gives two elements and "a,b,," three. An empty line is still one empty
    // piece, which an int array stores as 0.
    const Case cases[] = {
        {'t', "1|2|3|4|5", "a,,b", ",", "a||b|4|5", 5},
        {'t', "", "a,b,", ",", "a|b", 2},
        {'t', "", "a,b,,", ",", "a|b|", 3},
        {'t', "", ",", ",", "", 1},
        {'t', "", "", ",", "", 1},
        {'l', "", "", ",", "0", 1},
        {'l', "", "1;2;", ";", "1|2", 2},
        {'t', "", "a;b", "", "a;b", 1},        // no separator: one piece
        {'t', "", "a;b,c", ";,", "a|b,c", 2},  // only the first character splits
    };
    for (const Case& c : cases) {
        Field f = Make(c.letter);
        if (*c.before) f->SetFromLine(clsString(c.before), clsString("|"));
        f->SetFromLine(clsString(c.line), clsString(c.sep));
        EXPECT_EQ(Elements(*f), c.after) << '"' << c.line << "\" at \"" << c.sep << '"';
        // The count is checked too, because no elements and a single empty text both join to "".
        EXPECT_EQ(f->Count(), c.count) << '"' << c.line << '"';
    }
}

TEST(ArrayFields, LineFormRoundTrip) {
    Field t = Filled('t', {"a", "b", "c"});
    EXPECT_EQ(S(t->GetAsLine(clsString(","))), "a,b,c");
    Field back = Make('t');
    back->SetFromLine(t->GetAsLine(clsString(",")), clsString(","));
    EXPECT_EQ(back->Count(), 3);
    EXPECT_EQ(back->CompareSame(t.get()), 0);
    // A longer separator is written whole and split at its first character.
    EXPECT_EQ(S(t->GetAsLine(clsString(", "))), "a, b, c");
    Field split = Make('t');
    split->SetFromLine(clsString("a, b, c"), clsString(", "));
    EXPECT_EQ(Elements(*split), "a| b| c");  // split at the comma only; the blanks stay
    // An empty array does not survive the line form: it writes "", and reading "" back makes one
    // element.
    EXPECT_EQ(S(Make('t')->GetAsLine(clsString(","))), "");
    // Nothing is quoted in an array line.
    Field q = Filled('t', {"say \"x\""});
    EXPECT_EQ(S(q->GetAsLine(clsString(","))), "say \"x\"");
}

TEST(ArrayFields, CloneIsIndependent) {
    Field t = Filled('t', {"a", "b", "c"});
    Field copy(t->Clone());
    const clsField& a = *copy;
    const clsField& b = *t;
    EXPECT_EQ(typeid(a), typeid(b));
    // The source is destroyed before the copy is read, so a clone that shared its elements would
    // be left with dangling pointers.
    t.reset();
    EXPECT_EQ(Elements(*copy), "a|b|c");
    Field empty(Make('f')->Clone());
    EXPECT_EQ(empty->Count(), 0);
}

TEST(ArrayFields, Comparison) {
    struct Case {
        char letter;
        std::vector<const char*> a, b;
        int result;
    };
    // The first elements that differ decide, whatever the counts: {b} is above {a, z}. If the
    // common elements are equal, the shorter array comes first, as in the first case, where texts
    // compare without case. The unsigned "-1" has wrapped to the largest value, so it is above 1,
    // and a null date-time comes before a real one.
    const Case cases[] = {
        {'t', {"a", "b"}, {"A", "B", "c"}, -1},
        {'t', {"b"}, {"a", "z"}, 1},
        {'t', {"abc"}, {"ABC"}, 0},
        {'t', {}, {}, 0},
        {'t', {}, {"a"}, -1},
        {'l', {"1"}, {}, 1},
        {'l', {"-5", "9"}, {"3"}, -1},
        {'i', {"2", "1"}, {"2", "0"}, 1},
        {'b', {"0"}, {"1"}, -1},
        {'u', {"-1"}, {"1"}, 1},
        {'d', {""}, {"1/1/2000"}, -1},
        {'f', {"1.5"}, {"1.25"}, 1},
    };
    for (const Case& c : cases) {
        Field a = Make(c.letter);
        Field b = Make(c.letter);
        for (size_t k = 0; k < c.a.size(); ++k) a->SetText(clsString(c.a[k]), int(k));
        for (size_t k = 0; k < c.b.size(); ++k) b->SetText(clsString(c.b[k]), int(k));
        EXPECT_EQ(a->CompareSame(b.get()), c.result) << c.letter << " " << Elements(*a) << " vs " << Elements(*b);
        EXPECT_EQ(a->Compare(b.get()), c.result) << c.letter;
    }
    Field h1 = Make('h');
    Field h2 = Make('h');
    // Chars compare as signed values: 200 is stored as -56, which is below 65.
    h1->SetInt(200, 0);
    h2->SetInt(65, 0);
    EXPECT_EQ(h1->CompareSame(h2.get()), -1);

    // One element 15 units with 1 decimal against one of 150 units with 2.
    Field c1 = Make('c');
    Field c2 = Make('c');
    // One count byte, 8 bytes of units with the lowest first, 4 of decimals and 4 of padding make
    // 17. SetRaw keeps the scale of 1, where SetInt would give 2 decimals.
    const std::string raw15 = B({1, 15, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(c1->SetRaw(0, raw15.data(), raw15.data() + raw15.size()), 17);
    const std::string raw150 = B({1, 150, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(c2->SetRaw(0, raw150.data(), raw150.data() + raw150.size()), 17);
    EXPECT_EQ(S(c1->AsText(0)), "1.5");
    EXPECT_EQ(c1->CompareSame(c2.get()), 0);
}

TEST(ArrayFields, CompareAcrossClasses) {
    Field ints = Filled('l', {"1"});
    Field shorts = Filled('i', {"1"});
    Field single = Make('L');
    // Both arrays hold a single 1, yet the result is 1 because their classes differ. It says that
    // the fields do not match, not which value is larger.
    EXPECT_EQ(ints->Compare(shorts.get()), 1);
    EXPECT_EQ(ints->Compare(single.get()), 1);
    EXPECT_EQ(ints->Compare(nullptr), 1);
    EXPECT_EQ(ints->CompareSame(nullptr), 1);
}

TEST(ArrayFields, NaNElements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Field a = Make('f');
    Field b = Make('f');
    a->SetDouble(nan, 0);
    a->SetDouble(1.0, 1);
    b->SetDouble(5.0, 0);
    b->SetDouble(2.0, 1);
    // The list order treats the NaN as equal and goes on to the next element.
    EXPECT_EQ(a->CompareSame(b.get()), -1);
    EXPECT_EQ(b->CompareSame(a.get()), 1);
    // The sort order puts the NaN first.
    b->SetDouble(-1.0, 1);
    EXPECT_EQ(a->CompareSame(b.get()), 1);
    // The arrays are now {NaN, 1.0} and {5.0, -1.0}. CompareSame passes over the NaN and finds 1.0
    // above -1.0, while SortCompare decides at the NaN. A sort needs the latter: a NaN that ties
    // with both 1.0 and 5.0, which differ, gives no consistent order.
    EXPECT_EQ(a->SortCompare(b.get()), -1);
    EXPECT_EQ(b->SortCompare(a.get()), 1);
}

class ArrayForms : public testing::FieldFileTest {};

TEST_F(ArrayForms, PlainBytes) {
    EXPECT_EQ(Hex(Written([&](clsFile& f) { Make('l')->WriteBinary(0, f); })), "00");
    Field ints = Filled('l', {"1", "2", "3"});
    EXPECT_EQ(Hex(Written([&](clsFile& f) { ints->WriteBinary(0, f); })),
              Hex(B({3, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})));
    Field big = Make('b');
    big->SetBool(true, 299);
    // The count is stored 7 bits to a byte, lowest first, with the top bit set while more follow:
    // 300 = 2 * 128 + 44 gives 0xAC, 0x02. With 300 bools of one byte each that makes 302.
    const std::string bytes = Written([&](clsFile& f) { big->WriteBinary(0, f); });
    ASSERT_EQ(bytes.size(), 302u);
    EXPECT_EQ(Hex(bytes.substr(0, 2)), "AC 02");
    EXPECT_EQ(bytes.substr(2), std::string(299, '\0') + "\x01");

    Field texts = Filled('t', {"ab", ""});
    EXPECT_EQ(Hex(Written([&](clsFile& f) { texts->WriteBinary(0, f); })), Hex(B({2, 2, 'a', 'b', 0})));
    Field dates = Make('d');
    // Setting element 1 leaves element 0 null. In the file a null date-time is the length byte 0
    // alone, a real one the length 8 and its 8 bytes.
    dates->SetDateTime(clsDateTime(2026, 12, 17, 10, 30), 1);
    EXPECT_EQ(Hex(Written([&](clsFile& f) { dates->WriteBinary(0, f); })),
              Hex(B({2, 0, 8, 0x07, 0xEA, 0x0C, 0x11, 0x0A, 0x1E, 0, 0})));
    clsString raw;
    // The raw form puts no length before a date-time, so the null one takes 8 zero bytes: 1 + 8 +
    // 8 = 17.
    dates->AppendBinary(0, raw);
    EXPECT_EQ(Hex(Bytes(raw)), Hex(B({2, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xEA, 0x0C, 0x11, 0x0A, 0x1E, 0, 0})));
}

TEST_F(ArrayForms, AppendKeepsTheBuffer) {
    Field ints = Filled('l', {"1", "2"});
    clsString buffer = Text("hello");
    ints->AppendBinary(0, buffer);
    EXPECT_EQ(Hex(Bytes(buffer)), Hex(std::string("hello") + B({2, 1, 0, 0, 0, 2, 0, 0, 0})));
}

TEST_F(ArrayForms, KeyedBytes) {
    // Elements 0 and 1 are equal, so that their equal keyed bytes show the scrambler starting anew
    // for each element.
    Field ints = Filled('l', {"7", "7", "8"});
    const std::string plain = Written([&](clsFile& f) { ints->WriteBinary(0, f); });
    const std::string keyed = Written([&](clsFile& f) { ints->WriteBinary(kKey, f); });
    ASSERT_EQ(keyed.size(), plain.size());
    EXPECT_EQ(keyed[0], '\x03');                        // the count stays plain
    EXPECT_EQ(keyed.substr(1, 4), keyed.substr(5, 4));  // each element afresh
    EXPECT_NE(keyed.substr(1, 4), plain.substr(1, 4));
    Field back = Make('l');
    clsFile in;
    OpenWith(in, keyed);
    back->ReadBinary(kKey, in);
    EXPECT_EQ(Elements(*back), "7|7|8");

    Field texts = Filled('t', {"same", "same"});
    clsString raw;
    texts->AppendBinary(kKey, raw);
    const std::string r = Bytes(raw);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], '\x02');
    EXPECT_EQ(r[1], '\x04');
    EXPECT_EQ(r.substr(1, 5), r.substr(6, 5));
    EXPECT_NE(r.substr(2, 4), "same");
}

TEST_F(ArrayForms, ReadingAppends) {
    Field a = Filled('l', {"1", "2"});
    clsFile in;
    OpenWith(in, B({3, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}));
    // ReadBinary adds the file's elements after those already there, whereas SetRaw replaces them.
    a->ReadBinary(0, in);
    EXPECT_EQ(Elements(*a), "1|2|3|4|5");
    Field e = Make('l');
    clsFile in2;
    OpenWith(in2, B({0}));
    e->ReadBinary(0, in2);
    EXPECT_EQ(e->Count(), 0);
}

TEST_F(ArrayForms, DamagedFiles) {
    struct Case {
        char letter;
        std::string bytes;
        const char* elements;
        int count;
    };
    // Reading stops at the first element the file cannot fill, which stays at the end with its
    // default value. So a count of 0x7FFFFFFF with one int behind it makes only two elements. A
    // count that is cut short, negative or longer than five groups adds nothing.
    const Case cases[] = {
        {'l', B({2, 9, 0, 0, 0}), "9|0", 2},                             // ends after one element
        {'l', B({2, 9, 0, 0, 0, 1, 2}), "9|0", 2},                       // ends inside the second
        {'l', B({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 0, 0, 0}), "1|0", 2},  // count 0x7FFFFFFF
        {'t', B({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 'a'}), "a|", 2},
        {'t', B({3, 1, 'a', 5, 'b'}), "a|", 2},  // a text cut short
        {'d', B({0xFF, 0xFF, 0x03}), "", 1},
        {'l', B({0x80}), "", 0},  // ends inside the count
        {'l', B({}), "", 0},
        {'l', B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), "", 0},                    // negative count
        {'l', B({0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 0, 0, 0}), "", 0},  // six groups
    };
    for (const Case& c : cases) {
        Field f = Make(c.letter);
        clsFile in;
        OpenWith(in, c.bytes);
        f->ReadBinary(0, in);
        EXPECT_EQ(Elements(*f), c.elements) << Hex(c.bytes);
        EXPECT_EQ(f->Count(), c.count) << Hex(c.bytes);
    }
    clsFile closed;
    Field f = Filled('l', {"1"});
    f->ReadBinary(0, closed);
    f->WriteBinary(0, closed);
    EXPECT_EQ(Elements(*f), "1");
}

TEST_F(ArrayForms, OverlongTextElementThrowsAndKeepsEarlierElements) {
    Field t = Make('t');
    clsFile in;
    // The second length is 1 + 5 * 2097152 = 10485761, one more than 10 MiB. The exception leaves
    // no empty element behind: the result is "a", not the "a|" that a text cut short gives.
    OpenWith(in, B({2, 1, 'a', 0x81, 0x80, 0x80, 0x05}));
    EXPECT_THROW(t->ReadBinary(0, in), const char*);
    EXPECT_EQ(Elements(*t), "a");
}

TEST_F(ArrayForms, RawFormMirrorsTheBinaryForm) {
    const char letters[] = "ltdfubchis";
    for (int k = 0; letters[k]; ++k) {
        Field f = Make(letters[k]);
        // The same texts go to every type, each taking what it can, and the jump to index 2 puts a
        // default element between them.
        f->SetText(clsString("17/12/2026"), 0);
        f->SetText(clsString("1"), 2);
        clsString raw;
        f->AppendBinary(0, raw);
        Field back = Make(letters[k]);
        back->SetText(clsString("9"), 5);  // replaced, not appended to
        const char* p = raw.GetText();
        EXPECT_EQ(back->SetRaw(0, p, p + raw.Length()), raw.Length()) << letters[k];
        EXPECT_EQ(back->Count(), 3) << letters[k];
        EXPECT_EQ(back->CompareSame(f.get()), 0) << letters[k];
        // Every shorter buffer fails and changes nothing.
        for (int n = 0; n < raw.Length(); ++n) {
            // Each length gets a fresh field, so that one failure cannot affect the next check.
            Field cut = Filled(letters[k], {"1"});
            ASSERT_EQ(cut->SetRaw(0, p, p + n), -1) << letters[k] << " " << n;
            EXPECT_EQ(cut->Count(), 1) << letters[k];
        }
    }
    // An empty array is the single count byte.
    Field empty = Make('l');
    clsString raw;
    empty->AppendBinary(0, raw);
    EXPECT_EQ(Hex(Bytes(raw)), "00");
    Field back = Filled('l', {"4"});
    // The result is the number of bytes used, not of elements, so emptying the array still returns
    // 1.
    EXPECT_EQ(back->SetRaw(0, raw.GetText(), raw.GetText() + 1), 1);
    EXPECT_EQ(back->Count(), 0);
    // A count larger than the buffer fails at once.
    const std::string huge = B({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 2, 3});
    EXPECT_EQ(back->SetRaw(0, huge.data(), huge.data() + huge.size()), -1);
}

TEST_F(ArrayForms, RowOfArraysReadsBackAligned) {
    Field a = Filled('l', {"1", "2"});
    Field b = Filled('t', {"x"});
    Field c = Make('L');
    c->SetInt(42, 0);
    clsString record;
    a->AppendBinary(0, record);
    b->AppendBinary(0, record);
    c->AppendBinary(0, record);
    const char* p = record.GetText();
    const char* end = p + record.Length();
    Field a2 = Make('l'), b2 = Make('t'), c2 = Make('L');
    // The record holds no marks between fields, so they must be read in the order they were
    // appended, each starting where the last one ended.
    for (clsField* f : {a2.get(), b2.get(), c2.get()}) {
        const int n = f->SetRaw(0, p, end);
        // A failure returns -1, which would move p backwards, so the walk has to stop here.
        ASSERT_GT(n, 0);
        p += n;
    }
    EXPECT_EQ(p, end);
    EXPECT_EQ(Elements(*a2), "1|2");
    EXPECT_EQ(Elements(*b2), "x");
    EXPECT_EQ(c2->AsInt(0), 42);
}

}  // namespace
}  // namespace orvalle
