// The file and raw byte forms of single field values: exact bytes with key 0,
// the keyed forms, and damaged input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "field_files.h"
#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Text;
using Field = std::unique_ptr<clsField>;

// Must not be 0, which gives the plain forms that the keyed ones are compared with.
constexpr int kKey = 0x5EED1234;

Field Make(char letter) { return Field(CreateField(letter)); }

std::string S(const clsString& s) { return Bytes(s); }

// One value with its expected bytes. A null set leaves the field as created. The two forms differ
// only for date-times, where the file form has a length byte and the raw form none.
struct FormCase {
    const char* name;
    char letter;
    void (*set)(clsField&);
    std::string file;  // the file form with key 0
    std::string raw;   // the raw form
};

void Int1(clsField& f) { f.SetInt(1, 0); }
void IntMinus2(clsField& f) { f.SetInt(-2, 0); }
void Short258(clsField& f) { f.SetInt(258, 0); }
void ShortMinus1(clsField& f) { f.SetInt(-1, 0); }
void BoolTrue(clsField& f) { f.SetBool(true, 0); }
void CharA(clsField& f) { f.SetChar('A', 0); }
// 200 goes in through SetInt and is kept as the byte 0xC8, though it is above the range of a
// signed char.
void CharHigh(clsField& f) { f.SetInt(200, 0); }
void Double1(clsField& f) { f.SetDouble(1.0, 0); }
void FloatMinus2(clsField& f) { f.SetDouble(-2.0, 0); }
void UInt64Big(clsField& f) { f.SetUInt64(0x0102030405060708ULL, 0); }
void Currency1250(clsField& f) { f.SetText(clsString("12.50"), 0); }
// -1 becomes -100 units with 2 decimals, so the units start with 0x9C and the sign fills the other
// 7 bytes.
void CurrencyNegative(clsField& f) { f.SetInt(-1, 0); }
void TextAbc(clsField& f) { f.SetText(clsString("abc"), 0); }
void TextEmpty(clsField& f) { f.SetText(clsString(), 0); }
void Text300(clsField& f) { f.SetText(clsString('x', 300), 0); }
void Date(clsField& f) { f.SetDateTime(clsDateTime(2026, 12, 17, 10, 30), 0); }
void DateNull(clsField& f) { f.SetDateTime(clsDateTime(), 0); }

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The year comes high byte first, 0x07EA = 2026, unlike the numeric types; then month 12, day 17,
// hour 10 and minute 30. This string has to stay above kForms, which copies it during start-up:
// objects in one source file are constructed in the order they are defined.
const std::string kDateBytes = B({0x07, 0xEA, 0x0C, 0x11, 0x0A, 0x1E, 0x00, 0x00});

