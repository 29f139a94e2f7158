// \console: the formula calculator over a fresh record archive. Every input
// line is computed until "exit", protocol words ("quit") included; the end of
// the input ends the program.
#include <memory>
#include <string>
#include <string_view>

#include "chess/app/application.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsuser.h"
#include "orvalle/parser/parservalue.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/heap_retention.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::text::EqualsNoCase;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

namespace {

constexpr const char* MaskFormula =
    "FSET('W',0x8080808080808080,'E',0x0101010101010101,'E1',0x0101010101010100,'N',0xff00000000000000,"
    "'S',0x00000000000000FF,'A1H8',0x0102040810204080,'A1G7',0x0002040810204080,'H1G7',0x0002040810204081,"
    "'H1A8',0x8040201008040201,'H1H8',0x0102040810204081,'A2A8G8',0xFEFCF8F0E0C08000,'A1A8h8',0xFFFEFCF8F0E0C080,"
    "'BIT',0x0000000000080000)";

constexpr const char* ExampleBoards[] = {
    "F64((((BIT*H1G7)#&W)-0x1)#&(BIT*H1G7)#^BIT)",
    "F64(((BIT*H1A8#&E)-0x1)#&(BIT*H1A8)#^BIT)",
    "F64((BIT*H1A8)#^((BIT*H1A8)/0x40000000000000)*H1A8)",
    "F64((BIT*H1H8)#^((BIT*H1H8)/0x100000000000000*H1H8))",
    "F64(BIT*E1)",
    "F64((((BIT*E)/0x100000000000000)*E)#^(BIT*E))",
    "F64((E-BIT)#&(0x0-E-0x1)#^BIT)",
    "F64(BIT-((W-BIT)#&W#^W)/0x80)",
};

constexpr const char* HelpLines[] = {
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

}  // namespace

int clsChessApplication::RunCalculatorConsole() {
    // The protocol waits while the console runs: a search is stopped, its
    // move never played.
    AbandonSearch();
    // Statements follow one another over the same tables: each reuses the
    // memory the last one freed rather than taking it from the system again.
    const torvbase::platform::HeapRetention keepHeap;
    auto archive = std::make_unique<orvalle::clsArchivio>();
    archive->CreateSystemTables();
    if (!archive->SaveAs("test.trv"))
        Message("could not save test.trv");
    orvalle::clsUser* user = archive->CurrentUser();
    if (!user) {
        Message("the calculator has no user");
        return HandledOk;
    }
    // To a GUI that said "uci" every line is an engine message, one a line of
    // the text (a UCI GUI reads no other line); else the lines stand as they are.
    const bool asMessages = m_guiSaidUci && Protocol() == clsEngineInterface::ProtocolUci;
    auto say = [&](const torvbase::clsString& text) {
        if (!asMessages) {
            WriteText(text);
            return;
        }
        const std::string_view whole = View(text);
        for (const std::string& line : torvbase::text::SplitLines(whole)) Message(line);
        // A text ending in a line end (a board) is followed by an empty line.
        if (whole.empty() || whole.back() == '\n') Message("");
    };
    torvbase::clsString result;
    user->Compute(MaskFormula, result, false);
    for (const char* board : ExampleBoards) {
        result.Clear();
        if (user->Compute(board, result, false) != 0)
            result.Clear();
        say(result);
    }
    for (const char* line : HelpLines)
        say(line);

    while (!CancelRequested()) {
        const std::optional<torvbase::clsString> next = NextInputLine();
        if (!next) {
            EndOfInput();
            return QuitProgram;
        }
        const torvbase::clsString& line = *next;
        if (line.IsEmpty()) {
            torvbase::platform::SleepMs(1);
            continue;
        }
        if (EqualsNoCase(View(line), "exit")) {
            Message(Protocol() == clsEngineInterface::ProtocolUci ? "back to uci mode" : "back to xboard mode");
            return HandledOk;
        }
        const torvbase::clsString text = user->ComputeText(line, false);
        torvbase::clsString error;
        user->GetErrorText(error);
        say((text.IsEmpty() ? torvbase::clsString(" ") : text) + "\t[" + error + "]");

        const uint64_t number = text.ToUInt64();
        const uint64_t spread = number * 0x0101010101010101ULL;
        torvbase::clsString h, dp;
        h.FromUInt64(number);
        dp.FromUInt64(number & ~spread);
        user->SetVariable("S", orvalle::clsParserValue(text.IsEmpty() ? torvbase::clsString(" ") : text));
        user->SetVariable("H", orvalle::clsParserValue(h));
        user->SetVariable("DP", orvalle::clsParserValue(dp));
    }
    return HandledOk;
}

}  // namespace trvChess
