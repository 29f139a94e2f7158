// A tournament file of type "learning": five candidate souls, generation
// after generation, each scored by a whole tournament of the engine under
// training, then ranked by their summed scores and moved toward the best.
#include "chess/games/learning.h"
#include "chess/games/tourney.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/random.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

void clsTourney::GiveTraineeSoul(const clsString& name, const torvbase::clsCInts& values) {
    clsPlayer* trainee = Players.GetItemAt(0);
    if (!trainee) return;
    trainee->Parameters.Clear(false);
    for (int i = 0; i < values.Count; ++i) trainee->Parameters.Add(values.GetAt(i));
    if (trainee->Protocol == "embedded") return;  // the game builds it with these values

    // An external engine reads the soul from a file named on its command line.
    clsString parameters;
    for (const clsTourneyEngine& e : Settings.Engines)
        if (e.Active) {
            parameters = e.Parameters;
            break;
        }
    const std::string path = torvbase::platform::AbsolutePath(torvbase::text::ToStd(GamePathPrefix + ".soul.txt"));
    const clsString file = torvbase::text::ToCls(path);
    if (!(SoulFileLine(name, values) + "\r\n").SaveToFile(file, true))
        Console.Say(clsString("# cannot write the soul file ") + file);
    if (!parameters.IsEmpty()) parameters += " ";
    trainee->ParametersText = parameters + torvbase::text::ToCls("-load=" + path).Quote('"');
}

bool clsTourney::RunLearning() {
    OwnEngine.LoadSoul(clsString());
    const int n = SoulTextValueCount(OwnEngine.SoulText());
    int generations = LearningGenerationsDefault;
    const clsString setting = Document.GetText("tourney/options/generations", clsString());
    if (!setting.IsEmpty()) generations = torvbase::text::LeadingInt32(torvbase::text::View(setting));

    torvbase::clsCollection<clsPlayer> candidates;
    candidates.SetOwnsItems(true);
    CreateCandidates(candidates, LearningCandidates, n, &OwnEngine, torvbase::NextRandom);

    for (int g = 0; g < generations && !StopRequested(); ++g) {
        Log(g, clsString("# learning generation ") + Decimal(g));
        for (int c = 0; c < candidates.Count; ++c) {
            clsPlayer* candidate = candidates.GetItemAt(c);
            if (!candidate) continue;
            const clsString id = Decimal(candidate->Id);
            AppendSoulLine(SoulFileName, SoulFileLine(id, candidate->Parameters));
            GiveTraineeSoul(id, candidate->Parameters);
            // Each candidate's games have files of their own.
            GameMark = clsString(".L") + Decimal(g) + ".C" + Decimal(c);
            const int unstarted = startFailures_.load();
            PlayTournament();
            if (StopRequested()) return true;
            // A candidate is not scored by games that were not played.
            if (startFailures_.load() > unstarted) {
                LogAndSay(g, clsString("learning stopped: games of candidate ") + Decimal(c) + " were not played");
                AbortGames();
                return true;
            }
            clsPlayer* trainee = Players.GetItemAt(0);
            const int total = candidate->AddScore(trainee ? trainee->Score() : 0);
            Log(g, clsString("player ") + Decimal(c) + " score\t" + Decimal(total));
        }
        RankPlayers(candidates);
        const clsPlayer* best = candidates.GetItemAt(0);
        for (int c = 0; c < candidates.Count; ++c) {
            clsPlayer* candidate = candidates.GetItemAt(c);
            if (!candidate || !best) continue;
            Log(g, clsString("#") + Decimal(candidate->Score()) + "\t" + candidate->SoulLine());
            candidate->LearnFrom(*best);
            FlushLog();
        }
    }
    return true;
}

}  // namespace trvChess
