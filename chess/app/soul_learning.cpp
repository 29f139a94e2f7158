// \learnt and \learn: random souls scored by tournaments, and generations of
// own engines that play each other, are ranked and crossed.
#include <algorithm>
#include <memory>

#include "chess/app/application.h"
#include "chess/app/engine_kinds.h"
#include "chess/app/folder_files.h"
#include "chess/app/learning_file.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_velmora.h"
#include "chess/games/learning.h"
#include "chess/games/player.h"
#include "chess/games/tourney.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/random.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;

using App = clsChessApplication;

namespace {

constexpr int RandomSoulCount = 10;
// A start position counts as balanced when the current engine scores it
// within this margin at the check depth.
constexpr int BalancedMargin = 105;
constexpr int BalanceDepth = 4;

// Names of new \learn players by engine number: "ORIGINAL" marks the
// starting soul; 80 more are made of a colour and an animal.
constexpr int PlayerNameCount = 81;
std::string PlayerName(int j) {
    static const char* const colours[] = {"ROSSO", "VERDE", "BLU", "NERO", "BIANCO",
                                          "GIALLO", "VIOLA", "ARANCIO", "GRIGIO", "ROSA"};
    static const char* const animals[] = {"LUPO", "ORSO", "FALCO", "GATTO", "VOLPE", "CERVO", "AQUILA", "TASSO"};
    if (j == 0)
        return "ORIGINAL";
    const int k = j - 1;
    return std::string(colours[k % 10]) + "_" + animals[(k / 10) % 8];
}

std::string Str(const torvbase::clsString& s) {
    return ToStd(s);
}

}  // namespace

bool clsChessApplication::LearningStopAsked() {
    if (m_quit || CancelRequested())
        return true;
    for (;;) {
        std::optional<torvbase::clsString> next = m_inputSource ? m_inputSource() : torvbase::clsString();
        if (!next) {
            m_quit = true;
            return true;
        }
        torvbase::clsString line = std::move(*next);
        if (line.IsEmpty())
            return false;
        if (EqualsNoCase(SplitFirstWord(torvbase::text::View(line)).first, "quit")) {
            m_quit = true;
            return true;
        }
        m_heldLines.push_back(line);
    }
}

int clsChessApplication::LearnRandomSouls() {
    AbandonSearch();
    int n = torvbase::text::View(m_engine->SoulText()).empty()
                ? SoulSize
                : SoulTextValueCount(m_engine->SoulText());
    // The souls go to the tournament's engine under training, not to the
    // current engine: one without a soul still gives whole souls.
    if (n <= 0)
        n = SoulSize;
    std::vector<std::unique_ptr<clsPlayer>> entries;
    for (int i = 0; i < RandomSoulCount; ++i) {
        entries.push_back(std::make_unique<clsPlayer>(ToCls("random " + std::to_string(i)), nullptr));
        RandomCandidateValues(entries.back()->Parameters, n, torvbase::NextRandom);
    }
    for (int i = 0; i < RandomSoulCount && !LearningStopAsked(); ++i) {
        clsPlayer& entry = *entries[static_cast<size_t>(i)];
        const torvbase::clsString id(entry.Id);
        if (!files::ReplaceWithText(SoulFileName, Str(SoulFileLine(id, entry.Parameters)) + "\r\n"))
            ReportUnwritten("the soul file", SoulFileName);

        auto tourney = NewTourney(1, tourneyFile);
        for (int v = 0; v < entry.Parameters.Count; ++v)
            tourney->TraineeSoul.Add(entry.Parameters.GetAt(v));
        tourney->TraineeSoulName = id;
        if (!tourney->Start()) {
            Message("error: cannot start the tournament of soul " + std::to_string(i) + ": " + tourney->StartError());
            m_exitStatus = 1;
            break;
        }
        bool stopped = false;
        while (tourney->IsRunning()) {
            if (LearningStopAsked()) {
                stopped = true;
                break;
            }
            torvbase::platform::SleepMs(10);
        }
        if (stopped) {
            tourney->Cancel();
            break;
        }
        tourney->Join();
        if (tourney->Failed())
            m_exitStatus = 1;  // the tournament has said why
        // A soul is not scored by games that were not played.
        if (tourney->GamesMissing()) {
            Message("=================> " + std::to_string(i) + ": games not played, \\learnt stops");
            break;
        }
        if (tourney->Players.Count > 0)
            if (clsPlayer* first = tourney->Players.GetItemAt(0))
                entry.AddScore(first->Score());
        Message("=================> " + std::to_string(i) + " = " + std::to_string(entry.Score()));
    }
    return 0;
}

void clsChessApplication::ReportUnwritten(const std::string& what, const std::string& path) {
    Message("cannot write " + what + " " + path);
    m_exitStatus = 1;
}

