// \tourney: a tournament from an XML file, on its own thread; and the
// start-up mode "-use=tourney", which runs one to its end.
#include "chess/app/application.h"
#include "chess/app/text_util.h"
#include "chess/games/tourney.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;

// Only builds the tourney; the caller has to store and start it. The console flag is true only if
// the GUI has said "uci" and UCI is still the protocol.
std::unique_ptr<clsTourney> clsChessApplication::NewTourney(int number, const std::string& file) const {
    auto tourney = std::make_unique<clsTourney>(number, ToCls(file), m_console);
    tourney->Console = clsTourneyConsole(m_console, m_guiSaidUci && Protocol() == clsEngineInterface::ProtocolUci);
    return tourney;
}

void clsChessApplication::CmdTourney(std::string_view rest) {
    Message("tourney command...");
    std::string file(rest.substr(0, rest.find(' ')));
    if (file.empty())
        file = tourneyFile;
    if (file.empty()) {
        Message("velmora -use=tourney -ini=tourney_file.xml");
        return;
    }
    Message("initializing tourney " + Quote(file, '\''));
    const int number = static_cast<int>(m_tourneys.size()) + 1;
    // Stored before it is started, so the error text can still be read from the list. A failed
    // tourney is removed again, which frees its number for the next one.
    m_tourneys.push_back(NewTourney(number, file));
    if (!m_tourneys.back()->Start()) {
        Message("error: cannot start tourney " + Quote(file, '\'') + ": " + m_tourneys.back()->StartError());
        m_exitStatus = 1;
        m_tourneys.pop_back();
    }
}

// Waits for the last tourney in the list. One that failed to start was already removed by
// CmdTourney, so an empty list also means exit status 1.
void clsChessApplication::RunTourneyMode() {
    clsTourney* tourney = m_tourneys.empty() ? nullptr : m_tourneys.back().get();
    if (!tourney || !tourney->FileLoaded()) {
        m_exitStatus = 1;
        return;
    }
    while (tourney->IsRunning() && !CancelRequested())
        SleepUnlessCancelled(10);
    m_exitStatus = tourney->Failed() ? 1 : 0;
}

}  // namespace trvChess
