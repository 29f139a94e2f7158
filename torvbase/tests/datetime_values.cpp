/*
 * Pins down how clsDateTime packs, prints, parses and converts dates and times. A value is eight
 * bytes, high byte first: two for the year, one each for month, day, hour and minute, and two for
 * the milliseconds of the minute. The round-trip tests send a value through one conversion and
 * back and compare the two. A failed conversion leaves the null value, so some tests start from a
 * valid date to show that it gets cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "torvbase/clsdatetime.h"
#include "torvbase/clsstring.h"
#include "torvbase/tests/test_text.h"

using torvbase::clsDateTime;
using torvbase::clsString;

namespace {

using torvbase::testing::Str;

clsDateTime Parsed(const char* text) {
    clsDateTime d;
    d.Parse(clsString(text));
    return d;
}

}  // namespace

TEST(DateTime, PackedBytesAndTextForms) {
    const clsDateTime d(2021, 3, 2, 8, 5, 7250);
    // 2021 is 0x07E5; 7 seconds and 250 milliseconds are one number, 7250 or 0x1C52, so seconds
    // have no byte of their own.
    const unsigned char expected[8] = {0x07, 0xE5, 0x03, 0x02, 0x08, 0x05, 0x1C, 0x52};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Bytes[i], expected[i]) << i;
    EXPECT_EQ(Str(d.Format()), "02/03/2021 08:05:07.250");
    EXPECT_EQ(Str(d.FormatISO()), "2021-03-02 08:05:07.250");
    EXPECT_EQ(Str(d.DateText()), "02/03/2021");
    EXPECT_EQ(Str(d.TimeText()), "08:05:07.250");

    const clsString bytes = d.ToBytes();
    ASSERT_EQ(bytes.Length(), 8);
    EXPECT_EQ(std::string(bytes.GetText(), 8), std::string(reinterpret_cast<const char*>(expected), 8));
    clsDateTime back;
    // FromBytes is given no length, so the check for 8 bytes has to come first.
    EXPECT_TRUE(back.FromBytes(reinterpret_cast<const unsigned char*>(bytes.GetText())));
    EXPECT_EQ(back, d);
}

TEST(DateTime, FormatTimeRules) {
    EXPECT_EQ(Str(clsDateTime(2000, 1, 1).Format()), "01/01/2000");  // midnight: date only
    EXPECT_EQ(Str(clsDateTime(2000, 1, 1).FormatISO()), "2000-01-01 00:00:00");
    // One second past midnight brings the time back; the fraction is left out when it is zero.
    EXPECT_EQ(Str(clsDateTime(2000, 1, 1, 0, 0, 1000).Format()), "01/01/2000 00:00:01");
    const clsDateTime null;
    EXPECT_EQ(Str(null.Format()), "");
    EXPECT_EQ(Str(null.FormatISO()), "0000-00-00");
    EXPECT_EQ(null.ToBytes().Length(), 0);
}

TEST(DateTime, ByteOrderIsTimeOrder) {
    // 2000 is 0x07D0 and 2256 is 0x08D0, so the two years differ only in the high byte: a compare
    // that took the low byte first would not order them by year.
    const std::vector<clsDateTime> ordered = {
        clsDateTime(1, 1, 1), clsDateTime(1999, 12, 31, 23, 59, 59999),
        clsDateTime(2000, 1, 1), clsDateTime(2000, 1, 1, 0, 0, 1),
        clsDateTime(2000, 1, 1, 0, 1), clsDateTime(2000, 2, 1),
        clsDateTime(2256, 1, 1), clsDateTime(9999, 12, 31, 23, 59, 59999)};
    for (size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(ordered[i - 1].Compare(ordered[i]), 0) << i;
        EXPECT_LT(ordered[i - 1].ToDouble(), ordered[i].ToDouble()) << i;
    }
}

TEST(DateTime, Validity) {
    struct Case {
        int y, m, d, h, mi, ms;
        bool valid;
    } cases[] = {
        {2000, 2, 29, 0, 0, 0, true}, {2024, 2, 29, 0, 0, 0, true}, {1900, 2, 29, 0, 0, 0, false}, {2023, 2, 29, 0, 0, 0, false}, {2023, 4, 31, 0, 0, 0, false}, {2023, 12, 31, 23, 59, 59999, true}, {0, 1, 1, 0, 0, 0, false}, {10000, 1, 1, 0, 0, 0, false}, {2023, 13, 1, 0, 0, 0, false}, {2023, 1, 1, 24, 0, 0, false}, {2023, 1, 1, 0, 60, 0, false}, {2023, 1, 1, 0, 0, 60000, false}, {2023, 259, 1, 0, 0, 0, false},  // would wrap to month 3 in a byte
    };
    // 1900 is no leap year, being divisible by 100 but not by 400, while 2000 is one. An invalid
    // set of numbers is not kept in part: the whole value becomes null.
    for (const Case& c : cases) {
        const clsDateTime d(c.y, c.m, c.d, c.h, c.mi, c.ms);
        EXPECT_EQ(d.IsValid(), c.valid) << c.y << "-" << c.m << "-" << c.d;
        if (!c.valid) {
            EXPECT_TRUE(d.IsNull());
        }
    }
    EXPECT_EQ(clsDateTime(2024, 2, 10).DaysInMonth(), 29);
    EXPECT_EQ(clsDateTime(2023, 2, 10).DaysInMonth(), 28);
    // Days count from 0 at 1 January: 31 + 29 = 60 in a leap year, 31 + 28 = 59 otherwise.
    EXPECT_EQ(clsDateTime(2024, 3, 1).DayOfYear(), 60);
    EXPECT_EQ(clsDateTime(2023, 3, 1).DayOfYear(), 59);
}

TEST(DateTime, DayNumbers) {
    struct Case {
        int n, y, m, d;
    } cases[] = {
        {365, 1, 1, 1},        // year 0 has 365 days
        {730484, 2000, 1, 1},  // 1 January 2000
        {730484 + 59, 2000, 2, 29},
        {1000000, 2737, 11, 29},
    };
    // Day 0 would be 1 January of year 0. From 1 January 2000, 59 days are the 31 of January and
    // 28 of February, which lands on the 29th.
    for (const Case& c : cases) {
        clsDateTime d;
        EXPECT_TRUE(d.FromDayNumber(c.n)) << c.n;
        EXPECT_EQ(d, clsDateTime(c.y, c.m, c.d)) << c.n;
        EXPECT_EQ(d.DayNumber(), c.n);
    }
    clsDateTime d(2000, 1, 1);
    EXPECT_FALSE(d.FromDayNumber(100));  // year 0 is no valid date
    EXPECT_TRUE(d.IsNull());
    EXPECT_FALSE(d.FromDayNumber(-1));
    EXPECT_FALSE(d.FromDayNumber(1 << 30));  // beyond year 9999
}

TEST(DateTime, FindTableIndex) {
    const int table[] = {0, 10, 20, 30, 40, 50, 60};
    struct Case {
        int value, index;
    } cases[] = {{-1, -1}, {0, 0}, {5, 0}, {10, 1}, {29, 2}, {30, 3}, {59, 5}, {60, 6}, {1000, 6}};
    // The result is the last index whose entry is not above the value: 29 lies between 20 and 30
    // and gives 2. Below the first entry it is -1, past the last one it stays at 6.
    for (const Case& c : cases) EXPECT_EQ(torvbase::FindTableIndex(c.value, table, 0, 6), c.index) << c.value;
}

TEST(DateTime, DoublesRoundToTheNearestMillisecond) {
    clsDateTime d;
    d.FromDouble(730484.75);
    EXPECT_EQ(d, clsDateTime(2000, 1, 1, 18, 0, 0));
    EXPECT_DOUBLE_EQ(d.ToDouble(), 730484.75);

    // 00:01:00 as a day fraction is not exact in binary; truncation would
    // give 00:00:59.999.
    const clsDateTime minute(2000, 1, 1, 0, 1, 0);
    d.FromDouble(minute.ToDouble());
    EXPECT_EQ(Str(d.Format()), "01/01/2000 00:01:00");

    // Every millisecond of a minute survives the round trip.
    for (int ms = 0; ms < 60000; ms += 7) {
        // Near day 738000 neighbouring doubles lie about 10 microseconds apart, far less than half
        // a millisecond, so rounding finds the same millisecond again.
        const clsDateTime t(2021, 7, 15, 13, 47, ms);
        d.FromDouble(t.ToDouble());
        ASSERT_EQ(d, t) << ms;
    }
    // About 10 microseconds before midnight: the rounding has to carry into the date, not leave a
    // time of 24:00.
    d.FromDouble(730484.9999999999);  // rounds into the next day
    EXPECT_EQ(d, clsDateTime(2000, 1, 2));
    // 0.5 falls in year 0, 1e300 fits no int, and NaN fails ordinary range comparisons.
    for (double bad : {-1.0, 0.5, 1e300, std::nan("")}) {
        d.FromDouble(bad);
        EXPECT_TRUE(d.IsNull()) << bad;
    }
    EXPECT_EQ(clsDateTime().ToDouble(), 0.0);
}

TEST(DateTime, Parse) {
    struct Case {
        const char* text;
        clsDateTime expected;
    } cases[] = {
        {"2/3/21", clsDateTime(2021, 3, 2)},
        {"020321", clsDateTime(2021, 3, 2)},
        {"02032021", clsDateTime(2021, 3, 2)},
        {"02-03-1985 12.30", clsDateTime(1985, 3, 2, 12, 30)},
        {"2021-03-02T08:05:07", clsDateTime(2021, 3, 2, 8, 5, 7000)},
        {"2021-03-02 08:05:07", clsDateTime(2021, 3, 2)},  // a blank instead of T: date only
        {"2021-03-02", clsDateTime(2021, 3, 2)},
        {"2/3/85", clsDateTime(1985, 3, 2)},
        {"2/3/39", clsDateTime(2039, 3, 2)},
        {"2/3/40", clsDateTime(1940, 3, 2)},
        {"2/3/2021 8:05:07 250", clsDateTime(2021, 3, 2, 8, 5, 7250)},
        {"1000000", clsDateTime(2737, 11, 29)},  // seven digits: a day number
        {"02.03.1985", clsDateTime()},           // no "/" left: day number 2, not valid
        {"31/02/2021", clsDateTime()},
        {"", clsDateTime()},
        {"abc", clsDateTime()},
        {"2/3/21 25:00", clsDateTime()},
        {"99999999999999999999/3/2021", clsDateTime()},
        {"2/3/2021 1:2:99999999999", clsDateTime()},
    };
    // Six digits are day, month and a two-digit year, eight have the full year. Two-digit years up
    // to 39 belong to 20xx, from 40 on to 19xx. Numbers too long for an int must give null, not
    // wrap into a plausible date.
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;

    clsDateTime d(2000, 1, 1);
    d.Parse(clsString("garbage"));
    EXPECT_TRUE(d.IsNull());  // a failed parse leaves null, not the old value
}

TEST(DateTime, FormatParsesBackToTheSecond) {
    for (const clsDateTime& d : {clsDateTime(1999, 12, 31), clsDateTime(2040, 6, 30, 23, 59, 59000)})
        EXPECT_EQ(Parsed(Str(d.Format()).c_str()), d) << Str(d.Format());
    // The parser takes milliseconds only as a separate number after a blank;
    // ".250" becomes ":250" and is not read.
    EXPECT_EQ(Parsed("02/03/2021 08:05:07.250"), clsDateTime(2021, 3, 2, 8, 5, 7000));
}

TEST(DateTime, PackedValue) {
    const clsDateTime d(2021, 3, 2, 8, 5, 7250);
    // The first byte is the lowest one of the number: 0x07 and 0xE5 of the year stand at the right
    // end. Packed numbers therefore do not sort by time.
    EXPECT_EQ(d.ToPacked(), 0x521C05080203E507ULL);
    clsDateTime back;
    EXPECT_TRUE(back.FromPacked(d.ToPacked()));
    EXPECT_EQ(back, d);
    // 5 unpacks to month 0 and day 0, which is no date.
    EXPECT_FALSE(back.FromPacked(5));
    EXPECT_TRUE(back.IsNull());
}

TEST(DateTime, NowIsValidFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<clsDateTime> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] {
            // Each thread writes its own element and the vector does not grow meanwhile, so the
            // test itself shares no value between threads.
            for (int k = 0; k < 200; ++k) seen[i].Now();
        });
    for (auto& t : threads) t.join();
    for (const clsDateTime& d : seen) {
        EXPECT_TRUE(d.IsValid());
        EXPECT_GE(d.Year(), 2020);
        // Now gives whole seconds; the milliseconds of the minute are then a multiple of 1000.
        EXPECT_EQ(d.Milliseconds() % 1000, 0);
    }
}
