// Console backslash commands, typed on the same input as the protocols.
#include "chess/app/application.h"
#include "chess/app/command_table.h"
#include "chess/app/engine_kinds.h"
#include "chess/app/folder_files.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

// The handlers of the backslash words, one per row of the table below.
struct ConsoleCommands {
    using App = clsChessApplication;
    static int Nothing(App&, const CommandLine&) { return HandledOk; }

    static int ToggleBoard(App& app, const CommandLine& line) {
        app.CmdToggleBoard(View(line.Rest));
        return HandledOk;
    }
    static int Debug(App& app, const CommandLine&) {
        app.CmdDebug();
        return HandledOk;
    }
    static int LoadSoul(App& app, const CommandLine& line) {
        app.CmdLoadSoul(line.Rest);
        return HandledOk;
    }
    static int Epd(App& app, const CommandLine& line) {
        app.CmdEpd(View(line.Rest));
        return HandledOk;
    }
    static int Moves(App& app, const CommandLine& line) {
        app.CmdMoves(View(line.Rest));
        return HandledOk;
    }
    static int Tourney(App& app, const CommandLine& line) {
        app.CmdTourney(View(line.Rest));
        return HandledOk;
    }
    static int LearnRandom(App& app, const CommandLine&) {
        app.LearnRandomSouls();
        return HandledOk;
    }
    static int Learn(App& app, const CommandLine& line) {
        app.CmdLearn(View(line.Rest));
        return HandledOk;
    }
    // The console's own result is passed on rather than a fixed HandledOk: when the input ends
    // inside it, QuitProgram has to reach the caller.
    static int Calculator(App& app, const CommandLine&) { return app.RunCalculatorConsole(); }
    static int BuildBooks(App& app, const CommandLine& line) {
        app.CmdBuildBooks(line.Rest);
        return HandledOk;
    }
    static int MergeBooks(App& app, const CommandLine& line) {
        app.CmdMergeBooks(View(line.Rest));
        return HandledOk;
    }
    static int ConvertBooks(App& app, const CommandLine&) {
        app.CmdConvertBooks();
        return HandledOk;
    }
    static int Play(App& app, const CommandLine& line) {
        app.CmdPlay(View(line.Rest));
        return HandledOk;
    }
    static int LoadBook(App& app, const CommandLine& line) {
        app.CmdLoadBook(View(line.Rest));
        return HandledOk;
    }
    static int SaveBook(App& app, const CommandLine& line) {
        app.CmdSaveBook(View(line.Rest));
        return HandledOk;
    }
    static int ListBook(App& app, const CommandLine&) {
        app.CmdListBook();
        return HandledOk;
    }
    static int SelectEngine(App& app, const CommandLine& line) {
        // The new engine keeps the protocol the GUI speaks.
        const int protocol = app.Protocol();
        // One handler serves both engine rows, since the word without its backslash is the
        // engine's name: "\tivor" selects "tivor". The protocol is read before this call because
        // the selection can change m_engine, and the null test covers a selection that leaves no
        // engine.
        app.SelectEngine(View(line.Word).substr(1));
        if (app.m_engine)
            app.m_engine->Protocol = protocol;
        return HandledOk;
    }
};

namespace {

using C = ConsoleCommands;

// Words are compared whole, so "\learn" and "\learnt" can stand in any order. Of two rows with the
// same word only the first would ever run.
constexpr CommandEntry ConsoleRows[] = {
    {"\\", C::ToggleBoard},
    {"\\dbg", C::Debug},
    {"\\loadsoul", C::LoadSoul},
    {"\\epd", C::Epd},
    {"\\moves", C::Moves},
    {"\\soul", C::Nothing},  // kept for old scripts
    {"\\testsouls", C::Nothing},
    {"\\tourney", C::Tourney},
    {"\\learnt", C::LearnRandom},
    {"\\learn", C::Learn},
    {"\\console", C::Calculator},
    {"\\buildbooks", C::BuildBooks},
    {"\\mergebooks", C::MergeBooks},
    {"\\cvbooks", C::ConvertBooks},
    {"\\play", C::Play},
    {"\\loadbook", C::LoadBook},
    {"\\savebook", C::SaveBook},
    {"\\listbook", C::ListBook},
    {"\\tivor", C::SelectEngine},
    {"\\velmora", C::SelectEngine},
};

}  // namespace

int clsChessApplication::DispatchConsoleCommand(const torvbase::clsString& word, const torvbase::clsString& rest) {
    // Barred words are tested before the table and end here without an answer, so a GUI sees
    // neither the command's effect nor an error.
    for (const std::string& barred : m_barred)
        if (EqualsNoCase(View(word), barred))
            return HandledOk;
    // Without an engine no row is looked up and the word gets the unknown-command answer. Handlers
    // such as CmdToggleBoard rely on this, as they use m_engine without testing it.
    const CommandEntry* row = m_engine ? FindCommand(ConsoleRows, View(word)) : nullptr;
    if (!row) {
        // XBoard's answer to a word it does not know; in UCI an engine message,
        // as every line a UCI GUI reads.
        const std::string error = "Error (unknown command): " + ToStd(word);
        if (Protocol() == clsEngineInterface::ProtocolUci)
            Message(error);
        else
            WriteLine(error);
        // An unknown word still counts as handled, since the error line is already its answer.
        return HandledOk;
    }
    // The CommandLine only refers to the two strings, so a handler must not keep it beyond its own
    // call.
    return row->Run(*this, CommandLine{word, rest});
}

