// clsString paths, encodings, the MD5 digest and the keyed scrambler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvbase/clsstring.h"
#include "torvbase/tests/string_bytes.h"

using torvbase::clsString;

namespace {

using torvbase::testing::Bytes;

using torvbase::testing::Make;

}  // namespace

// JoinPath is called on the tail and takes the base as its argument, while CombinePath takes the
// base first. Both must agree on every row.
TEST(StringPaths, JoinAndCombine) {
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    };
    // Backslashes become forward slashes, trailing separators go, and exactly one slash joins the
    // parts. A leading slash does not make the tail absolute: "/abs" on "base" gives "base/abs".
    // If either part is empty, the other stands alone without an added slash.
    const std::vector<Case> cases = {
        {"sub/file.txt", "D:\\data\\", "D:/data/sub/file.txt"},
        {"\\x\\", "c:", "c:/x"},
        {"a\\", "", "a"},
        {"b.txt", "/home/u/", "/home/u/b.txt"},
        {"/abs", "base", "base/abs"},
        {"x", "/", "/x"},
        {"", "dir", "dir"},
    };
    for (const Case& c : cases) {
        clsString p(c.path);
        p.JoinPath(c.base);
        EXPECT_EQ(Bytes(p), c.expected) << c.base << " + " << c.path;
        EXPECT_EQ(Bytes(clsString::CombinePath(c.base, c.path)), c.expected);
    }
}

TEST(StringPaths, FolderAndFileName) {
    EXPECT_EQ(Bytes(clsString("D:/a/b.txt").ExtractFolder()), "D:/a");
    EXPECT_EQ(Bytes(clsString("D:\\a\\b.txt").ExtractFolder()), "D:/a");
    // Without a separator there is no folder, so the result is empty rather than a dot.
    EXPECT_EQ(Bytes(clsString("b.txt").ExtractFolder()), "");
    EXPECT_EQ(Bytes(clsString("/b.txt").ExtractFolder()), "/") << "the root stays a folder";

    const clsString path("D:\\a\\b.tar.gz");
    // The first flag keeps the extension and the second keeps the folder. Only the last dot starts
    // an extension, so "b.tar.gz" becomes "b.tar".
    EXPECT_EQ(Bytes(path.ExtractFileName(false, false)), "b.tar");
    EXPECT_EQ(Bytes(path.ExtractFileName(true, false)), "b.tar.gz");
    EXPECT_EQ(Bytes(path.ExtractFileName(true, true)), "D:/a/b.tar.gz");
    EXPECT_EQ(Bytes(path.ExtractFileName(false, true)), "D:/a/b.tar");
    EXPECT_EQ(Bytes(clsString("/etc/hosts").ExtractFileName(true, true)), "/etc/hosts");
    // Folder and name are put back together here; the root already ends in a slash, so a second
    // one must not appear.
    EXPECT_EQ(Bytes(clsString("/hosts").ExtractFileName(true, true)), "/hosts");
    // A leading dot also starts an extension, so nothing remains of ".profile" once it is removed.
    EXPECT_EQ(Bytes(clsString("dir/.profile").ExtractFileName(false, false)), "");
    // A drive colon ends the folder part even when no slash follows.
    EXPECT_EQ(Bytes(clsString("c:name.ext").ExtractFileName(true, false)), "name.ext");
    EXPECT_EQ(Bytes(clsString().ExtractFileName(true, true)), "");
}

