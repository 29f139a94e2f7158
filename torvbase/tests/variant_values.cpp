// Comparison, byte serialisation and SQL literals of the variant family.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "torvbase/clsvariant.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

// Goes by Length, so zero bytes inside the data are kept. The cast through unsigned char makes
// byte 0xFF come out as 255 where plain char is signed, instead of -1.
std::vector<int> Bytes(const clsString& s) {
    std::vector<int> out;
    for (int i = 0; i < s.Length(); ++i) out.push_back(static_cast<unsigned char>(s.GetText()[i]));
    return out;
}

// Serialises into an empty buffer from position 0. Serialize moves pos past what it wrote, so pos
// must then equal the buffer's length.
std::vector<int> Serialized(const clsVariant& v) {
    clsString buffer;
    int pos = 0;
    EXPECT_TRUE(v.Serialize(buffer, pos));
    EXPECT_EQ(pos, buffer.Length());
    return Bytes(buffer);
}

// The inverse of Bytes. Assign gets the length explicitly, so a zero byte in the list does not end
// the data early.
clsString Buffer(const std::vector<int>& bytes) {
    clsString s;
    std::string raw;
    for (int b : bytes) raw.push_back(static_cast<char>(b));
    s.Assign(static_cast<int>(raw.size()), raw.data(), 0);
    return s;
}

}  // namespace

TEST(Variant, TagsAndDefaults) {
    const std::unique_ptr<clsVariant> all[] = {
        std::make_unique<clsVariantBool>(), std::make_unique<clsVariantInt>(),
        std::make_unique<clsVariantInt64>(), std::make_unique<clsVariantUInt64>(),
        std::make_unique<clsVariantDouble>(), std::make_unique<clsVariantString>(),
        std::make_unique<clsVariantCurrency>(), std::make_unique<clsVariantDateTime>()};
    // The order must match the array above, since tags[i] is the expected tag of all[i].
    const char tags[] = "BCDELMNO";
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(all[i]->GetType(), tags[i]);
        EXPECT_FALSE(all[i]->AsBool()) << tags[i];
        EXPECT_EQ(all[i]->AsInt64(), 0) << tags[i];
    }
    EXPECT_EQ(clsVariantCurrency().Value.Decimals, 2);
}

