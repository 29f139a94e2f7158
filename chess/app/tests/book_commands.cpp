// Book commands through the built program: load, list, save, merge and sort
// books that the test builds from a few games.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/app/engine_kinds.h"
#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/clstsafeoutput.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace {

// A book of three short games, saved as name; returns its entry count.
size_t WriteBook(const TempFolder& folder, const std::string& name) {
    using namespace trvChess;
    clsEngineVelmora* e = NewVelmora(nullptr, &torvbase::ConsoleOutput);
    clsBook book;
    book.AddGame(e, "e2e4 e7e5 g1f3 b8c6 f1b5", 2, 0);
    book.AddGame(e, "e2e4 c7c5 g1f3 d7d6", 0, 2);
    book.AddGame(e, "d2d4 d7d5 c2c4", 0, 2);
    size_t count = static_cast<size_t>(book.GetCount());
    EXPECT_TRUE(book.SaveToFile(folder.File(name).c_str(), 0));
    DeleteEngine(e);
    return count;
}

// The lines a command writes: it is sent, then "isready", and the lines up
// to the "readyok" are taken.
std::vector<std::string> LinesOf(EngineProcess& p, const std::string& command) {
    std::vector<std::string> lines;
    EXPECT_TRUE(p.Send(command) && p.Send("isready"));
    EXPECT_TRUE(p.WaitFor([&](const std::string& l) {
        if (l == "readyok")
            return true;
        lines.push_back(l);
        return false;
    })) << command;
    return lines;
}

// In UCI mode every line is one a GUI reads: an "info string".
void ExpectInfoStrings(const std::vector<std::string>& lines, const std::string& command) {
    for (const std::string& l : lines)
        EXPECT_EQ(l.rfind("info string ", 0), 0u) << command << ": \"" << l << "\"";
}

}  // namespace

TEST(BookCommands, LoadListSaveAndBookMove) {
    TempFolder folder;
    size_t count = WriteBook(folder, "games.vbk");
    ASSERT_GT(count, 5u);
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());

    ASSERT_TRUE(p.Send("\\savebook"));
    EXPECT_TRUE(p.WaitForLine("info string savebook book [limit]"));
    EXPECT_TRUE(p.WaitForLine("info string book: filename.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string limit: save only positions played more than 'limit' times"));

    ASSERT_TRUE(p.Send("\\loadbook games.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string wait..."));
    EXPECT_TRUE(p.WaitForLine("info string book games.vbk loaded with " + std::to_string(count) + " positions"));
    ASSERT_TRUE(p.Send("\\loadbook missing.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string error loading missing.vbk"));
    ASSERT_TRUE(p.Send("\\LOADBOOK games.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string book games.vbk loaded with " + std::to_string(count) + " positions"));

    // the book moves of the start position: e2e4 and d2d4 are in it, and
    // e2e4 (the won game) is the best entry
    const std::vector<std::string> listed = LinesOf(p, "\\listbook");
    ASSERT_EQ(listed.size(), 21u);  // the 20 moves and the best entry
    ExpectInfoStrings(listed, "\\listbook");
    EXPECT_NE(listed[0].find(" ???"), std::string::npos) << listed[0];
    const std::string& best = listed.back();
    EXPECT_NE(best.find(" Pe2-e4 "), std::string::npos) << best;
    EXPECT_TRUE(best.ends_with(" <--- best entry")) << best;

    ASSERT_TRUE(p.Send("\\savebook copy.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string book copy.vbk saved"));
    ASSERT_TRUE(p.Send("isready"));
    ASSERT_TRUE(p.WaitForLine("readyok"));
    EXPECT_EQ(folder.Read("copy.vbk"), folder.Read("games.vbk"));

    ASSERT_TRUE(p.Send("xboard"));
    ASSERT_TRUE(p.Send("new"));
    ASSERT_TRUE(p.Send("bk"));
    std::string line;
    ASSERT_TRUE(p.WaitForPrefix(" best book move: ", &line));
    EXPECT_NE(line.find("e4"), std::string::npos) << line;  // the won game scores best
}

TEST(BookCommands, MergeAndConvertFolders) {
    TempFolder folder;
    size_t count = WriteBook(folder, "a.vbk");
    WriteBook(folder, "b.vbk");
    EngineProcess p({"-engine=tivor"}, folder.Path());
    ASSERT_TRUE(p.Started());

    ASSERT_TRUE(p.Send("\\mergebooks"));
    EXPECT_TRUE(p.WaitForLine("info string mergebooks books_path new_book.vbk [limit]"));
    ASSERT_TRUE(p.Send("\\mergebooks . merged.vbk"));
    EXPECT_TRUE(p.WaitForPrefix("info string merging " + std::to_string(count) + " positions from "));
    EXPECT_TRUE(p.WaitForPrefix("info string merging " + std::to_string(count) + " positions from "));
    EXPECT_TRUE(p.WaitForLine("info string total positions " + std::to_string(count)));
    EXPECT_TRUE(p.WaitForLine("info string saving " + std::to_string(count) + " positions in merged.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string done"));

    // the book folder setting is the current folder: every book there is
    // sorted into .vb2, read back into .vb3, and the two compared
    const std::vector<std::string> converted = LinesOf(p, "\\cvbooks");
    ExpectInfoStrings(converted, "\\cvbooks");
    EXPECT_EQ(std::count(converted.begin(), converted.end(), "info string ok"), 3);
    EXPECT_EQ(std::count(converted.begin(), converted.end(), "info string test"), 3);
    EXPECT_EQ(converted.size(), 12u);  // per book: its name, an empty line, "test" and "ok"
    EXPECT_TRUE(folder.Exists("merged.vb2"));
    EXPECT_TRUE(folder.Exists("merged.vb3"));
    EXPECT_EQ(folder.Read("a.vb2"), folder.Read("a.vb3"));

    // a folder without books leaves the new book alone
    TempFolder empty;
    ASSERT_TRUE(p.Send("\\mergebooks " + empty.Path() + " " + folder.File("none.vbk")));
    EXPECT_TRUE(p.WaitForLine("info string no books to merge in " + empty.Path() + ": " + folder.File("none.vbk") +
                              " left unchanged"));
    EXPECT_TRUE(p.WaitForLine("info string done"));
    EXPECT_FALSE(folder.Exists("none.vbk"));
}