void clsChessApplication::SaveGeneration(const std::string& file, int generation, const std::string& block,
                                         std::string& learning) {
    // The learning file is put in place whole with every block it should
    // hold: one that could not be written keeps what it held, and the next
    // generation that can be written brings it up to date.
    const std::string generationFile = learnfile::GenerationFileName(file, generation);
    if (!files::ReplaceWithText(generationFile, block))
        ReportUnwritten("the generation file", generationFile);
    learning += block;
    if (!files::ReplaceWithText(file, learning))
        ReportUnwritten("the learning file", file);
}

void clsChessApplication::CmdLearn(std::string_view rest) {
    WordReader words(rest);
    const std::string file = words.Next();
    const int generations = LeadingInt32(words.Next());
    const int engines = LeadingInt32(words.Next());
    const int ms = LeadingInt32(words.Next());
    const int maxMoves = LeadingInt32(words.Next());
    if (generations < 1 || engines < 1 || ms < 1 || maxMoves < 1) {
        Message("learn file generations engines_count ms_per_move max_moves");
        Message("sample: \\learn learn.csv 100 20 60 170");
        return;
    }
    LearnGenerations(file, generations, engines, ms, maxMoves);
}

// One \learn run, step by step: the start positions of the games file, the
// stored generations, the players with their engines, and for each
// generation its games, its ranking and the crossing of souls. Every line it
// prints is an engine message of the protocol in use.
struct GenerationsRun {
    GenerationsRun(App& app, const std::string& file, int engines, int msPerMove, int maxMoves)
        : app(app), file(file), engines(engines), msPerMove(msPerMove), maxMoves(maxMoves) {
        players.SetOwnsItems(true);
    }
    ~GenerationsRun() {
        // The players do not own their engines.
        players.Clear();
        for (clsEngineVelmora* engine : engineList)
            DeleteEngine(engine);
    }
    GenerationsRun(const GenerationsRun&) = delete;
    GenerationsRun& operator=(const GenerationsRun&) = delete;

    // The generations after the last stored one, while below `generations`.
    void Run(int generations) {
        if (!LoadStartPositions())
            return;
        // The stored generations. The file is rewritten whole after each
        // generation, so one that cannot be read is never written over.
        std::string learning;
        if (!files::ReadIfThere(file, learning)) {
            app.Message("can't read the learning file " + file);
            return;
        }
        const std::vector<std::string> stored = learnfile::SplitLines(learning);
        const learnfile::ResumePoint resume = learnfile::FindResume(stored);
        MakePlayers(stored, resume);
        for (int g = resume.generation + 1; g < generations; ++g) {
            app.Message("---------------------------- GENERATION " + std::to_string(g));
            if (!PlayGeneration(g))
                return;
            RankAndSave(g, learning);
            CrossSouls();
        }
    }

    // The lines of the games file beside the learning file; false (said)
    // when it gives none.
    bool LoadStartPositions() {
        gamesPath = learnfile::BesideFile(file, app.gamesFile);
        std::string text;
        if (files::LoadFile(gamesPath, text))
            for (std::string& line : learnfile::SplitLines(text))
                if (!Trim(line).empty())
                    bookLines.push_back(std::move(line));
        if (bookLines.empty()) {
            const std::string& name = app.gamesFile;
            app.Message("can't load book file: " + name.substr(name.find_last_of("/\\") + 1));
            return false;
        }
        app.Message("using " + std::to_string(bookLines.size()) + " book lines");
        return true;
    }

    // The stored lines as they are, then the players of the stored block
    // (name, score and soul) or new ones; a resumed run shows its ranking.
    void MakePlayers(const std::vector<std::string>& stored, const learnfile::ResumePoint& resume) {
        for (const std::string& line : stored)
            app.Message(line);
        app.Message("---------------------");
        const std::vector<std::string> block = learnfile::BlockLines(stored, resume);
        for (int j = 0; j < engines; ++j) {
            clsEngineVelmora* engine = NewVelmora(&app.m_engineShare, app.m_console);
            engine->Protocol = app.Protocol();
            engineList.push_back(engine);
            auto* player = new clsPlayer(ToCls(PlayerName(j)), engine);
            player->Protected = j == 0;
            if (static_cast<size_t>(j) < block.size()) {
                const learnfile::StoredPlayer s = learnfile::ParseBlockLine(block[static_cast<size_t>(j)]);
                player->Name = ToCls(s.name);
                player->SetScore(s.score);
                player->Protected = EqualsNoCase(s.name, "ORIGINAL");
                if (player->Protected)
                    engine->ResetSoul();
                else
                    engine->ParseSoul(ToCls(s.name + "=" + s.soul));
            } else if (j % 2 == 1) {
                // New players (and those beyond the stored block): odd ones get a random soul.
                engine->RandomSoul();
            }
            app.Message(std::to_string(j) + ":\t" + Str(engine->SoulText()));
            players.Add(player);
        }
        if (resume.generation > 0) {
            RankPlayers(players);
            for (int r = 0; r < players.Count; ++r)
                app.Message("\t" + std::to_string(r + 1) + "\t" + Str(players.GetItemAt(r)->ToString()));
        }
    }

