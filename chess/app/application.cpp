#include "chess/app/application.h"

#include <exception>

#include "chess/app/engine_kinds.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_velmora.h"
#include "chess/games/tourney.h"
#include "torvbase/clsstdinthread.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/memory.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

clsChessApplication::clsChessApplication(const clsArguments& commandLine)
    : torvbase::clsThread(torvbase::clsString("Velmora")),
      m_console(&torvbase::ConsoleOutput),
      m_arguments(commandLine) {
    m_logFileName = m_arguments.Value("-log");
    SelectEngine("tivor");
    std::string memory = m_arguments.Value("memory");
    SetMemory(memory.empty() ? m_hashSize : LeadingInt32(memory));
    m_inputSource = [this]() -> std::optional<torvbase::clsString> {
        // The end is looked at before the queue: a line queued before the end
        // is never lost.
        const bool ended = torvbase::StdInThread.InputEnded();
        torvbase::clsString line = torvbase::StdInThread.ReadLine(false);
        // A line the reader refused is named where it stood.
        switch (torvbase::clsStdInThread::RefusalOf(line)) {
            case torvbase::clsStdInThread::Refusal::TooLong:
                Message("error: input line longer than " +
                        std::to_string(torvbase::clsStdInThread::kMaxLineBytes) + " bytes refused");
                return torvbase::clsString();
            case torvbase::clsStdInThread::Refusal::NulByte:
                Message("error: input line with a NUL byte refused");
                return torvbase::clsString();
            case torvbase::clsStdInThread::Refusal::None:
                break;
        }
        if (line.IsEmpty() && ended)
            return std::nullopt;
        return line;
    };
}

clsChessApplication::~clsChessApplication() {
    Cancel();  // the thread body uses the members below
    if (m_engine) {
        // Stop a search cleanly before the engine goes away.
        StopAndWait();
        DeleteEngine(m_engine);
        m_engine = nullptr;
    }
    if (m_startReader && torvbase::StdInThread.IsRunning())
        torvbase::StdInThread.Cancel();
}

void clsChessApplication::SelectEngine(std::string_view name) {
    const std::int32_t protocol = m_engine ? m_engine->Protocol : -1;
    if (EqualsNoCase(name, "tivor"))
        ReplaceEngine(NewTivor(&torvbase::ConsoleOutput));
    else if (EqualsNoCase(name, "velmora"))
        ReplaceEngine(NewVelmora(&m_engineShare, &torvbase::ConsoleOutput));
    else
        return;
    if (protocol >= 0)
        m_engine->Protocol = protocol;
    SetUpTable();
    // A new engine starts from the start position; the built-in engine has
    // no position at all until one is set.
    SetPosition(StartFen);
}

void clsChessApplication::ReplaceEngine(clsEngineInterface* newEngine) {
    if (m_engine) {
        AbandonSearch();
        m_engine->Cancel();
        DeleteEngine(m_engine);
    }
    m_engine = newEngine;
    m_searchPending = false;
}

bool clsChessApplication::SetMemory(int megabytes) {
    if (m_engine && m_engine->IsRunning())
        return false;
    m_engineShare.ResizeTT(megabytes < 0 ? 0 : megabytes);
    SetUpTable();
    return true;
}

void clsChessApplication::SetUpTable() {
    // Only the own engine searches the shared table.
    if (!dynamic_cast<clsEngineVelmora*>(m_engine))
        return;
    const clsEngineShare& share = m_engineShare;
    if (share.entries < share.asked) {
        const auto megabytes = [](std::uint64_t entries) { return std::to_string((entries * sizeof(clsTT)) >> 20); };
        const std::string why =
            share.entries < clsEngineShare::EntriesFor(static_cast<int>(share.size >> 20))
                ? "no more memory could be reserved"
                : "this process may use " + std::to_string(torvbase::platform::PhysicalMemoryBytes() >> 20) +
                      " MB, the table at most a quarter of that";
        Message("memory: the table is cut to " + megabytes(share.entries) + " MB of " + megabytes(share.asked) +
                " MB: " + why);
    }
    m_engineShare.StartSetUp();
}

bool clsChessApplication::SetPosition(const torvbase::clsString& fen) {
    if (!m_engine)
        return true;
    AbandonSearch();
    const bool taken = m_engine->SetPositionText(fen);
    if (taken)
        m_gameMoves.Start(View(fen));
    else
        ReportRefusedPosition(View(fen));
    torvbase::clsString text = m_engine->GetPositionText();
    std::lock_guard<std::mutex> lock(m_fenMutex);
    m_rememberedFen = text;
    return taken;
}

namespace {

// A text from the GUI as an error line shows it: a long one cut short.
std::string Shown(std::string_view text) {
    const size_t shown = 80;
    return text.size() > shown ? std::string(text.substr(0, shown)) + "..." : std::string(text);
}

}  // namespace

void clsChessApplication::ReportRefusedPosition(std::string_view fen) {
    // The engine keeps its previous position; the GUI must not believe otherwise.
    Message("error: position refused: " + Shown(fen));
}

void clsChessApplication::ReportRefusedMove(std::string_view move) {
    Message("error: move refused: " + Shown(move) + ", the position before it is kept");
}

torvbase::clsString clsChessApplication::CurrentFen() const {
    std::lock_guard<std::mutex> lock(m_fenMutex);
    return m_rememberedFen;
}

