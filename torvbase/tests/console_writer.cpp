/*
 * Checks that clsTSafeOutput puts whole lines into a file, from several threads, directly or
 * buffered, and that it shapes notes to suit the chat protocol in use. A test opens a temporary
 * capture file, hands it to a writer and compares the file's text afterwards. In direct mode the
 * text can be read while the writer lives; in buffered mode only after Flush or the writer's
 * destruction. Write passes text on as given, while Note first applies a form, either passed in or
 * set on the writer.
 */
#include "torvbase/clstsafeoutput.h"
#include "torvbase/globals.h"
#include "torvbase/tests/captured_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace torvbase;

namespace {

using Capture = torvbase::testing::TempFileText;

// Splits at line ends and leaves them out. Text after the last line end is not returned but fails
// the check at the end, so a cut-off last line does not go unnoticed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    EXPECT_EQ(start, text.size()) << "output must end with a complete line";
    return lines;
}

}  // namespace

TEST(ConsoleWriter, LinesOfEightThreadsNeverInterleave) {
    Capture cap;
    ASSERT_NE(cap.file, nullptr);
    std::set<std::string> expected;
    {
        clsTSafeOutput out(cap.file);
        constexpr int threads = 8, lines = 300;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            // Long lines of one letter per thread make a split easy to see.
            const std::string body(150 + t * 17, static_cast<char>('a' + t));
            // The letter tells the threads apart and the number the lines of one thread, so the
            // 2400 texts are all different and a set can hold them.
            for (int i = 0; i < lines; ++i) expected.insert(body + std::to_string(i));
            // The text is captured by value because it belongs to one pass of the loop, while the
            // thread may run on after that pass.
            writers.emplace_back([&out, body] {
                for (int i = 0; i < lines; ++i) out.Write(clsString((body + std::to_string(i)).c_str()), true);
            });
        }
        // Threads must be joined before the block ends, since they use the writer by reference and
        // it is destroyed there.
        for (auto& w : writers) w.join();
    }
    const std::vector<std::string> got = Lines(cap.Text());
    ASSERT_EQ(got.size(), expected.size());
    for (const std::string& line : got) ASSERT_EQ(expected.count(line), 1u) << "torn line: " << line;
    // With the equal sizes and the lookup above, the absence of duplicates proves that each
    // expected line came out exactly once.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
}

TEST(ConsoleWriter, DirectModeWritesEachLineAtOnce) {
    Capture cap;
    clsTSafeOutput out(cap.file);
    out.Write("uciok", true);
    EXPECT_EQ(cap.Text(), "uciok\n");
    out.Write("", true);
    // Write returns the writer, so a line can be built from parts; the line end comes only with
    // the last one.
    out.Write("info ", false).Write("string x", true);
    EXPECT_EQ(cap.Text(), "uciok\n\ninfo string x\n");
}

TEST(ConsoleWriter, BufferedModeCollectsUntilFlush) {
    Capture cap;
    clsTSafeOutput out(cap.file, false);
    out.Write("a", false);
    out.Write("b", true);
    out.Write("c", false);
    EXPECT_EQ(cap.Text(), "");
    out.Flush();
    // Flush ends a line that is still open: "c" was written without a line end and gets one here.
    EXPECT_EQ(cap.Text(), "ab\nc\n");
    out.Flush();  // nothing pending: nothing written, and the writer stays usable
    out.Write("d", true);
    out.Flush();
    EXPECT_EQ(cap.Text(), "ab\nc\nd\n");
}

TEST(ConsoleWriter, DestructionFlushesPendingLines) {
    Capture cap;
    {
        clsTSafeOutput out(cap.file, false);
        out.Write("last words", true);
    }
    EXPECT_EQ(cap.Text(), "last words\n");
}

TEST(ConsoleWriter, TextEndsAtItsFirstNul) {
    Capture cap;
    clsTSafeOutput out(cap.file);
    clsString s;
    // The explicit length carries the text past the NUL, which a plain C string argument could not
    // do. The writer then stops at the NUL but still adds the line end.
    s.Append("ab\0cd", 5);
    out.Write(s, true);
    EXPECT_EQ(cap.Text(), "ab\n");
}

TEST(ConsoleWriter, ProgramWriterIsDirect) {
    // A buffered program writer would hold lines back until a flush, and a program waiting for a
    // reply at the other end of a pipe would wait with it.
    EXPECT_TRUE(ConsoleOutput.IsDirect());
}

// Notes in each form: after "uci" an engine message without the "#", after
// "xboard" a "#" comment, else as written; a text of several lines is a
// note per line, a CR before a line end dropped.
TEST(ConsoleWriter, NotesTakeTheFormOfTheProtocol) {
    // UciInfo strips a leading "#" and one blank or tab after it, then puts "info string " in
    // front. XBoardComment adds "# " only where no "#" leads, and an empty note becomes a bare
    // "#". Both split the text, and a final line end starts no further note. AsWritten does not
    // split, so "a\n# b\n" keeps its own line end and gets another.
    struct Case {
        const char* text;
        NoteForm form;
        const char* written;
    } cases[] = {
        {"# file not found: nope.xml", NoteForm::UciInfo, "info string file not found: nope.xml\n"},
        {"# file not found: nope.xml", NoteForm::XBoardComment, "# file not found: nope.xml\n"},
        {"# file not found: nope.xml", NoteForm::AsWritten, "# file not found: nope.xml\n"},
        {"#\tG1\tW\tmove e2e4", NoteForm::UciInfo, "info string G1\tW\tmove e2e4\n"},
        {"#x", NoteForm::UciInfo, "info string x\n"},
        {"#", NoteForm::UciInfo, "info string \n"},
        {"", NoteForm::UciInfo, "info string \n"},
        {"", NoteForm::XBoardComment, "#\n"},
        {"", NoteForm::AsWritten, "\n"},
        {"{", NoteForm::UciInfo, "info string {\n"},
        {"{", NoteForm::XBoardComment, "# {\n"},
        {"info string x", NoteForm::XBoardComment, "# info string x\n"},
        {"<engines>\n<engine name=\"A\"/>\n</engines>\n", NoteForm::UciInfo,
         "info string <engines>\ninfo string <engine name=\"A\"/>\ninfo string </engines>\n"},
        {"a\r\n\r\n# b\r\n", NoteForm::UciInfo, "info string a\ninfo string \ninfo string b\n"},
        {"a\r\n# b", NoteForm::XBoardComment, "# a\n# b\n"},
        {"a\n# b\n", NoteForm::AsWritten, "a\n# b\n\n"},
    };
    for (const Case& c : cases) {
        // A new file and writer per case keep the output of earlier cases out of the comparison.
        Capture cap;
        clsTSafeOutput out(cap.file);
        out.Note(c.text, c.form);
        EXPECT_EQ(cap.Text(), c.written) << "\"" << c.text << "\" in form " << static_cast<int>(c.form);
    }
}

TEST(ConsoleWriter, NotesFollowTheWritersFormAndOtherLinesStand) {
    Capture cap;
    clsTSafeOutput out(cap.file);
    EXPECT_EQ(out.GetNoteForm(), NoteForm::AsWritten);
    out.Note("# a");
    // The form applies to notes from here on; the first note is already in the file and stays as
    // it was.
    out.SetNoteForm(NoteForm::UciInfo);
    out.Note("# b");
    out.Write("uciok");  // protocol lines are the caller's own
    out.SetNoteForm(NoteForm::XBoardComment);
    out.Note("c");
    out.Write("move e2e4");
    EXPECT_EQ(cap.Text(), "# a\ninfo string b\nuciok\n# c\nmove e2e4\n");
}