    // A start position of the games file that the current engine scores
    // within the margin; empty (said) when none is found in the draws.
    std::string BalancedPosition() {
        for (int attempt = 0; attempt < app.balancedPositionDraws; ++attempt) {
            const std::string& line =
                bookLines[RandomBelow(torvbase::NextRandom(), static_cast<uint32_t>(bookLines.size()))];
            std::string candidate = learnfile::StartPosition(line);
            if (Trim(candidate).empty())
                continue;
            app.m_engine->SetPositionText(ToCls(candidate));
            uint64_t nodes = 0;
            const int score = app.m_engine->SearchFixedDepth(BalanceDepth, nodes);
            if (score >= -BalancedMargin && score <= BalancedMargin)
                return candidate;
        }
        app.Message("no balanced start position in " + gamesPath + " after " +
                    std::to_string(app.balancedPositionDraws) + " draws");
        return {};
    }

    // The two games of players i and j from one start position, each with
    // White once; false when the run is to stop.
    bool PlayPair(int g, int i, int j) {
        clsPlayer* pi = players.GetItemAt(i);
        clsPlayer* pj = players.GetItemAt(j);
        const std::string fen = BalancedPosition();
        if (fen.empty())
            return false;
        app.m_engine->ShowBoard();
        app.Message("");
        app.Message("Generation " + std::to_string(g));
        app.Message("");
        app.Message(std::to_string(i + 1) + "-" + std::to_string(j + 1) + " '" + Str(pi->Name) + "' " +
                    std::to_string(pi->Score()) + " vs '" + Str(pj->Name) + "' " + std::to_string(pj->Score()));
        const unsigned ms = static_cast<unsigned>(msPerMove);
        // A game that could not be played (said) ends the run unscored.
        std::optional<int> r = app.PlayGame(pi->Engine, pj->Engine, ms, maxMoves, fen);
        if (!r)
            return false;
        pi->AddScore(*r);
        pj->AddScore(-*r);
        if (app.LearningStopAsked())
            return false;
        r = app.PlayGame(pj->Engine, pi->Engine, ms, maxMoves, fen);
        if (!r)
            return false;
        pj->AddScore(*r);
        pi->AddScore(-*r);
        return !app.LearningStopAsked();
    }

    // Every pair of players, in list order; false when the run is to stop.
    bool PlayGeneration(int g) {
        for (int i = 0; i < players.Count; ++i)
            for (int j = i + 1; j < players.Count; ++j)
                if (!PlayPair(g, i, j))
                    return false;
        return true;
    }

    // The ranking of generation g said and stored, the best soul shown.
    void RankAndSave(int g, std::string& learning) {
        RankPlayers(players);
        app.Message("");
        std::vector<std::string> texts;
        for (int r = 0; r < players.Count; ++r) {
            clsPlayer* p = players.GetItemAt(r);
            app.Message("'" + Str(p->Name) + "' = " + std::to_string(p->Score()));
            texts.push_back(Str(p->ToString()));
        }
        app.SaveGeneration(file, g, learnfile::RankingBlock(g, texts), learning);
        app.Message("----------------------------------");
        app.Message(Str(players.GetItemAt(0)->Engine->SoulText()));
        app.Message("----------------------------------");
    }

    // Some lower-ranked souls are crossed with higher-ranked ones; every
    // place of the ranking can be drawn. The scores start again from 0.
    void CrossSouls() {
        for (int k = 0; k < engines / 8 + 1; ++k) {
            const int a = static_cast<int>(RandomBelow(torvbase::NextRandom(), static_cast<uint32_t>(engines)));
            const int b = static_cast<int>(RandomBelow(torvbase::NextRandom(), static_cast<uint32_t>(engines)));
            clsPlayer* lower = players.GetItemAt(std::max(a, b));
            clsPlayer* higher = players.GetItemAt(std::min(a, b));
            if (a == b || !lower || !higher || lower->Protected)
                continue;
            lower->Engine->CrossSouls(higher->Engine);
        }
        for (int r = 0; r < players.Count; ++r)
            players.GetItemAt(r)->SetScore(0);
    }

    App& app;
    const std::string& file;
    const int engines;
    const int msPerMove;
    const int maxMoves;
    std::string gamesPath;
    std::vector<std::string> bookLines;
    torvbase::clsCollection<clsPlayer> players;
    std::vector<clsEngineVelmora*> engineList;
};

int clsChessApplication::LearnGenerations(const std::string& file, int generations, int engines, int msPerMove,
                                          int maxMoves) {
    if (engines > PlayerNameCount) {
        Message("\\learn: at most " + std::to_string(PlayerNameCount) + " engines");
        return 0;
    }
    AbandonSearch();
    m_searchState = LearningRun;
    GenerationsRun(*this, file, engines, msPerMove, maxMoves).Run(generations);
    m_searchState = SearchIdle;
    return 0;
}

}  // namespace trvChess
