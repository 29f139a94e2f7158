// Console backslash commands, typed on the same input as the protocols.
#include "chess/app/application.h"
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

int clsChessApplication::DispatchConsoleCommand(const torvbase::clsString& word, const torvbase::clsString& rest) {
    auto is = [&](const char* w) { return EqualsNoCase(View(word), w); };
    for (const std::string& barred : m_barred)
        if (EqualsNoCase(View(word), barred))
            return HandledOk;
    if (!m_engine || word.IsEmpty()) {
        WriteLine("Error (unknown command): " + ToStd(word));
        return HandledOk;
    }
    if (is("\\"))
        CmdToggleBoard(View(rest));
    else if (is("\\dbg"))
        CmdDebug();
    else if (is("\\loadsoul"))
        CmdLoadSoul(rest);
    else if (is("\\epd"))
        CmdEpd(View(rest));
    else if (is("\\moves"))
        CmdMoves(View(rest));
    else if (is("\\soul") || is("\\testsouls"))
        ;  // kept for old scripts: does nothing
    else if (is("\\tourney"))
        CmdTourney(View(rest));
    else if (is("\\learnt"))
        LearnRandomSouls();
    else if (is("\\learn"))
        CmdLearn(View(rest));
    else if (is("\\console"))
        return RunCalculatorConsole();
    else if (is("\\buildbooks"))
        CmdBuildBooks(rest);
    else if (is("\\mergebooks"))
        CmdMergeBooks(View(rest));
    else if (is("\\cvbooks"))
        CmdConvertBooks();
    else if (is("\\play"))
        CmdPlay(View(rest));
    else if (is("\\loadbook"))
        CmdLoadBook(View(rest));
    else if (is("\\savebook"))
        CmdSaveBook(View(rest));
    else if (is("\\listbook"))
        CmdListBook();
    else if (is("\\tivor") || is("\\velmora")) {
        // The new engine keeps the protocol the GUI speaks.
        int protocol = Protocol();
        SelectEngine(View(word).substr(1));
        if (m_engine)
            m_engine->Protocol = protocol;
    } else
        WriteLine("Error (unknown command): " + ToStd(word));
    return HandledOk;
}

void clsChessApplication::CmdToggleBoard(std::string_view rest) {
    m_showBoard = !m_showBoard;
    m_engine->ShowBoard();
    if (!rest.empty() && rest[0] == 'm')
        m_engine->ListMoves();
}

void clsChessApplication::CmdDebug() {
    HandleXBoardCommand("\\tivor", torvbase::clsString(), true);
    HandleXBoardCommand("setboard", "6k1/6pP/6KP/8/8/8/8/8 b", true);
    HandleXBoardCommand("level", "0 1000 0", true);
    HandleXBoardCommand("go", torvbase::clsString(), true);
}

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
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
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
    if (lines.empty()) {
        Message("new soul: ");
        return;
    }
    auto* own = dynamic_cast<clsEngineVelmora*>(m_engine);
    if (!own) {
        Message("the current engine has no soul: select it with \\velmora");
        return;
    }
    // A soul line, or the name of a built-in soul alone.
    const std::string_view line = Trim(lines[0]);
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

void clsChessApplication::CmdEpd(std::string_view rest) {
    WordReader words(rest);
    std::string clock = words.Next();
    std::string file = words.Rest();
    int64_t base = ClockToSeconds(clock) * 1000;
    if (base <= 0)
        base = 60000;
    if (file.empty())
        file = epdSuite;

    std::string text;
    std::vector<std::string> tests;
    if (files::LoadFile(file, text)) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            while (!line.empty() && (line.back() == '\r'))
                line.pop_back();
            if (!Trim(line).empty())
                tests.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    if (tests.empty()) {
        Message("no EPD test positions in " + file);
        return;
    }
    AbandonSearch();
    m_epdTests = std::move(tests);
    m_epdIndex = 0;
    m_baseTime = base;
    m_epdSolved = 0;
    m_searchState = EpdTestRun;
    Message("time " + std::to_string(m_baseTime) + " ms - file " + file);
    TestPosition(m_epdTests[0]);
}

void clsChessApplication::CmdMoves(std::string_view rest) {
    std::string text;
    for (char c : rest)
        if (c != ':')
            text += c;
    WordReader words(text);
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
    words.Next();  // the file name of the usage line is not used
    std::string soulA = words.Next();
    std::string soulB = words.Next();
    int64_t ms = msWord.empty() ? 3000 : LeadingInt(msWord);
    int64_t maxMoves = maxWord.empty() ? 0 : LeadingInt(maxWord);
    if (ms < 1 || maxMoves < 1) {
        Message("\\play ms_per_move max_moves file.pgn [soulA soulB]");
        return;
    }
    AbandonSearch();
    clsEngineVelmora* a = NewVelmora(&m_engineShare, m_console);
    clsEngineVelmora* b = NewVelmora(&m_engineShare, m_console);
    a->LoadSoul(ToCls(soulA));
    b->LoadSoul(ToCls(soulB));
    PlayGame(a, b, static_cast<unsigned>(ms > 0x7fffffff ? 0x7fffffff : ms),
             static_cast<int>(maxMoves > 0x7fffffff ? 0x7fffffff : maxMoves), StartFen);
    DeleteEngine(a);
    DeleteEngine(b);
}

}  // namespace trvChess
