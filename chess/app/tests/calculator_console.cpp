// \console through the built program: the example boards and help, results
// with their bracketed error text, the variables set after each line, leaving
// with "exit" and at the end of input, and the archive file it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "temp_folder.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace {

const std::vector<std::string> HelpLines = {
    "sample of commands",
    "compute             : (1 + 2) * 3 / 4",
    "set variables       : FSET('X',0x00[,'Y',0x01..-])",
    "display hexadecimal : FHEX(255)",
    "display binary      : FBIN(31)",
    "display 64 bit board: F64(0xffff00000000ffff)",
    "(return value string -> S)",
    "(return value 64 bit -> H)",
    "to exit the console : exit",
};

std::unique_ptr<EngineProcess> StartConsole(const TempFolder& folder) {
    auto p = std::make_unique<EngineProcess>(std::vector<std::string>{"-engine=tivor"}, folder.Path());
    EXPECT_TRUE(p->Started());
    EXPECT_TRUE(p->Send("\\console"));
    for (const std::string& help : HelpLines)
        EXPECT_TRUE(p->WaitForLine(help)) << help;
    return p;
}

// The next result line of the calculator: result, TAB, "[error text]".
std::string Result(EngineProcess& p, const std::string& formula) {
    std::string line;
    EXPECT_TRUE(p.Send(formula));
    EXPECT_TRUE(p.WaitFor([](const std::string& l) { return l.find("\t[") != std::string::npos; }, &line))
        << formula;
    return line;
}

// The lines the program writes before answer (answer not among them);
// empty when answer does not come.
std::vector<std::string> LinesUntil(EngineProcess& p, const std::string& answer) {
    std::vector<std::string> lines;
    const bool came = p.WaitFor([&](const std::string& l) {
        if (l == answer)
            return true;
        lines.push_back(l);
        return false;
    });
    EXPECT_TRUE(came) << answer;
    return came ? lines : std::vector<std::string>();
}