void clsChessApplication::ShowBanner() {
    if (!m_engine)
        return;
    EngineMessage(m_engine->GetName() + " chess engine - UCI and XBoard");
    Message(clsEngineInterface::PopCountInUse() ? "PopCount enabled" : "PopCount disabled");
}

int clsChessApplication::Protocol() const {
    return m_engine ? m_engine->Protocol : clsEngineInterface::ProtocolUci;
}

bool clsChessApplication::IsEngineThinking() const {
    return m_engine && m_engine->IsRunning();
}

void clsChessApplication::WriteLine(const std::string& text) {
    // The writer stops at a NUL: a line carries no NUL of its own.
    std::string clean = text;
    std::erase(clean, '\0');
    WriteText(ToCls(clean));
}

void clsChessApplication::WriteText(const torvbase::clsString& text) {
    if (m_lineHook)
        m_lineHook(ToStd(text));
    else
        m_console->Write(text, true);
}

void clsChessApplication::GuiSpeaks(int protocol) {
    const bool uci = protocol == clsEngineInterface::ProtocolUci;
    if (m_engine)
        m_engine->Protocol = protocol;
    m_guiSaidUci = uci;
    m_console->SetNoteForm(uci ? torvbase::NoteForm::UciInfo : torvbase::NoteForm::XBoardComment);
}

void clsChessApplication::Message(const std::string& text) {
    if (m_engine)
        m_engine->EngineMessage(ToCls(text));
    else
        WriteLine((Protocol() == clsEngineInterface::ProtocolXBoard ? "# " : "info string ") + text);
}

void clsChessApplication::EngineMessage(const torvbase::clsString& text) {
    if (m_engine)
        m_engine->EngineMessage(text);
    else
        Message(ToStd(text));
}

void clsChessApplication::WaitForEngineIdle() {
    // The stop request of some engines only asks; repeat it until the thread
    // has ended, then join so that no second search can overlap it.
    while (m_engine->IsRunning()) {
        m_engine->RequestStop();
        torvbase::platform::SleepMs(1);
    }
    m_engine->Join();
}

void clsChessApplication::StopAndWait() {
    if (!m_engine)
        return;
    m_engine->Stop();
    WaitForEngineIdle();
}

void clsChessApplication::AbandonSearch() {
    if (!m_engine)
        return;
    StopAndWait();
    if (m_searchPending) {
        int score = 0;
        m_engine->GetBestMove(true, score);  // the move of an abandoned search is never played
        m_infinite = false;
        m_stopReceived = false;
    }
    m_searchPending = false;
}

void clsChessApplication::ResetDepth() {
    if (!m_engine)
        return;
    // No depth limit: the own engine takes 128 (its own limit; the depth
    // field becomes 0), the other engines read the field directly (0 = none).
    if (dynamic_cast<clsEngineVelmora*>(m_engine))
        m_engine->SetDepth(128);
    else
        m_engine->SetDepth(0);
}

bool clsChessApplication::EngineWhiteToMove() const {
    if (!m_engine)
        return true;
    // The side to move as the engine writes it; engines whose IsWhiteToMove
    // always answers true still write it in their position text.
    return FenWhiteToMove(View(m_engine->GetPositionText()));
}

void clsChessApplication::StartUp() {
    // UCI until a GUI says otherwise, from the first line said.
    if (m_engine)
        m_engine->Protocol = clsEngineInterface::ProtocolUci;
    SelectEngine(m_arguments.Value("-engine"));
    if (m_engine)
        m_engine->Protocol = clsEngineInterface::ProtocolUci;
    if (EqualsNoCase(m_arguments.Value("-use"), "tourney")) {
        ExecuteCommand(ToCls("\\tourney " + m_arguments.Value("-ini")));
        RunTourneyMode();
        m_quit = true;  // the program ends with the tournament
        return;
    }
    std::string soul = m_arguments.Value("-load");
    if (!soul.empty())
        ExecuteCommand(ToCls("\\loadsoul " + soul));
}

bool clsChessApplication::Run() {
    // A failure that escapes the loop ends the program with a word and a
    // failing status, never as if "quit" had been read.
    try {
        m_quit = false;
        StartUp();
        if (m_quit)
            return true;
        // The table's set-up, begun at the start, gives way to the reader.
        if (m_startReader && !m_engineShare.StartGivingWay([] { return torvbase::StdInThread.Start(); })) {
            ReportFailure("cannot start the input reader: " + torvbase::StdInThread.StartError());
            return true;
        }
        RunMainLoop();
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("unknown error");
    }
    return true;
}

void clsChessApplication::LogXBoardCommand(const torvbase::clsString& word, const torvbase::clsString& rest) {
    if (m_logFileName.empty() || (word + "\t" + rest + "\n").SaveToFile(ToCls(m_logFileName), false))
        return;
    if (!m_logFailed)
        ReportUnwritten("the command log", m_logFileName);
    m_logFailed = true;
}

void clsChessApplication::ReportFailure(const std::string& what) {
    m_exitStatus = 1;
    const char* prefix = Protocol() == clsEngineInterface::ProtocolXBoard ? "# " : "info string ";
    WriteLine(prefix + ("error: " + what + ", the program ends"));
}

}  // namespace trvChess
