/*
 * Pins the byte format of book files by encoding and decoding images in memory, without touching
 * the disk. Expected images are built by hand from EmptyImage, whose fixed offsets the tests then
 * patch: the count starts at byte 10 and the records at byte 46. Later tests damage images and
 * check both the returned flag and the records still delivered.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chess/engines/bookfile.h"

using namespace trvChess;

namespace {
// The sizes add up to 6 + 4 + 4 + 32 + 6 = 52. The magic and the end mark are five letters and a
// zero byte each, which the zero fill supplies.
std::vector<std::uint8_t> EmptyImage() {
    // Magic, version 1, count 0, 32 zero bytes, end mark.
    std::vector<std::uint8_t> v(52, 0);
    std::memcpy(v.data(), "TRVBK", 5);
    v[6] = 1;
    std::memcpy(v.data() + 46, "*END*", 5);
    return v;
}
}  // namespace

TEST(BookFileCodec, EmptyBookIsExactly52Bytes) {
    const auto image = EncodeBookFile({}, 0);
    EXPECT_EQ(image.size(), 52u);
    EXPECT_EQ(image, EmptyImage());
    std::vector<BookRecord> out;
    EXPECT_TRUE(DecodeBookFile(image.data(), image.size(), 0, out));
    EXPECT_TRUE(out.empty());
}

// The low seven bits go first, and the high bit says that another byte follows. 200 is 1 * 128 +
// 72, so it gives 72 + 128 = 0xC8, then 0x01. The largest value has 31 bits: four full groups and
// three bits left, 0x07.
TEST(BookFileCodec, NumbersInSevenBitGroups) {
    struct Case {
        std::uint32_t value;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{0, {0}},
                          {127, {0x7F}},
                          {128, {0x80, 0x01}},
                          {200, {0xC8, 0x01}},
                          {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        AppendBookNumber(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(BookFileCodec, RecordLayoutAndRoundTrip) {
    const std::vector<BookRecord> records = {
        {200, 1, 0, 0x0102030405060708ull}, {0, 0, 3, 0xFFFFFFFFFFFFFFFFull}, {5, 6, 7, 42}};
    const auto image = EncodeBookFile(records, 0);
    // Count, then the first record right after the 32 reserved bytes.
    EXPECT_EQ(image[10], 3);
    // 200 takes two bytes, 1 and 0 one each, and the key follows as eight bytes with the lowest
    // first.
    const std::uint8_t first[] = {0xC8, 0x01, 0x01, 0x00, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(image.data() + 46, first, sizeof first));
    std::vector<BookRecord> out;
    ASSERT_TRUE(DecodeBookFile(image.data(), image.size(), 0, out));
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].a, records[i].a);
        EXPECT_EQ(out[i].b, records[i].b);
        EXPECT_EQ(out[i].c, records[i].c);
        EXPECT_EQ(out[i].key, records[i].key);
    }
    EXPECT_EQ(EncodeBookFile(out, 0), image);
}

// With limit 2, counters 1, 1, 1 give 3 / 2 = 1 and are dropped, while 2, 1, 1 give 4 / 2 = 2 and
// stay. The last record's counters sum to more than 32 bits can hold.
TEST(BookFileCodec, LimitDropsEntriesWithFewGames) {
    // Half the games, rounded down, must reach the limit.
    const std::vector<BookRecord> records = {{1, 1, 1, 1}, {2, 1, 1, 2}, {0, 0, 0, 3}, {4, 0, 0, 4}, {1, 0, 2, 5}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 6}};
    const auto image = EncodeBookFile(records, 2);
    std::vector<BookRecord> out;
    ASSERT_TRUE(DecodeBookFile(image.data(), image.size(), 0, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(image[10], 3);  // stored count equals the records written
    EXPECT_EQ(out[0].key, 2u);
    EXPECT_EQ(out[1].key, 4u);
    EXPECT_EQ(out[2].key, 6u);  // the sum of the counters does not overflow
    out.clear();
    const auto all = EncodeBookFile(records, 0);
    ASSERT_TRUE(DecodeBookFile(all.data(), all.size(), 3, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 6u);
    out.clear();
    // A negative limit keeps even the record whose counters are all zero.
    ASSERT_TRUE(DecodeBookFile(all.data(), all.size(), -1, out));
    EXPECT_EQ(out.size(), records.size());
}

TEST(BookFileCodec, BadHeadersAreRejected) {
    auto wrongSixth = EmptyImage();
    wrongSixth[5] = 'X';
    auto wrongVersion = EmptyImage();
    wrongVersion[6] = 2;
    auto noEnd = EmptyImage();
    noEnd.resize(noEnd.size() - 1);
    // Besides the patched headers, these are an image one byte short of its end mark, an empty one
    // and one that breaks off within the header.
    const std::vector<std::vector<std::uint8_t>> bad = {
        wrongSixth, wrongVersion, noEnd, {}, {'T', 'R', 'V', 'B', 'K', 0, 1, 0}};
    for (const auto& image : bad) {
        std::vector<BookRecord> out;
        EXPECT_FALSE(DecodeBookFile(image.data(), image.size(), 0, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(BookFileCodec, TruncatedLastRecordIsDroppedAndReported) {
    const std::vector<BookRecord> records = {{1, 2, 3, 10}, {4, 5, 6, 20}};
    const auto image = EncodeBookFile(records, 0);
    // Cut inside the second key, then inside its counters.
    for (std::size_t cut : {image.size() - 6 - 1, image.size() - 6 - 9}) {
        std::vector<BookRecord> out;
        EXPECT_FALSE(DecodeBookFile(image.data(), cut, 0, out)) << cut;
        ASSERT_EQ(out.size(), 1u) << cut;
        EXPECT_EQ(out[0].key, 10u);
    }
}

// A refused counter costs its own record but not the reader's place in the bytes, so the next
// record is still read and the result is true.
TEST(BookFileCodec, OversizedCountersAreRefusedAndReadingGoesOn) {
    auto image = EmptyImage();
    image.resize(46);
    image[10] = 2;
    // First record: a = 2^31 in five groups, then b, c, key.
    const std::uint8_t big[] = {0x80, 0x80, 0x80, 0x80, 0x08, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    image.insert(image.end(), big, big + sizeof big);
    // Second record: a number with more than five groups stops after five.
    const std::uint8_t longer[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    image.insert(image.end(), longer, longer + sizeof longer);
    const std::uint8_t end[] = {'*', 'E', 'N', 'D', '*', 0};
    image.insert(image.end(), end, end + 6);
    std::vector<BookRecord> out;
    EXPECT_TRUE(DecodeBookFile(image.data(), image.size(), 0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].a, 1);
    EXPECT_EQ(out[0].b, 0);
    EXPECT_EQ(out[0].c, 0);
    EXPECT_EQ(out[0].key, 2u);
}

// The count reads 0x7FFFFFFF, while only the six bytes of the end mark follow the header.
TEST(BookFileCodec, HugeRecordCountOnASmallFileFails) {
    auto image = EmptyImage();
    image[10] = 0xFF;
    image[11] = 0xFF;
    image[12] = 0xFF;
    image[13] = 0x7F;
    std::vector<BookRecord> out;
    EXPECT_FALSE(DecodeBookFile(image.data(), image.size(), 0, out));
}