TEST(CalculatorConsole, ShowsBoardsAndHelpThenComputes) {
    TempFolder folder;
    auto p = StartConsole(folder);
    const auto lines = p->AllLines();
    // Eight example boards stand before the help text.
    const auto help = std::find(lines.begin(), lines.end(), HelpLines[0]);
    ASSERT_NE(help, lines.end());
    EXPECT_GE(help - lines.begin(), 8);

    const struct {
        const char* formula;
        const char* line;
    } cases[] = {
        {"1+2", "3\t[Ok]"},
        {"(1 + 2) * 3 / 4", "2.25\t[Ok]"},
        {"257", "257\t[Ok]"},
        {"H", "257\t[Ok]"},
        {"DP", "256\t[Ok]"},
        {"S", "256\t[Ok]"},
        {"255", "255\t[Ok]"},
        {"DP", "0\t[Ok]"},
        {"FHEX(255)", "00000000000000FF\t[Ok]"},
        {"1E-2*3", "0.03\t[Ok]"},
        {"2.5e-3", "0.0025\t[Ok]"},
        {"1.5E+2", "150\t[Ok]"},
        {"FCURR(1e20)",
         " \t[Error in Function: FCURR(1e20): not an amount within the currency range "
         "-92,233,720,368,547,758.08 to 92,233,720,368,547,758.07]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result(*p, c.formula), c.line) << c.formula;

    const std::string error = Result(*p, "a+bb");
    EXPECT_EQ(error.rfind(" \t[", 0), 0u) << error;
    EXPECT_NE(error.find("Unknown variable"), std::string::npos) << error;
    EXPECT_EQ(error.back(), ']');
}

// A change that worked gives no row, so its line says "Error in Function"
// and the formula, nothing more; one that failed says why after a colon,
// and changes nothing.
TEST(CalculatorConsole, AFailedChangeSaysWhyAndOneThatWorkedDoesNot) {
    TempFolder folder;
    auto p = StartConsole(folder);
    const struct {
        const char* formula;
        const char* reason;  // empty: the statement worked
    } cases[] = {
        {"FGET(\"insert into ZSYSVARS(Name,Value)values('colour','blue')\")", ""},
        {"FGET(\"update ZSYSVARS set Value='red' where Name='colour'\")", ""},
        {"FGET(\"update ZSYSVARS set Value='red' where Name='nothing'\")", ""},
        {"FGET(\"insert into ZSYSVAR(Name,Value)values('size','10')\")", "no table ZSYSVAR"},
        {"FGET(\"update ZSYSVAR set Value='x'\")", "no table ZSYSVAR"},
        {"FGET(\"delete from ZSYSVAR where Name='colour'\")", "no table ZSYSVAR"},
        {"FGET(\"update ZSYSVARS set Value='x' where Nmae='colour'\")", "no column Nmae"},
        {"FGET(\"insert into ZSYSVARS(Nmae,Value)values('x','y')\")", "no column Nmae"},
        {"FGET(\"update ZSYSVARS set Nmae='x' where Name='colour'\")", "no column Nmae"},
        {"FGET(\"update ZSYSVARS set Value='x',Nmae='x' where Name='colour'\")", "no column Nmae"},
        {"FGET(\"delete from ZSYSVARS where Nmae='colour'\")", "no column Nmae"},
        {"FGET(\"select Nmae from ZSYSVARS\")", "no column Nmae"},
        {"FLIST(\"ZSYSVARS\", \"Value\", \"Nmae='colour'\", \";\")", "no column Nmae"},
        {"FGET(\"delete from ZSYSVARS where Name=\")", "cannot read the where clause Name="},
        {"FGET(\"update ZSYSVARS set Value=1/0 where Name='colour'\")", "cannot compute Value=1/0"},
        {"FGET(\"insert into ZSYSVARS(DummyROWID,Name)values(-5,'x')\")", "DummyROWID may not be negative: -5"},
        {"FGET(\"insert into ZSYSVARS values('x','y')\")", "cannot read the statement"},
        {"FGET(\"delete from ZSYSVARS; delete from ZSYSOPTIONS\")", "cannot read the statement"},
        {"FGET(\"drop table ZSYSVARS\")", "cannot read the statement"},
        {"FGET(\"create table T(a)\")", "not a select, insert, update or delete"},
    };
    for (const auto& c : cases) {
        const std::string expected =
            std::string(" \t[Error in Function: ") + c.formula + (*c.reason ? std::string(": ") + c.reason : "") + "]";
        EXPECT_EQ(Result(*p, c.formula), expected) << c.formula;
    }
    // Nothing of the failed ones was written.
    EXPECT_EQ(Result(*p, "FLIST(\"ZSYSVARS\", \"Name,Value\", \"\", \";\")"), "colour;red\t[Ok]");
    // The reason belongs to the failed call: another error at the end of the
    // line says none, and a failure used up inside a formula is not shown.
    EXPECT_EQ(Result(*p, "5/0 & FGET(\"delete from ZSYSVAR\")"),
              " \t[Error in Function: 5/0 & FGET(\"delete from ZSYSVAR\")]");
    EXPECT_EQ(Result(*p, "IF(FGET(\"delete from ZSYSVAR\") = 1, 1, 2)"), "2\t[Ok]");
    EXPECT_EQ(Result(*p, "FGET(\"select Value from ZSYSVARS where Name='nothing'\")"),
              " \t[Error in Function: FGET(\"select Value from ZSYSVARS where Name='nothing'\")]");
}

TEST(CalculatorConsole, ExitReturnsToTheProtocolInAnyCase) {
    for (const char* word : {"exit", "EXIT", "Exit"}) {
        TempFolder folder;
        auto p = StartConsole(folder);
        // With a blank after it the word is a formula.
        EXPECT_NE(Result(*p, "exit ").find("\t["), std::string::npos);
        ASSERT_TRUE(p->Send(word));
        EXPECT_TRUE(p->WaitForLine("info string back to uci mode")) << word;
        ASSERT_TRUE(p->Send("isready"));
        EXPECT_TRUE(p->WaitForLine("readyok")) << word;
    }
}

// Leaving the calculator names the protocol the program is in, and says so
// as that protocol's engine message: the only line between "exit" and the
// answer to the next command.
TEST(CalculatorConsole, ExitNamesTheProtocolInUse) {
    const struct {
        const char* start;  // the word that sets the protocol
        const char* back;
        const char* ready;  // asked after "exit", and its answer
        const char* answer;
    } cases[] = {
        {"uci", "info string back to uci mode", "isready", "readyok"},
        {"xboard", "# back to xboard mode", "ping 7", "pong 7"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        EngineProcess p({"-engine=tivor"}, folder.Path());
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send(c.start));
        ASSERT_TRUE(p.Send("\\console"));
        const std::string prefix = std::string(c.start) == "uci" ? "info string " : "";
        ASSERT_TRUE(p.WaitForLine(prefix + HelpLines.back())) << c.start;
        ASSERT_TRUE(p.Send("exit"));
        ASSERT_TRUE(p.Send(c.ready));
        EXPECT_EQ(LinesUntil(p, c.answer), std::vector<std::string>{c.back}) << c.start;
    }
}

// Once a GUI has said "uci" every line of the calculator is an engine
// message: the example boards (a line each, the empty one too), the help,
// each result and leaving it. In XBoard mode the lines stand as they are.
TEST(CalculatorConsole, AfterUciEveryLineIsAnEngineMessage) {
    const struct {
        const char* start;
        const char* ready;
        const char* answer;
        const char* prefix;
    } cases[] = {
        {"uci", "isready", "readyok", "info string "},
        {"xboard", "ping 3", "pong 3", ""},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        EngineProcess p({"-engine=tivor"}, folder.Path());
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send(c.start));
        ASSERT_TRUE(p.Send(c.ready));
        ASSERT_TRUE(p.WaitForLine(c.answer)) << c.start;
        for (const char* line : {"\\console", "1+2", "F64(255)", "nosuch", "exit", c.ready}) ASSERT_TRUE(p.Send(line));
        const std::vector<std::string> said = LinesUntil(p, c.answer);
        ASSERT_FALSE(said.empty()) << c.start;
        const std::string prefix = c.prefix;
        auto has = [&](const std::string& line) { return std::find(said.begin(), said.end(), prefix + line) != said.end(); };
        for (const std::string& help : HelpLines) EXPECT_TRUE(has(help)) << c.start << ": " << help;
        EXPECT_TRUE(has("3\t[Ok]")) << c.start;
        EXPECT_TRUE(has("11111111")) << c.start << ": a board's line";
        EXPECT_TRUE(has(" \t[Unknown variable: nosuch]")) << c.start;
        if (prefix.empty()) {
            EXPECT_EQ(said.back(), "# back to xboard mode");
            continue;
        }
        EXPECT_EQ(said.back(), "info string back to uci mode");
        // 8 boards of 8 ranks and an empty line each, 9 help lines, the F64 result's.
        EXPECT_GE(said.size(), 8u * 9 + 9 + 9);
        for (const std::string& l : said) EXPECT_EQ(l.rfind("info string ", 0), 0u) << "bare: \"" << l << "\"";
    }
}

TEST(CalculatorConsole, ProtocolWordsAreFormulasThere) {
    TempFolder folder;
    auto p = StartConsole(folder);
    for (const char* word : {"quit", "QUIT", "isready", "stop"}) {
        const std::string line = Result(*p, word);
        EXPECT_NE(line.find("Unknown variable"), std::string::npos) << word << ": " << line;
    }
    EXPECT_EQ(Result(*p, "2*3"), "6\t[Ok]") << "the console goes on after quit";
    EXPECT_FALSE(p->HasExited());
    for (const std::string& l : p->AllLines())
        EXPECT_NE(l, "readyok");
}

TEST(CalculatorConsole, ALineWithANulByteIsRefusedByName) {
    TempFolder folder;
    auto p = StartConsole(folder);
    ASSERT_TRUE(p->Send(std::string("'x\0y'", 5)));
    EXPECT_TRUE(p->WaitForLine("info string error: input line with a NUL byte refused"));
    EXPECT_EQ(Result(*p, "'x' & 'y'"), "xy\t[Ok]");
    for (const std::string& l : p->AllLines())
        EXPECT_EQ(l.find("Missing"), std::string::npos) << "the cut line was computed: " << l;
}

TEST(CalculatorConsole, ARefusedLineOfPipedInputIsNamedWhereItStood) {
    TempFolder folder;
    EngineProcess p({"-engine=tivor"}, folder.Path());
    ASSERT_TRUE(p.Started());
    // All lines at once, as a pipe delivers them before the console starts.
    ASSERT_TRUE(p.Send(std::string("\\console\n1+1\n'x\0y'\n2+2\n\xff\0\n3+3", 29)));
    p.CloseInput();
    ASSERT_TRUE(p.WaitForEnd(20000));
    std::vector<std::string> tail;
    bool help = false;
    for (const std::string& l : p.AllLines()) {
        if (l == HelpLines.back())
            help = true;
        else if (help && l != "info string end")
            tail.push_back(l);
    }
    const std::string refused = "info string error: input line with a NUL byte refused";
    EXPECT_EQ(tail, (std::vector<std::string>{"2\t[Ok]", refused, "4\t[Ok]", refused, "6\t[Ok]"}));
}

TEST(CalculatorConsole, ASearchRunningAtItsStartIsStopped) {
    TempFolder folder;
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("uci"));
    ASSERT_TRUE(p.WaitForLine("uciok"));
    ASSERT_TRUE(p.Send("go infinite"));
    ASSERT_TRUE(p.Send("\\console"));
    ASSERT_TRUE(p.WaitForLine("info string " + HelpLines.back()));
    EXPECT_EQ(Result(p, "1+1"), "info string 2\t[Ok]");
    ASSERT_TRUE(p.Send("exit"));
    ASSERT_TRUE(p.WaitForLine("info string back to uci mode"));
    // No search is left to stop: the abandoned one plays no move.
    ASSERT_TRUE(p.Send("stop"));
    ASSERT_TRUE(p.Send("isready"));
    ASSERT_TRUE(p.WaitForLine("readyok"));
    for (const std::string& l : p.AllLines())
        EXPECT_NE(l.rfind("bestmove", 0), 0u) << l;

    // The same at the end of the input: the program ends.
    EngineProcess q({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(q.Started());
    ASSERT_TRUE(q.Send("go infinite\n\\console\n1+1"));
    q.CloseInput();
    EXPECT_TRUE(q.WaitForEnd(20000));
    EXPECT_TRUE(q.WaitForLine("2\t[Ok]", 100));
}

TEST(CalculatorConsole, EndOfInputEndsTheProgram) {
    TempFolder folder;
    auto p = StartConsole(folder);
    EXPECT_EQ(Result(*p, "2*3"), "6\t[Ok]");
    p->CloseInput();
    EXPECT_TRUE(p->WaitForEnd(10000));
}

TEST(CalculatorConsole, EachRunSavesTheArchiveAndKeepsTheOldOne) {
    TempFolder folder;
    for (int run = 0; run < 2; ++run) {
        auto p = StartConsole(folder);
        ASSERT_TRUE(p->Send("exit"));
        EXPECT_TRUE(p->WaitForLine("info string back to uci mode"));
    }
    const std::filesystem::path dir = folder.Path();
    EXPECT_TRUE(std::filesystem::exists(dir / "test.trv"));
    EXPECT_GT(std::filesystem::file_size(dir / "test.trv"), 100u);
    EXPECT_TRUE(std::filesystem::exists(dir / "test.~0_1"));
}

}  // namespace