TEST(StringPaths, SetExtensionOnTheLastComponentOnly) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The extension may come with or without its dot, and an empty one removes the dot too. A dot
    // before the last separator, of either kind, belongs to a folder: "my.dir\book" gains ".vb2"
    // instead of being cut after "my". Unlike the path functions above, this one leaves
    // backslashes as they are.
    const std::vector<Case> cases = {
        {"books\\main.vbk", "vb2", "books\\main.vb2"},
        {"soul", ".txt", "soul.txt"},
        {"my.dir\\book", "vb2", "my.dir\\book.vb2"},
        {"my.dir/book", "vb2", "my.dir/book.vb2"},
        {"a.b/c.d", "e", "a.b/c.e"},
        {"name.old", "", "name"},
        {"x.pgn", "pgn", "x.pgn"},
    };
    for (const Case& c : cases) {
        clsString p(c.path);
        p.SetExtension(c.extension);
        EXPECT_EQ(Bytes(p), c.expected) << c.path;
    }
}

TEST(StringEncodings, BomUtf8Wide) {
    clsString bom = Make("\xEF\xBB\xBFtext");
    bom.StripUtf8Bom();
    EXPECT_EQ(Bytes(bom), "text");
    // Two of the three mark bytes are not enough; a partial match must leave the text whole.
    clsString noBom("\xEF\xBBx");
    noBom.StripUtf8Bom();
    EXPECT_EQ(Bytes(noBom), "\xEF\xBBx");

    // Each input byte is taken as a Latin-1 code point, so bytes from 80 up become two: E9 splits
    // into its top two bits, giving C3, and its low six, giving A9. Text already in UTF-8 would
    // therefore be encoded twice.
    EXPECT_EQ(Bytes(Make("\xE9").ToUtf8()), "\xC3\xA9");
    EXPECT_EQ(Bytes(Make("a\xFF\x80z").ToUtf8()), "a\xC3\xBF\xC2\x80z");
    EXPECT_EQ(Bytes(clsString().ToUtf8()), "");

    clsString wide("ab");
    wide.ToWide();
    // The length counts bytes and includes the wide terminator: two characters plus one
    // terminator, at two bytes each, make 6.
    EXPECT_EQ(wide.Length(), 6);
    EXPECT_EQ(wide.Capacity(), 6);
    EXPECT_EQ(Bytes(wide), std::string("a\0b\0\0\0", 6));
    clsString empty;
    empty.ToWide();
    EXPECT_EQ(empty.GetText(), nullptr);

    // The text is turned into UTF-8 first and each resulting byte is then widened, so one
    // character becomes two wide units plus the terminator.
    const clsString wu = Make("\xE9").ToWideUtf8();
    EXPECT_EQ(Bytes(wu), std::string("\xC3\0\xA9\0\0\0", 6));
}

TEST(StringEncodings, AppendByteGrowsBySixteen) {
    clsString s;
    s.AppendByte('a');
    EXPECT_EQ(s.Capacity(), 16);
    // The thirteenth byte is added with exactly 4 bytes free, which is still enough. The next call
    // finds only 3 free and grows the buffer before the text is actually full.
    for (int i = 0; i < 12; ++i) s.AppendByte('b');
    EXPECT_EQ(s.Length(), 13);
    EXPECT_EQ(s.Capacity(), 16);
    s.AppendByte('c');
    EXPECT_EQ(s.Capacity(), 32) << "fewer than 4 bytes left: grows by exactly 16";
    EXPECT_EQ(Bytes(s), "abbbbbbbbbbbbc");
}

TEST(StringDigest, MD5) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // Digests are upper-case hex. The lengths near 64 matter most: MD5 adds one marker byte and an
    // 8-byte length, so 55 bytes fill a block exactly, 56 spill over, and 64 leave the padding in
    // a block of its own.
    const std::vector<Case> cases = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {std::string(55, 'x'), "04364420E25C512FD958A70738AA8F72"},  // padding fits one block
        {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},  // padding needs a second block
        {std::string(64, 'x'), "C1BB4F81D892B2D57947682AEB252456"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Make(c.text).MD5()), c.digest) << c.text;
}

