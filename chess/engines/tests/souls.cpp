/*
 * Checks the text forms and the random variation of a set of sixteen numbers kept under a name. A
 * line of the form name=numbers is parsed into name and values, and the values are written back as
 * tab-ended text, which is also how a crossing partner is handed over. Exact tables cover parsing,
 * lookup and text, while the crossing tests count outcomes over thousands of values and compare
 * their shares with a tolerance. The random tests draw from one generator whose state runs on from
 * test to test, so their exact numbers depend on which tests ran before.
 */
#include <gtest/gtest.h>

#include "chess/engines/souls.h"

using namespace trvChess;

namespace {
// Places not listed stay 0; the copy is unchecked, so a list longer than the array would write
// past its end.
SoulValues Values(std::initializer_list<std::int32_t> v) {
    SoulValues out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

// Deterministic generator for the statistics of CrossSouls.
std::uint64_t g_s0 = 0x12345678, g_s1 = 0x9ABCDEF1;
// A xorshift128+ step; the two state words must not both be 0, or it would return 0 forever.
std::uint64_t TestRandom() {
    std::uint64_t x = g_s0;
    const std::uint64_t y = g_s1;
    g_s0 = y;
    x ^= x << 23;
    g_s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
    return g_s1 + y;
}
}  // namespace

TEST(Souls, BuiltInLinesParse) {
    struct Case {
        const char* name;
        SoulValues values;
    };
    const Case cases[] = {
        {"Simple5", Values({7, 20, 20, 5, 5, 8, 8, 10, 10, 20, 5, 1, 5, 15, 5, 10})},
        {"GEN_26_12_1", Values({7, 70, 20, 5, 5, 8, 8, 10, 10, 20, 5, 1, 5, 10, 5, 10})},
        {"GEN_26_12_2", Values({7, 70, 20, 46, 46, 8, 8, 10, 10, 20, 5, 1, 5, 64, 5, 10})},
        {"GEN_26_12_3", Values({33, 80, 20, 5, 88, 8, 32, 10, 10, 20, 5, 1, 5, 10, 5, 10})},
        {"GEN_28_18_1", Values({7, 70, 20, 5, 5, 8, 8, 15, 87, 99, 5, 1, 5, 10, 5, 10})},
    };
    // Stops the test here on a different count, since the loop indexes cases by the same number.
    ASSERT_EQ(BuiltInSoulCount, 5);
    for (int i = 0; i < BuiltInSoulCount; ++i) {
        std::string name;
        SoulValues values{};
        ParseSoulLine(BuiltInSouls[i], name, values);
        EXPECT_EQ(name, cases[i].name);
        EXPECT_EQ(values, cases[i].values) << name;
    }
}

TEST(Souls, FindBuiltInIgnoresCase) {
    EXPECT_STREQ(FindBuiltInSoul("gen_26_12_3"), BuiltInSouls[3]);
    EXPECT_STREQ(FindBuiltInSoul("SIMPLE5"), BuiltInSouls[0]);
    // A mere prefix of "Simple5" finds nothing: the whole name has to match.
    EXPECT_EQ(FindBuiltInSoul("Simple"), nullptr);
    EXPECT_EQ(FindBuiltInSoul(""), nullptr);
}

TEST(Souls, ParseLines) {
    struct Case {
        const char* line;
        const char* name;
        SoulValues values;
    };
    // A single space separates values, so the double space in "Gap" gives an empty value read as 0
    // and 3 lands third. A tab ends the reading after 1, and numbers past the sixteenth are
    // dropped.
    const Case cases[] = {
        {"X=1 2 3", "X", Values({1, 2, 3})},
        {"X=1\t2\t3", "X", Values({1})},
        {"Neg=-5 7 -0 12", "Neg", Values({-5, 7, 0, 12})},
        {"=4 5", "", Values({4, 5})},
        {"NoValues", "NoValues", Values({})},
        {"Gap=1  3", "Gap", Values({1, 0, 3})},
        {"Junk=a 9x -y", "Junk", Values({0, 9, 0})},
        {"Big=99999999999999 -99999999999999", "Big", Values({SoulValueLimit, -SoulValueLimit})},
        {"Long=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", "Long",
         Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
    };
    for (const Case& c : cases) {
        // Old contents make leftovers visible: the parser must overwrite the name and all values,
        // even for a line without numbers.
        std::string name = "old";
        SoulValues values;
        values.fill(99);
        ParseSoulLine(c.line, name, values);
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(values, c.values) << c.line;
    }
}

TEST(Souls, TextEndsEveryValueWithATab) {
    EXPECT_EQ(SoulValuesText(Values({7, 20, 20, 5, 5, 8, 8, 10, 10, 20, 5, 1, 5, 15, 5, 10})),
              "7\t20\t20\t5\t5\t8\t8\t10\t10\t20\t5\t1\t5\t15\t5\t10\t");
    EXPECT_EQ(SoulValuesText(Values({-3})), "-3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t");
}

TEST(Souls, RandomBelowUsesTheMagnitudeOfTheLowWord) {
    EXPECT_EQ(RandomBelow(0xFFFFFFFF00000007ull, 105), 7u);
    EXPECT_EQ(RandomBelow(0xFFFFFFFFull, 105), 1u);                 // -1
    // The magnitude 2147483648 does not fit a signed 32-bit integer; modulo 105 it leaves 23.
    EXPECT_EQ(RandomBelow(0x80000000ull, 105), 2147483648u % 105);  // most negative
    EXPECT_EQ(RandomBelow(123, 0), 0u);
}

TEST(Souls, RandomValuesStayBelowTheLimit) {
    SoulValues values{};
    for (int round = 0; round < 200; ++round) {
        RandomSoulValues(values, TestRandom);
        for (std::int32_t v : values) {
            EXPECT_GE(v, 0);
            EXPECT_LT(v, SoulParameterLimit);
        }
    }
}

TEST(Souls, CrossWithoutPartnerZeroesAboutSixtyPercentAndHalvesEight) {
    const int rounds = 4000;
    int zeroed = 0, halved = 0, kept = 0, total = 0;
    for (int round = 0; round < rounds; ++round) {
        SoulValues values;
        values.fill(100);
        CrossSoulValues(values, "", TestRandom);
        for (std::int32_t v : values) {
            ++total;
            if (v == 0)
                ++zeroed;
            else if (v == 50)
                ++halved;
            else if (v == 100)
                ++kept;
        }
    }
    // An empty partner acts like one of zeros: taking its value gives 0, the mean gives (100 + 0)
    // / 2 = 50. The expected shares add up to 0.98, so a few values may match no counter.
    EXPECT_NEAR(zeroed / double(total), 0.60, 0.02);
    EXPECT_NEAR(halved / double(total), 0.08, 0.01);
    EXPECT_NEAR(kept / double(total), 0.30, 0.02);
}

TEST(Souls, CrossWithPartnerTakesMeansAndValues) {
    // The partner differs from the start value 30, so a taken value (10) and a mean ((30 + 10) / 2
    // = 20) can be told apart.
    const std::string partner = SoulValuesText(Values({10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                                       10, 10, 10, 10, 10, 10}));
    int taken = 0, mean = 0, total = 0;
    for (int round = 0; round < 2000; ++round) {
        SoulValues values;
        values.fill(30);
        CrossSoulValues(values, partner, TestRandom);
        for (std::int32_t v : values) {
            ++total;
            if (v == 10) ++taken;
            if (v == 20) ++mean;
        }
    }
    EXPECT_NEAR(taken / double(total), 0.60, 0.02);
    EXPECT_NEAR(mean / double(total), 0.08, 0.01);
}