// Pins the stored layout byte by byte: one tag byte, then the payload. A change that breaks these
// lines also makes data written earlier unreadable.
TEST(Variant, SerialisedBytes) {
    clsVariantInt i258(258);
    // 258 is 0x00000102 and is stored low byte first, giving 2, 1, 0, 0 after the tag 67 ('C').
    EXPECT_EQ(Serialized(i258), (std::vector<int>{67, 2, 1, 0, 0}));
    EXPECT_EQ(Serialized(clsVariantInt(-1)), (std::vector<int>{67, 255, 255, 255, 255}));
    // Text has a length of variable width: the tag, a count of length bytes, the length itself,
    // then the characters. Empty text has a count of 0 and nothing after it.
    EXPECT_EQ(Serialized(clsVariantString("abc")), (std::vector<int>{77, 1, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(Serialized(clsVariantString()), (std::vector<int>{77, 0}));
    EXPECT_EQ(Serialized(clsVariantInt64(-2)), (std::vector<int>{68, 254, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(Serialized(clsVariantUInt64(0x0102030405060708ULL)), (std::vector<int>{69, 8, 7, 6, 5, 4, 3, 2, 1}));
    // 1.0 is 0x3FF0000000000000 as an IEEE 754 double, so the low-byte-first form ends in F0 3F.
    EXPECT_EQ(Serialized(clsVariantDouble(1.0)), (std::vector<int>{76, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // Unlike the integers, the two-byte date parts are stored high byte first: 2021 is 0x07E5, and
    // 7250 milliseconds (7.25 seconds) is 0x1C52.
    EXPECT_EQ(Serialized(clsVariantDateTime(clsDateTime(2021, 3, 2, 8, 5, 7250))),
              (std::vector<int>{79, 0x07, 0xE5, 0x03, 0x02, 0x08, 0x05, 0x1C, 0x52}));
    // Currency keeps its decimals: units (8 bytes), then decimals (4 bytes).
    EXPECT_EQ(Serialized(clsVariantCurrency(clsCurrency(1234, 3))),
              (std::vector<int>{78, 0xD2, 0x04, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    // A bool variant carries a whole int, and serialising keeps the 5 instead of reducing it to 1.
    clsVariantBool five;
    five.Set(5);
    EXPECT_EQ(Serialized(five), (std::vector<int>{66, 5, 0, 0, 0}));

    std::string longText(300, 'x');
    const std::vector<int> bytes = Serialized(clsVariantString(longText.c_str()));
    // 300 is 0x012C and needs two length bytes, so the total is 1 tag + 1 count + 2 length + 300
    // text = 304.
    ASSERT_EQ(bytes.size(), 304u);
    EXPECT_EQ((std::vector<int>(bytes.begin(), bytes.begin() + 4)), (std::vector<int>{77, 2, 0x2C, 0x01}));
}

TEST(Variant, RoundTripOfEveryClass) {
    std::vector<std::unique_ptr<clsVariant>> values;
    values.push_back(std::make_unique<clsVariantBool>(true));
    values.push_back(std::make_unique<clsVariantInt>(-123456));
    values.push_back(std::make_unique<clsVariantInt64>(-5000000000LL));
    values.push_back(std::make_unique<clsVariantUInt64>(0xFFFFFFFFFFFFFFFFULL));
    values.push_back(std::make_unique<clsVariantDouble>(-0.1));
    values.push_back(std::make_unique<clsVariantString>("O'Neil\twith\0bytes"));
    values.push_back(std::make_unique<clsVariantCurrency>(clsCurrency(-98765, 4)));
    values.push_back(std::make_unique<clsVariantDateTime>(clsDateTime(1999, 12, 31, 23, 59, 59999)));

    clsString buffer;
    int pos = 0;
    // All values go into one buffer with no separator. Each Serialize continues at the position
    // where the one before it stopped.
    for (const auto& v : values) ASSERT_TRUE(v->Serialize(buffer, pos));
    // Back to the start for reading; the values must be read in the order in which they were
    // written.
    pos = 0;
    for (const auto& v : values) {
        std::unique_ptr<clsVariant> back(v->Clone());
        back->SetNull();
        ASSERT_TRUE(back->Deserialize(buffer, pos)) << v->GetType();
        EXPECT_EQ(back->Compare(*v), 0) << v->GetType();
        EXPECT_EQ(Str(back->AsString()), Str(v->AsString())) << v->GetType();
    }
    // Nothing may be left over: a reader that took too few or too many bytes would shift every
    // value after it.
    EXPECT_EQ(pos, buffer.Length());
}

TEST(Variant, CurrencyRoundTripKeepsTheAmount) {
    clsVariantCurrency written(clsCurrency(150, 2));
    clsString buffer;
    int pos = 0;
    written.Serialize(buffer, pos);
    // The reader starts with 4 decimals on purpose. If it kept them, the stored 150 units would
    // mean 0.015 instead of 1.5.
    clsVariantCurrency reader(clsCurrency(0, 4));
    pos = 0;
    ASSERT_TRUE(reader.Deserialize(buffer, pos));
    EXPECT_EQ(reader.Value.Units, 150);
    EXPECT_EQ(reader.Value.Decimals, 2);  // the writer's decimals, not the reader's
    EXPECT_DOUBLE_EQ(reader.AsDouble(), 1.5);
}

TEST(Variant, DeserialiseFailures) {
    // Wrong tag: false, value reset, position still past the tag byte.
    clsVariantInt i(9);
    int pos = 0;
    EXPECT_FALSE(i.Deserialize(Buffer({77, 0}), pos));
    EXPECT_EQ(i.Value, 0);
    EXPECT_EQ(pos, 1);

    // Too few bytes: false, value unchanged.
    clsVariantInt64 d(7);
    pos = 0;
    // The tag 68 ('D') matches, but only three of the eight value bytes follow, so the old 7
    // stays.
    EXPECT_FALSE(d.Deserialize(Buffer({68, 1, 2, 3}), pos));
    EXPECT_EQ(d.Value, 7);

    clsVariantDouble l(2.5);
    pos = 0;
    // 67 is the int tag, not the double's 76, so this counts as a wrong tag and resets the value.
    EXPECT_FALSE(l.Deserialize(Buffer({67}), pos));
    EXPECT_EQ(l.Value, 0.0);

    // Position outside the buffer reads as NUL.
    clsVariantInt outside(3);
    pos = 10;
    // Position 10 lies past the five bytes and -4 before them. The NUL read there does not match
    // the tag 67, so both calls fail.
    EXPECT_FALSE(outside.Deserialize(Buffer({67, 1, 0, 0, 0}), pos));
    pos = -4;
    EXPECT_FALSE(outside.Deserialize(Buffer({67, 1, 0, 0, 0}), pos));

    // Currency: units 0 on failure.
    clsVariantCurrency n(clsCurrency(500, 2));
    pos = 0;
    // A short currency clears its units, while the short 64-bit integer above kept its value.
    EXPECT_FALSE(n.Deserialize(Buffer({78, 1, 2, 3}), pos));
    EXPECT_EQ(n.Value.Units, 0);

    // Date-time: short is null and false; invalid bytes are null and true.
    clsVariantDateTime o(clsDateTime(2000, 1, 1));
    pos = 0;
    EXPECT_FALSE(o.Deserialize(Buffer({79, 7, 0xE5}), pos));
    EXPECT_TRUE(o.Value.IsNull());
    o.Value = clsDateTime(2000, 1, 1);
    pos = 0;
    // All eight payload bytes are consumed even though the date is invalid, so pos ends at 9 and a
    // following value could still be read.
    EXPECT_TRUE(o.Deserialize(Buffer({79, 7, 0xE5, 2, 30, 0, 0, 0, 0}), pos));  // 30 February
    EXPECT_TRUE(o.Value.IsNull());
    EXPECT_EQ(pos, 9);
}

TEST(Variant, StringDeserialiseEdgeCases) {
    // Only a wrong tag makes the call fail. With the right tag, a damaged length gives empty or
    // clipped text and still returns true. In the row with eight 0xFF bytes the length is far too
    // large, so the text is cut to the single 'z' that remains.
    struct Case {
        std::vector<int> bytes;
        bool ok;
        const char* text;
    } cases[] = {
        {{77, 0}, true, ""},
        {{77, 1, 3, 'a', 'b', 'c', 'd'}, true, "abc"},
        {{77, 1, 5, 'a', 'b'}, true, "ab"},              // clipped at the buffer's end
        {{77, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, ""},  // count byte above 8
        {{77, 4, 1}, true, ""},                          // count byte above what remains
        {{77, 0xFF, 1}, true, ""},                       // a "negative" count byte
        {{77, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'z'}, true, "z"},
        {{77, 1, 0}, true, ""},
        {{77}, true, ""},
        {{67, 1, 1, 'a'}, false, ""},
    };
    for (const Case& c : cases) {
        // Starting with "old" shows that the previous text is replaced in every case, including
        // the failing one.
        clsVariantString s("old");
        int pos = 0;
        EXPECT_EQ(s.Deserialize(Buffer(c.bytes), pos), c.ok);
        EXPECT_EQ(Str(s.Value), c.text);
        // The position may end one past the buffer: for a lone tag byte, the missing count byte
        // may still be stepped over.
        EXPECT_LE(pos, static_cast<int>(c.bytes.size()) + 1);
    }
}

TEST(Variant, Comparisons) {
    // Text compares without regard to case, which is why "b" equals "B" and is greater than "A".
    clsVariantString b("b"), A("A"), B("B"), empty, abc("abc"), ab("AB");
    EXPECT_GT(b.Compare(A), 0);
    EXPECT_EQ(b.Compare(B), 0);
    EXPECT_TRUE(b == B);
    EXPECT_TRUE(b > A);
    EXPECT_TRUE(A < b);
    EXPECT_LT(ab.Compare(abc), 0);  // the shorter text is the smaller
    EXPECT_LT(empty.Compare(A), 0);
    EXPECT_EQ(empty.Compare(clsVariantString("")), 0);
    EXPECT_TRUE(empty >= clsVariantString(""));

    clsVariantInt three(3);
    // 3.0 against 3.5 gives -1; turning the text into an integer first would give 3 and a false
    // match.
    EXPECT_EQ(three.Compare(clsVariantString("3.5")), -1);  // both as doubles
    EXPECT_EQ(three.Compare(clsVariantDouble(3.0)), 0);
    EXPECT_EQ(three.Compare(clsVariantDouble(-1.0)), 1);
    EXPECT_TRUE(three == clsVariantString("3"));
    // As unsigned bits -1 would be 18446744073709551615 and so greater than 10.
    EXPECT_TRUE(clsVariantUInt64(10) > clsVariantInt(-1));  // not compared as unsigned bits

    // Two integer variants compare exactly, across signed and unsigned.
    const long long two53 = 1LL << 53;
    struct Case {
        std::unique_ptr<clsVariant> a, b;
        int expected;
    };
    // These pairs would go wrong through doubles or raw bits. 2^53 + 1 rounds to 2^53 as a double,
    // LLONG_MAX rounds to 2^63, and the largest unsigned value has the same bits as -1.
    Case exact[] = {
        {std::make_unique<clsVariantInt64>(two53 + 1), std::make_unique<clsVariantInt64>(two53), 1},
        {std::make_unique<clsVariantUInt64>(two53), std::make_unique<clsVariantInt64>(two53 + 1), -1},
        {std::make_unique<clsVariantUInt64>(0xFFFFFFFFFFFFFFFFULL), std::make_unique<clsVariantUInt64>(0xFFFFFFFFFFFFFFFEULL), 1},
        {std::make_unique<clsVariantUInt64>(0xFFFFFFFFFFFFFFFFULL), std::make_unique<clsVariantInt64>(-1), 1},
        {std::make_unique<clsVariantInt64>(LLONG_MAX), std::make_unique<clsVariantUInt64>(1ULL << 63), -1},
        {std::make_unique<clsVariantInt>(-5), std::make_unique<clsVariantInt64>(-5), 0},
        {std::make_unique<clsVariantBool>(true), std::make_unique<clsVariantUInt64>(1), 0},
    };
    for (const Case& c : exact) {
        EXPECT_EQ(c.a->Compare(*c.b), c.expected) << Str(c.a->AsString()) << " " << Str(c.b->AsString());
        // Swapping the operands must flip the sign exactly, and the operators below must agree
        // with Compare.
        EXPECT_EQ(c.b->Compare(*c.a), -c.expected);
        EXPECT_EQ(*c.a == *c.b, c.expected == 0);
        EXPECT_EQ(*c.a < *c.b, c.expected < 0);
        EXPECT_EQ(*c.a > *c.b, c.expected > 0);
        EXPECT_EQ(*c.a <= *c.b, c.expected <= 0);
        EXPECT_EQ(*c.a >= *c.b, c.expected >= 0);
    }
    // Against a double they stay on doubles, where the two meet.
    EXPECT_TRUE(clsVariantInt64(two53 + 1) == clsVariantDouble(static_cast<double>(two53)));

    // Currency brings both to the larger scale before comparing exactly.
    clsVariantCurrency c1(clsCurrency(150, 2)), c2(clsCurrency(1500, 3)), c3(clsCurrency(1501, 3));
    // 150 with 2 decimals becomes 1500 with 3, equal to c2 and one unit below c3.
    EXPECT_EQ(c1.Compare(c2), 0);
    EXPECT_LT(c1.Compare(c3), 0);
    EXPECT_GT(c3.Compare(c1), 0);
    // Bringing big to 19 decimals gives 9 * 10^37, far beyond 64 bits.
    clsVariantCurrency big(clsCurrency(9000000000000000000LL, 0)), tiny(clsCurrency(1, 19));
    EXPECT_GT(big.Compare(tiny), 0);  // no overflow when scaling
    EXPECT_TRUE(c1 == clsVariantDouble(1.5));

    // The last argument is in milliseconds, so the two times differ by 1 ms.
    clsVariantDateTime early(clsDateTime(2000, 1, 1)), late(clsDateTime(2000, 1, 1, 0, 0, 1));
    EXPECT_LT(early.Compare(late), 0);
    EXPECT_TRUE(early < late);
    EXPECT_TRUE(late >= early);
    EXPECT_TRUE(early <= clsVariantDateTime(clsDateTime(2000, 1, 1)));
    // The text is compared as a date. Day and month are both 1, so this does not depend on their
    // order.
    EXPECT_TRUE(early == clsVariantString("1/1/2000"));
}

TEST(Variant, SqlLiterals) {
    struct Case {
        std::unique_ptr<clsVariant> value;
        const char* sql;
    };
    // Text and dates are quoted, with an apostrophe doubled inside text; numbers and booleans
    // stand bare. The currency 150 with 2 decimals loses its trailing zero and becomes 1.5.
    Case cases[] = {
        {std::make_unique<clsVariantString>("O'Neil"), "'O''Neil'"},
        {std::make_unique<clsVariantString>(""), "''"},
        {std::make_unique<clsVariantDateTime>(clsDateTime(2021, 3, 2, 8, 5, 7000)), "'2021-03-02 08:05:07'"},
        {std::make_unique<clsVariantBool>(true), "true"},
        {std::make_unique<clsVariantBool>(false), "false"},
        {std::make_unique<clsVariantInt>(-42), "-42"},
        {std::make_unique<clsVariantInt64>(-5000000000LL), "-5000000000"},
        {std::make_unique<clsVariantUInt64>(18446744073709551615ULL), "18446744073709551615"},
        {std::make_unique<clsVariantDouble>(2.5), "2.5"},
        {std::make_unique<clsVariantCurrency>(clsCurrency(150, 2)), "1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.value->ToSQL()), c.sql);

    clsVariantBool five;
    // Set stores 5 as it is, and any non-zero value would read as true here. Clone does not copy
    // the 5: the clone holds 1.
    five.Set(5);
    EXPECT_EQ(Str(five.ToSQL()), "true");
    EXPECT_EQ(five.Value, 5);
    std::unique_ptr<clsVariant> clone(five.Clone());
    EXPECT_EQ(static_cast<clsVariantBool*>(clone.get())->Value, 1);
}

TEST(Variant, AssignPtrAndSetNull) {
    clsVariantInt i(5);
    // A null pointer sets the value to 0 instead of leaving the 5; a variant of another class is
    // converted, so the text "12" becomes 12.
    i.AssignPtr(nullptr);
    EXPECT_EQ(i.Value, 0);
    clsVariantString s("12");
    i.AssignPtr(&s);
    EXPECT_EQ(i.Value, 12);

    clsVariantCurrency c(clsCurrency(77, 4));
    c.SetNull();
    EXPECT_EQ(c.Value.Units, 0);
    EXPECT_EQ(c.Value.Decimals, 4);  // a currency keeps its decimals
    clsVariantString t("x");
    t.SetNull();
    // A cleared string has a null text pointer, not a pointer to "", so code that uses GetText
    // directly has to allow for null.
    EXPECT_EQ(t.Value.GetText(), nullptr);
}