void clsChessApplication::CmdToggleBoard(std::string_view rest) {
    // The board is printed on each call, whichever way the flag turns. Only the first letter of
    // the rest is tested, so "m" and "moves" both add the move list.
    m_showBoard = !m_showBoard;
    m_engine->ShowBoard();
    if (!rest.empty() && rest[0] == 'm')
        m_engine->ListMoves();
}

void clsChessApplication::CmdDebug() {
    // Runs a fixed test search by feeding the XBoard handler as if the lines were typed. The order
    // counts: the engine is chosen before it gets the position, with Black to move, and the clock
    // of 1000 minutes for the whole game without increment; "go" comes last to search with all of
    // these.
    HandleXBoardCommand("\\tivor", torvbase::clsString(), true);
    HandleXBoardCommand("setboard", "6k1/6pP/6KP/8/8/8/8/8 b", true);
    HandleXBoardCommand("level", "0 1000 0", true);
    HandleXBoardCommand("go", torvbase::clsString(), true);
}

// Echoes every non-blank line of the file, but loads a soul from the first one only. Each check
// that can fail comes before AbandonSearch, so a bad file or name leaves a running search alone.
void clsChessApplication::CmdLoadSoul(const torvbase::clsString& rest) {
    torvbase::clsString content;
    content.LoadFromFile(rest);
    const std::string_view text = View(content);
    if (text.empty()) {
        Message("new soul: ");
        EngineMessage(torvbase::clsString("cannot read the soul file ") + rest);
        return;
    }
    std::vector<std::string_view> lines;  // views into the content
    size_t start = 0;
    // The bound includes text.size() because a text ending in a line end leaves start exactly
    // there: find then gives npos, the empty last line is dropped and the loop breaks.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Files with CRLF line ends leave a "\r" before each "\n", which must not reach the
        // messages or the soul parser.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!Trim(line).empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i)
        EngineMessage(i == 0 ? torvbase::clsString("new soul: ") + ToCls(lines[i]) : ToCls(lines[i]));
    // Reached when the file has text but only blank lines, such as "\n\n"; lines[0] below needs
    // this return.
    if (lines.empty()) {
        Message("new soul: ");
        return;
    }
    // The cast gives null for an engine of another kind, and for no engine at all.
    auto* own = dynamic_cast<clsEngineVelmora*>(m_engine);
    if (!own) {
        Message("the current engine has no soul: select it with \\velmora");
        return;
    }
    // A soul line, or the name of a built-in soul alone.
    const std::string_view line = Trim(lines[0]);
    // An "=" marks a line of soul settings, which goes to ParseSoul as it is; without one the line
    // must be a built-in name, looked up here before LoadSoul gets it.
    if (line.find('=') == std::string_view::npos && !FindBuiltInSoul(line)) {
        Message("unknown soul: " + std::string(line));
        return;
    }
    AbandonSearch();
    if (line.find('=') == std::string_view::npos)
        own->LoadSoul(ToCls(line));
    else
        own->ParseSoul(ToCls(line));
    EngineMessage(torvbase::clsString("soul ") + own->SoulName + " loaded");
}

void clsChessApplication::CmdMoves(std::string_view rest) {
    std::string text;
    // Colons are dropped before the split, so a capture written "e4:d5" is played as "e4d5".
    for (char c : rest)
        if (c != ':')
            text += c;
    WordReader words(text);
    // The test comes after the body, so with no words the body runs once with an empty move and
    // still shows the board. The search is abandoned inside the loop so that no move is played
    // while one is running.
    do {
        std::string move = words.Next();
        AbandonSearch();
        m_engine->PlayMoveText(ToCls(move));
        m_engine->ShowBoard();
    } while (!words.AtEnd());
}

void clsChessApplication::CmdPlay(std::string_view rest) {
    WordReader words(rest);
    std::string msWord = words.Next();
    std::string maxWord = words.Next();
    // The word is read only to step over it, and must be present when souls are given: "100 80 x A
    // B" means 100 ms, 80 moves and the souls "A" and "B".
    words.Next();  // the file name of the usage line is not used
    std::string soulA = words.Next();
    std::string soulB = words.Next();
    int64_t ms = msWord.empty() ? 3000 : LeadingInt(msWord);
    int64_t maxMoves = maxWord.empty() ? 0 : LeadingInt(maxWord);
    // A missing move count became 0 above, so "\play 1000" alone prints the usage line.
    if (ms < 1 || maxMoves < 1) {
        Message("\\play ms_per_move max_moves file.pgn [soulA soulB]");
        return;
    }
    AbandonSearch();
    // The game is played by two temporary engines that are given the same share, not by the
    // current engine. Both belong to this method and are released with DeleteEngine once PlayGame
    // returns.
    clsEngineVelmora* a = NewVelmora(&m_engineShare, m_console);
    clsEngineVelmora* b = NewVelmora(&m_engineShare, m_console);
    a->LoadSoul(ToCls(soulA));
    b->LoadSoul(ToCls(soulB));
    // Both numbers are 64-bit and are capped before narrowing: 3000000000 becomes 2147483647,
    // where a plain cast to int would turn it negative.
    PlayGame(a, b, static_cast<unsigned>(ms > 0x7fffffff ? 0x7fffffff : ms),
             static_cast<int>(maxMoves > 0x7fffffff ? 0x7fffffff : maxMoves), StartFen);
    DeleteEngine(a);
    DeleteEngine(b);
}

}  // namespace trvChess