TEST(StringScrambler, BufferRoundTrip) {
    // The sized constructor keeps the leading NUL, which proves that the length, not a terminator,
    // bounds the work.
    const std::vector<std::string> inputs = {"x", "ab", std::string("\0\xFF\x01", 3),
                                             std::string(1000, 'q'), "The quick brown fox"};
    for (const int key : {1, -1, 12345, 0x7FFFFFFF}) {
        for (const std::string& input : inputs) {
            // Scrambling works in place, so each key needs a fresh copy of the input.
            std::string buffer = input;
            torvbase::ScrambleBuffer(key, buffer.data(), static_cast<int>(buffer.size()));
            // For one or two bytes only the round trip is required; a visible change is demanded
            // from longer inputs.
            if (input.size() > 2) {
                EXPECT_NE(buffer, input) << "key " << key;
            }
            torvbase::UnscrambleBuffer(key, buffer.data(), static_cast<int>(buffer.size()));
            EXPECT_EQ(buffer, input) << "key " << key;
        }
    }
    std::string same = "unchanged";
    // Key 0 leaves the buffer as it is in both directions.
    torvbase::ScrambleBuffer(0, same.data(), static_cast<int>(same.size()));
    EXPECT_EQ(same, "unchanged");
    torvbase::UnscrambleBuffer(0, same.data(), static_cast<int>(same.size()));
    EXPECT_EQ(same, "unchanged");
    // A null buffer is ignored even with a positive size, and so is a size of zero with a real
    // buffer.
    torvbase::ScrambleBuffer(5, nullptr, 4);
    torvbase::ScrambleBuffer(5, same.data(), 0);
    EXPECT_EQ(same, "unchanged");
}

TEST(StringScrambler, ScrambleIsFixed) {
    // Stored data depends on the scrambler's exact bytes: pin them.
    std::string buffer = "Velmora";
    torvbase::ScrambleBuffer(42, buffer.data(), static_cast<int>(buffer.size()));
    clsString hex;
    // Unsigned bytes matter: a negative char would widen to a huge 64-bit value instead of two hex
    // digits.
    for (unsigned char b : buffer) {
        clsString part;
        // The width of 2 keeps leading zeros; without it the byte 09 would print as "9" and shift
        // the rest of the comparison.
        part.FromUInt64(b, false, 16, 2);
        hex += part;
    }
    EXPECT_EQ(Bytes(hex), "7C83EA8CE5094E");
    clsString text("blob contents");
    // The text form stores two hex digits per byte, so these 13 characters become 26.
    text.Scramble("key");
    EXPECT_EQ(Bytes(text), "E4A0EBCA82EED7856BF4827B3C");
}

TEST(StringScrambler, TextRoundTrip) {
    const std::vector<std::string> inputs = {"a", "ab", "abc", std::string("\0x\0", 3), std::string(777, 'z'),
                                             "line one\r\nline two"};
    for (const std::string& input : inputs) {
        clsString s = Make(input);
        s.Scramble("blob-17:archive key");
        ASSERT_EQ(s.Length(), 2 * static_cast<int>(input.size()));
        for (int i = 0; i < s.Length(); ++i) {
            const char c = s.GetText()[i];
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
        }
        // Unscramble overwrites its own string, so the copy for the wrong key has to be taken
        // first.
        clsString wrong(s);
        s.Unscramble("blob-17:archive key");
        EXPECT_EQ(Bytes(s), input);
        // A wrong key is not reported: it yields text of the right length with different bytes.
        // Callers that must detect it need their own check.
        wrong.Unscramble("another key");
        EXPECT_EQ(wrong.Length(), static_cast<int>(input.size()));
        if (input.size() > 2) {
            EXPECT_NE(Bytes(wrong), input);
        }
    }
    clsString empty;
    // A string without a buffer stays that way; no empty text is allocated.
    empty.Scramble("k");
    EXPECT_EQ(empty.GetText(), nullptr);
    clsString odd("ABC");
    odd.Unscramble("k");
    EXPECT_EQ(odd.Length(), 1) << "an odd last character is dropped";
}
