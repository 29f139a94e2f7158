// The fixture of the tournament tests with fake engines: a folder with both
// fake engine scripts, a tournament file run through the built program and
// readers of the games it leaves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chess/app/tests/tourney_support.h"
#include "torvbase/platform/process.h"

namespace apptest {

class TourneyFakes : public torvbase::testing::ScriptFolderTest {
protected:
    TourneyFakes() : ScriptFolderTest("tourney") {}

    void SetUp() override {
        ScriptFolderTest::SetUp();
        uci = Script("uci.sh", FakeUci);
        xboard = Script("xboard.sh", FakeXBoard);
    }

    // Writes the tournament file and runs it to its end.
    RunResult Run(const std::string& xml, int timeoutMs = 30000) {
        std::ofstream(dir / "t.xml") << xml;
        RunResult r = RunTourney(dir, "t.xml", timeoutMs);
        EXPECT_TRUE(r.ended) << r.output;
        return r;
    }
    std::string Game(int round, int game, const char* ext = "pgn") const {
        return ReadFile(dir / "logs" / ("t.T1.R" + std::to_string(round) + ".G" + std::to_string(game) + "." + ext));
    }
    EngineSpec Uci(const std::string& name, const std::string& moves) const { return {name, "uci", uci, moves}; }
    EngineSpec XBoard(const std::string& name, const std::string& moves) const {
        return {name, "xboard", xboard, moves};
    }
    static std::string Options(int gameMs = 5000, int threads = 2, int rounds = 1) {
        return "<rounds>" + std::to_string(rounds) + "</rounds><logfolder>logs</logfolder><threads>" +
               std::to_string(threads) + "</threads><clock game_ms=\"" + std::to_string(gameMs) +
               "\" increment_ms=\"100\"/>";
    }

    // The process ids the fake engines wrote to "events" as they started.
    std::vector<int> StartedPids() const {
        std::vector<int> pids;
        std::ifstream events(dir / "events");
        for (std::string word, pid; events >> word >> pid;)
            if (word == "open")
                pids.push_back(std::stoi(pid));
        return pids;
    }
    // Both games of a stopped tournament written as aborted, every engine gone.
    void ExpectBothGamesAborted(const std::vector<int>& pids) const {
        for (int pid : pids)
            EXPECT_FALSE(torvbase::platform::ProcessExists(pid)) << pid;
        for (int g : {1, 2}) {
            const std::string pgn = Game(1, g);
            EXPECT_EQ(Tag(pgn, "Result"), "*") << pgn;
            EXPECT_EQ(Tag(pgn, "Reason"), "game aborted");
            EXPECT_TRUE(std::filesystem::exists(dir / "logs" / ("t.T1.R1.G" + std::to_string(g) + ".log")));
        }
        EXPECT_EQ(MoveSection(Game(1, 1)), "1. e2e4 *");
    }

    std::string uci, xboard;
};

}  // namespace apptest