// Numbers lie lowest byte first. A currency is 8 bytes of units, 4 of decimals and 4 of zero
// padding: 12.50 is 1250 = 0x04E2 with 2 decimals. A text has its length in front, 7 bits to a
// byte, so 300 = 2 * 128 + 44 becomes 0xAC, 0x02.
const FormCase kForms[] = {
    {"int 1", 'L', Int1, B({1, 0, 0, 0}), B({1, 0, 0, 0})},
    {"int -2", 'L', IntMinus2, B({0xFE, 0xFF, 0xFF, 0xFF}), B({0xFE, 0xFF, 0xFF, 0xFF})},
    {"short 258", 'I', Short258, B({2, 1}), B({2, 1})},
    {"short -1", 'I', ShortMinus1, B({0xFF, 0xFF}), B({0xFF, 0xFF})},
    {"bool true", 'B', BoolTrue, B({1}), B({1})},
    {"bool false", 'B', nullptr, B({0}), B({0})},
    {"char A", 'H', CharA, B({0x41}), B({0x41})},
    {"char 200", 'H', CharHigh, B({0xC8}), B({0xC8})},
    {"double 1.0", 'F', Double1, B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
    {"float -2.0", 'S', FloatMinus2, B({0, 0, 0, 0xC0}), B({0, 0, 0, 0xC0})},
    {"uint64", 'U', UInt64Big, B({8, 7, 6, 5, 4, 3, 2, 1}), B({8, 7, 6, 5, 4, 3, 2, 1})},
    {"currency 12.50", 'C', Currency1250, B({0xE2, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}),
     B({0xE2, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0})},
    {"currency -1", 'C', CurrencyNegative,
     B({0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0}),
     B({0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0})},
    {"text abc", 'T', TextAbc, B({3, 'a', 'b', 'c'}), B({3, 'a', 'b', 'c'})},
    {"text empty", 'T', TextEmpty, B({0}), B({0})},
    {"text 300", 'T', Text300, B({0xAC, 0x02}) + std::string(300, 'x'), B({0xAC, 0x02}) + std::string(300, 'x')},
    {"date-time", 'D', Date, B({8}) + kDateBytes, kDateBytes},
    {"null date-time", 'D', DateNull, B({0}), std::string(8, '\0')},
};

class BinaryForms : public testing::FieldFileTest {};

TEST_F(BinaryForms, PlainBytes) {
    for (const FormCase& c : kForms) {
        Field f = Make(c.letter);
        if (c.set) c.set(*f);
        EXPECT_EQ(Hex(Written([&](clsFile& file) { f->WriteBinary(0, file); })), Hex(c.file)) << c.name;
        clsString buffer;
        f->AppendBinary(0, buffer);
        EXPECT_EQ(Hex(Bytes(buffer)), Hex(c.raw)) << c.name;

        // Both forms read back into a fresh field of the type.
        Field fromFile = Make(c.letter);
        clsFile in;
        // The reader gets the bytes of the table, not those just written, so a mistake shared by
        // writer and reader still shows.
        OpenWith(in, c.file);
        fromFile->ReadBinary(0, in);
        EXPECT_EQ(fromFile->CompareSame(f.get()), 0) << c.name;
        Field fromRaw = Make(c.letter);
        EXPECT_EQ(fromRaw->SetRaw(0, c.raw.data(), c.raw.data() + c.raw.size()), int(c.raw.size())) << c.name;
        EXPECT_EQ(fromRaw->CompareSame(f.get()), 0) << c.name;
    }
}

TEST_F(BinaryForms, KeyedBytes) {
    for (const FormCase& c : kForms) {
        Field f = Make(c.letter);
        if (c.set) c.set(*f);
        const std::string once = Written([&](clsFile& file) { f->WriteBinary(kKey, file); });
        ASSERT_EQ(once.size(), c.file.size()) << c.name;
        // Stored strings keep their count plain.
        if (c.letter == 'T' || c.letter == 'D') {
            // One length byte reaches to 127, so a text form of more than 128 bytes has two.
            const size_t head = c.file.size() > 128 ? 2 : 1;
            EXPECT_EQ(once.substr(0, head), c.file.substr(0, head)) << c.name;
            // An empty text or null date-time is its length byte alone, which leaves nothing to
            // scramble.
            if (c.file.size() > head) {
                EXPECT_NE(once.substr(head), c.file.substr(head)) << c.name;
            }
        } else {
            EXPECT_NE(once, c.file) << c.name;
        }
        // The scrambler starts afresh for every value.
        const std::string twice = Written([&](clsFile& file) {
            f->WriteBinary(kKey, file);
            f->WriteBinary(kKey, file);
        });
        EXPECT_EQ(twice, once + once) << c.name;

        Field back = Make(c.letter);
        clsFile in;
        OpenWith(in, twice);
        // The first read must use up exactly one copy, or the second would start in the wrong
        // place.
        back->ReadBinary(kKey, in);
        EXPECT_EQ(back->CompareSame(f.get()), 0) << c.name;
        back->ReadBinary(kKey, in);
        EXPECT_EQ(back->CompareSame(f.get()), 0) << c.name << " (second copy)";

        clsString raw;
        f->AppendBinary(kKey, raw);
        EXPECT_EQ(raw.Length(), int(c.raw.size())) << c.name;
        clsString again;
        f->AppendBinary(kKey, again);
        f->AppendBinary(kKey, again);
        // The raw form starts the scrambler anew for each value too, so appended fields can be
        // read one by one.
        EXPECT_EQ(Bytes(again), Bytes(raw) + Bytes(raw)) << c.name;
    }
}

TEST_F(BinaryForms, ReadingWithoutTheKeyGivesScrambledValues) {
    Field f = Make('L');
    f->SetInt(123456, 0);
    Field wrong = Make('L');
    clsFile in;
    OpenWith(in, Written([&](clsFile& file) { f->WriteBinary(kKey, file); }));
    // A wrong key is not noticed: the read raises no error and just gives another value.
    wrong->ReadBinary(0, in);
    EXPECT_NE(wrong->AsInt(0), 123456);

    Field t = Make('T');
    t->SetText(clsString("secret"), 0);
    Field wrongText = Make('T');
    clsFile in2;
    OpenWith(in2, Written([&](clsFile& file) { t->WriteBinary(kKey, file); }));
    wrongText->ReadBinary(0, in2);
    // The length is stored plain, so six characters come back even without the key.
    EXPECT_EQ(wrongText->AsText(0).Length(), 6);
    EXPECT_NE(S(wrongText->AsText(0)), "secret");
}

TEST_F(BinaryForms, AppendKeepsWhatTheBufferHeld) {
    Field f = Make('L');
    f->SetInt(7, 0);
    clsString buffer = Text("12345");
    f->AppendBinary(0, buffer);
    EXPECT_EQ(Hex(Bytes(buffer)), Hex(std::string("12345") + B({7, 0, 0, 0})));
}

TEST_F(BinaryForms, RawFormsTakeTheirBytesAsTheyStand) {
    // A currency keeps the scale of its raw bytes.
    Field c = Make('C');
    // Units 0x3039 = 12345 with 3 decimals, then four padding bytes that are not zero.
    const std::string currency = B({0x39, 0x30, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD});
    EXPECT_EQ(c->SetRaw(0, currency.data(), currency.data() + currency.size()), 16);
    EXPECT_EQ(S(c->AsText(0)), "12.345");
    auto* typed = dynamic_cast<clsTField<clsCurrency>*>(c.get());
    EXPECT_EQ(typed->ValuePtr()->Decimals, 3);
    // Padding is written as zeros whatever was read.
    clsString out;
    c->AppendBinary(0, out);
    EXPECT_EQ(Hex(Bytes(out)), Hex(currency.substr(0, 12) + std::string(4, '\0')));

    // A date-time takes its 8 bytes without a validity check.
    Field d = Make('D');
    // Year 2026, month 13, day 40. SetRaw takes this and AppendBinary writes it back unchanged,
    // while ReadBinary turns an invalid stored date-time into null.
    const std::string invalid = B({0x07, 0xEA, 13, 40, 0, 0, 0, 0});
    EXPECT_EQ(d->SetRaw(0, invalid.data(), invalid.data() + 8), 8);
    clsString dateOut;
    d->AppendBinary(0, dateOut);
    EXPECT_EQ(Bytes(dateOut), invalid);
    EXPECT_EQ(d->AsInt(0), 40);  // its text form still reads, as day 40 of month 13

    // The context word is not used.
    Field i = Make('L');
    const std::string five = B({5, 0, 0, 0});
    EXPECT_EQ(i->SetRaw(99, five.data(), five.data() + 4), 4);
    EXPECT_EQ(i->AsInt(0), 5);
}

TEST_F(BinaryForms, ShortRawBuffersFailCleanly) {
    struct Case {
        char letter;
        std::string bytes;
    };
    // Each fixed-size type gets one byte too few. The texts fail because the length is missing or
    // cut off, asks for more than is there, or runs past five groups.
    const Case cases[] = {
        {'L', B({1, 2, 3})}, {'I', B({1})}, {'H', ""}, {'B', ""}, {'F', std::string(7, 1)}, {'U', std::string(7, 1)}, {'S', B({1, 2, 3})}, {'C', std::string(15, 1)}, {'D', std::string(7, 1)}, {'T', ""}, {'T', B({5, 'a', 'b'})}, {'T', B({0x80})}, {'T', B({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},  // far more than the buffer
        {'T', B({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},                                                                                                                                                                                                                                          // six groups
    };
    for (const Case& c : cases) {
        Field f = Make(c.letter);
        f->SetText(clsString("1"), 0);
        // The types give "1" back as different texts, so the value to be kept is read from the
        // field first.
        const std::string before = S(f->AsText(0));
        EXPECT_EQ(f->SetRaw(0, c.bytes.data(), c.bytes.data() + c.bytes.size()), -1) << c.letter << " " << Hex(c.bytes);
        EXPECT_EQ(S(f->AsText(0)), before) << c.letter;
    }
    Field f = Make('L');
    // Two null pointers count as an empty buffer and fail like any other short one.
    EXPECT_EQ(f->SetRaw(0, nullptr, nullptr), -1);
}

TEST_F(BinaryForms, FileEndingInsideAValue) {
    // Fixed sizes keep their value.
    Field d = Make('F');
    d->SetDouble(2.5, 0);
    clsFile in;
    // Seven of the eight bytes: the partial value is dropped, not mixed into the old one.
    OpenWith(in, B({0, 0, 0, 0, 0, 0, 0xF0}));
    d->ReadBinary(0, in);
    EXPECT_EQ(d->AsDouble(0), 2.5);
    Field c = Make('C');
    c->SetInt(3, 0);
    clsFile in2;
    OpenWith(in2, std::string(10, '\1'));
    c->ReadBinary(0, in2);
    EXPECT_EQ(c->AsInt(0), 3);

    // A text cut short reads empty, as the stored-string reader gives it.
    Field t = Make('T');
    t->SetText(clsString("old"), 0);
    clsFile in3;
    // Unlike the fixed sizes, a text does not keep its old value: the length says 5, only two
    // characters follow, and the field ends up empty.
    OpenWith(in3, B({5, 'a', 'b'}));
    t->ReadBinary(0, in3);
    EXPECT_EQ(S(t->AsText(0)), "");
    // A date-time cut short is null.
    Field dt = Make('D');
    dt->SetDateTime(clsDateTime(2020, 1, 1), 0);
    clsFile in4;
    OpenWith(in4, B({8, 0x07, 0xEA}));
    dt->ReadBinary(0, in4);
    EXPECT_TRUE(dt->AsDateTime(0).IsNull());
    // A stored date-time that is no valid date is null.
    clsFile in5;
    OpenWith(in5, B({8, 0x07, 0xEA, 13, 1, 0, 0, 0, 0}));
    // The read above left the field null, so it needs a real date again, or the check below would
    // prove nothing.
    dt->SetDateTime(clsDateTime(2020, 1, 1), 0);
    dt->ReadBinary(0, in5);
    EXPECT_TRUE(dt->AsDateTime(0).IsNull());
}

TEST_F(BinaryForms, OverlongStoredTextThrowsAndKeepsTheValue) {
    Field t = Make('T');
    t->SetText(clsString("kept"), 0);
    clsFile in;
    OpenWith(in, B({0x81, 0x80, 0x80, 0x05}));  // 10,485,761
    try {
        // A const char* is thrown, which a handler for std::exception would miss. The length is
        // one more than 10 MiB, and the field is still unchanged when the exception comes, whereas
        // a text merely cut short empties it.
        t->ReadBinary(0, in);
        ADD_FAILURE() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "clsString: length overflow!");
    }
    EXPECT_EQ(S(t->AsText(0)), "kept");
}

TEST_F(BinaryForms, FileNotOpen) {
    clsFile closed;
    Field i = Make('L');
    i->SetInt(4, 0);
    // With no open file the number and the date-time keep their values, but the text further down
    // is emptied, so a caller that needs the old text must check the file first.
    i->ReadBinary(0, closed);
    EXPECT_EQ(i->AsInt(0), 4);
    i->WriteBinary(0, closed);  // writes nothing, no crash
    Field d = Make('D');
    d->SetDateTime(clsDateTime(2020, 1, 1), 0);
    d->ReadBinary(0, closed);
    EXPECT_FALSE(d->AsDateTime(0).IsNull());
    Field t = Make('T');
    t->SetText(clsString("gone"), 0);
    t->ReadBinary(0, closed);
    EXPECT_EQ(S(t->AsText(0)), "");
}

TEST_F(BinaryForms, ConsecutiveRawValues) {
    // A row walks a buffer of raw values by the sizes SetRaw returns.
    const char letters[] = "LTDCHB";
    std::vector<Field> row;
    clsString buffer;
    for (int k = 0; letters[k]; ++k) {
        row.push_back(Make(letters[k]));
        // The same text goes to each type, which keeps what it can read from it; the values read
        // back are compared with these fields, not with the text.
        row.back()->SetText(clsString("17/12/2026"), 0);
        row.back()->AppendBinary(0, buffer);
    }
    // Taken only after the last append, since appending may move the buffer's storage.
    const char* p = buffer.GetText();
    const char* end = p + buffer.Length();
    for (int k = 0; letters[k]; ++k) {
        Field f = Make(letters[k]);
        const int n = f->SetRaw(0, p, end);
        // A result of -1 would move p backwards, so the walk must stop at a failure.
        ASSERT_GT(n, 0) << letters[k];
        p += n;
        EXPECT_EQ(f->CompareSame(row[k].get()), 0) << letters[k];
    }
    EXPECT_EQ(p, end);
}

}  // namespace
}  // namespace orvalle
