// Helpers of the external-engine tests: a temporary folder of fake engine
// scripts, polling with deadlines, and a referee board for legality.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chess/engines/engine_external.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/process.h"
#include "torvbase/tests/script_folder.h"

namespace exttest {

namespace fs = std::filesystem;
namespace pf = torvbase::platform;
using trvChess::clsExternalEngine;
using torvbase::clsString;

// Polls pred every 2 ms until it holds or ms have passed.
inline bool WaitFor(const std::function<bool()>& pred, int ms) {
    const auto until = pf::ProcessClockMs() + ms;
    for (;;) {
        if (pred()) return true;
        if (pf::ProcessClockMs() > until) return false;
        pf::SleepMs(2);
    }
}

// Polls ReadReply until the engine is ready; false on the time-out.
inline bool WaitReady(clsExternalEngine& e, int ms) {
    return WaitFor(
        [&] {
            e.ReadReply();
            return e.Ready;
        },
        ms);
}

// The first non-empty reply within ms (empty text when none came).
inline std::string NextReply(clsExternalEngine& e, int ms) {
    std::string reply;
    WaitFor(
        [&] {
            const clsString r = e.ReadReply();
            if (!r.IsEmpty()) reply = r.GetText();
            return !reply.empty();
        },
        ms);
    return reply;
}

// The argument of the next "move" reply within ms, "result ..." replies
// skipped; empty when none came.
inline std::string NextMove(clsExternalEngine& e, int ms) {
    const auto until = pf::ProcessClockMs() + ms;
    for (;;) {
        const int left = static_cast<int>(until - pf::ProcessClockMs());
        if (left <= 0) return std::string();
        const std::string r = NextReply(e, left);
        if (r.rfind("move ", 0) == 0) {
            std::string m = r.substr(5);
            const auto blank = m.find(' ');
            if (blank != std::string::npos) m.resize(blank);
            std::string plain;
            for (char c : m)
                if (c != '=') plain += c;
            return plain;
        }
    }
}

inline std::vector<std::string> ReadLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A folder of its own for each test, below the build folder (a system
// temporary folder may forbid running programs).
class TempFolderTest : public torvbase::testing::ScriptFolderTest {
protected:
    TempFolderTest() : ScriptFolderTest("external") {}
};

// Legality of the moves of a game, judged by the own engine.
class Referee {
public:
    Referee()
        : engine_(std::make_unique<trvChess::clsEngineVelmora>(nullptr, clsString("referee"),
                                                               &torvbase::ConsoleOutput)) {
        engine_->SetPositionText(trvChess::StartFen);
    }

    // Plays the move when it is legal; false otherwise.
    bool Play(const std::string& move) {
        if (move.size() < 4 || move.size() > 5) return false;
        return engine_->PlayMoveText(clsString(move.c_str()));
    }

    // Every legal move in coordinates, in a fixed order.
    std::vector<std::string> LegalMoves() {
        const clsString fen = engine_->GetPositionText();
        std::vector<std::string> moves;
        for (char f1 = 'a'; f1 <= 'h'; ++f1)
            for (char r1 = '1'; r1 <= '8'; ++r1)
                for (char f2 = 'a'; f2 <= 'h'; ++f2)
                    for (char r2 = '1'; r2 <= '8'; ++r2) {
                        const std::string m{f1, r1, f2, r2};
                        for (const std::string& c : {m, m + "q"}) {
                            engine_->SetPositionText(fen);
                            if (engine_->PlayMoveText(clsString(c.c_str()))) {
                                moves.push_back(c);
                                break;
                            }
                        }
                    }
        engine_->SetPositionText(fen);
        return moves;
    }

    bool GameOver() { return engine_->GameState() != 1; }

private:
    std::unique_ptr<trvChess::clsEngineVelmora> engine_;
};

}  // namespace exttest

namespace exttest {

// True while a process with this id runs; a zombie left to a parent that
// does not reap counts as ended.
inline bool ProcessRuns(int pid) {
    if (pid <= 0 || !pf::ProcessExists(pid)) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return true;
    return text[close + 2] != 'Z';
}

}  // namespace exttest
