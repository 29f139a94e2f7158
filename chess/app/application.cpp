#include "chess/app/application.h"

#include "chess/app/engine_bridge.h"
#include "chess/app/text_util.h"
#include "torvbase/platform/clock.h"

namespace trvChess {

using namespace apptext;

clsChessApplication::clsChessApplication(const clsArguments& commandLine)
    : torvbase::clsThread(torvbase::clsString("Velmora")),
      m_console(console::Writer()),
      m_arguments(commandLine)
{
    m_logFileName = m_arguments.Value("-log");
    SelectEngine("tivor");
    std::string memory = m_arguments.Value("memory");
    SetMemory(memory.empty() ? m_hashSize : LeadingInt32(memory));
    m_inputSource = [] { return console::ReadLine(); };
}

clsChessApplication::~clsChessApplication()
{
    Cancel();  // the thread body uses the members below
    if (m_engine) {
        // Stop a search cleanly before the engine goes away.
        StopAndWait();
        engine::Delete(m_engine);
        m_engine = nullptr;
    }
    if (m_startReader && console::ReaderRunning())
        console::CancelReader();
}

void clsChessApplication::SelectEngine(std::string_view name)
{
    if (EqualsNoCase(name, "tivor"))
        ReplaceEngine(engine::MakeTivor(console::Writer()));
    else if (EqualsNoCase(name, "velmora"))
        ReplaceEngine(engine::AsInterface(engine::MakeVelmora(&m_engineShare, console::Writer())));
    else
        return;
    // A new engine starts from the start position; the built-in engine has
    // no position at all until one is set.
    SetPosition(StartPositionFen);
}

void clsChessApplication::ReplaceEngine(clsEngineInterface* newEngine)
{
    if (m_engine) {
        AbandonSearch();
        engine::Cancel(*m_engine);
        engine::Delete(m_engine);
    }
    m_engine = newEngine;
    m_searchPending = false;
}

bool clsChessApplication::SetMemory(int megabytes)
{
    if (m_engine && engine::IsRunning(*m_engine))
        return false;
    m_engineShare.ResizeTT(megabytes < 0 ? 0 : megabytes);
    return true;
}

bool clsChessApplication::SetPosition(const std::string& fen)
{
    if (!m_engine)
        return true;
    AbandonSearch();
    engine::SetPositionText(*m_engine, fen);
    std::string text = engine::PositionText(*m_engine);
    std::lock_guard<std::mutex> lock(m_fenMutex);
    m_rememberedFen = text;
    return true;
}

std::string clsChessApplication::CurrentFen() const
{
    std::lock_guard<std::mutex> lock(m_fenMutex);
    return m_rememberedFen;
}

void clsChessApplication::ShowBanner()
{
    if (!m_engine)
        return;
    Message(engine::Name(*m_engine) + " chess engine - UCI and XBoard");
    Message(engine::PopCountEnabled() ? "PopCount enabled" : "PopCount disabled");
}

int clsChessApplication::Protocol() const
{
    return m_engine ? engine::Protocol(*m_engine) : 1;
}

bool clsChessApplication::IsEngineThinking() const
{
    return m_engine && engine::IsRunning(*m_engine);
}

void clsChessApplication::WriteLine(const std::string& text)
{
    if (m_lineHook)
        m_lineHook(text);
    else
        console::Write(m_console, text, true);
}

void clsChessApplication::Message(const std::string& text)
{
    if (m_engine)
        engine::Message(*m_engine, text);
    else
        WriteLine((Protocol() == 0 ? "# " : "info string ") + text);
}

void clsChessApplication::WaitForEngineIdle()
{
    // The stop request of some engines only asks; repeat it until the thread
    // has ended, then join so that no second search can overlap it.
    while (engine::IsRunning(*m_engine)) {
        engine::RequestStop(*m_engine);
        torvbase::platform::SleepMs(1);
    }
    engine::Join(*m_engine);
}

void clsChessApplication::StopAndWait()
{
    if (!m_engine)
        return;
    engine::Stop(*m_engine);
    WaitForEngineIdle();
}

void clsChessApplication::AbandonSearch()
{
    if (!m_engine)
        return;
    StopAndWait();
    if (m_searchPending) {
        engine::BestMove(*m_engine, true);  // the move of an abandoned search is never played
        m_infinite = false;
        m_stopReceived = false;
    }
    m_searchPending = false;
}

void clsChessApplication::ResetDepth()
{
    if (!m_engine)
        return;
    // No depth limit: the own engine takes 128 (its own limit; the depth
    // field becomes 0), the other engines read the field directly (0 = none).
    if (engine::AsVelmora(m_engine))
        engine::SetDepth(*m_engine, 128);
    else
        engine::SetDepth(*m_engine, 0);
}

bool clsChessApplication::EngineWhiteToMove() const
{
    if (!m_engine)
        return true;
    // The side to move as the engine writes it; engines whose IsWhiteToMove
    // always answers true still write it in their position text.
    return FenWhiteToMove(engine::PositionText(*m_engine));
}

void clsChessApplication::StartUp()
{
    SelectEngine(m_arguments.Value("-engine"));
    if (m_engine)
        engine::SetProtocol(*m_engine, 1);
    if (EqualsNoCase(m_arguments.Value("-use"), "tourney")) {
        ExecuteCommand("\\tourney " + m_arguments.Value("-ini"));
        m_quit = true;  // nothing more to do without a running tournament
        return;
    }
    std::string soul = m_arguments.Value("-load");
    if (!soul.empty())
        ExecuteCommand("\\loadsoul " + soul);
}

bool clsChessApplication::Run()
{
    m_quit = false;
    StartUp();
    if (m_quit)
        return true;
    if (m_startReader)
        console::StartReader();
    RunMainLoop();
    return true;
}

}  // namespace trvChess
