// Stockfish as the peer of the perft benchmarks: started once through a pipe,
// given `position fen ...` and `go perft N`, timed until it prints
// "Nodes searched". The positions both sides count are listed here.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "torvbase/platform/process.h"

namespace perfbench {

inline constexpr char StockfishPath[] = "/usr/games/stockfish";

struct PerftPosition {
    const char* name;
    const char* fen;
    int depth;
    std::uint64_t leaves;
};

// The start position, kiwipete and three positions of the standard perft
// suite: both castlings with all four rooks, promotions of both sides with
// knights to take, and doubled rooks on the seventh ranks.
inline constexpr PerftPosition PerftPositions[] = {
    {"Start6", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ULL},
    {"Kiwipete5", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ULL},
    {"Castlings6", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 6, 179862938ULL},
    {"Promotions6", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, 71179139ULL},
    {"Rooks6", "7k/RR6/8/8/8/8/rr6/7K w - - 0 1", 6, 44956585ULL},
};

class StockfishPeer {
public:
    // The one peer of the program, started on first use; null when it cannot run.
    static StockfishPeer* Get() {
        static StockfishPeer peer;
        return peer.ready_ ? &peer : nullptr;
    }

    static bool Installed() { return std::filesystem::exists(StockfishPath); }

    // Leaves of the position at the depth by the peer's own count, 0 on failure.
    std::uint64_t Perft(const PerftPosition& p) {
        const std::string command = "position fen " + std::string(p.fen) + "\ngo perft " + std::to_string(p.depth) + "\n";
        if (!child_.WriteInput(command.data(), command.size())) return 0;
        std::string line;
        if (!ReadUntil([](std::string_view l) { return l.starts_with("Nodes searched"); }, line)) return 0;
        const std::size_t colon = line.find(':');
        return colon == std::string::npos ? 0 : std::stoull(line.substr(colon + 1));
    }

private:
    StockfishPeer() {
        if (!Installed()) return;
        if (child_.Start(StockfishPath, {}, "") != torvbase::platform::StartResult::Started) return;
        const std::string hello = "uci\n";
        std::string line;
        ready_ = child_.WriteInput(hello.data(), hello.size()) &&
                 ReadUntil([](std::string_view l) { return l == "uciok"; }, line);
    }
    ~StockfishPeer() {
        if (ready_) child_.WriteInput("quit\n", 5);
        child_.Stop(1000, 1000);
    }

    // Reads lines until one satisfies done (returned in line); false when the
    // output ends or stays silent for a minute.
    bool ReadUntil(const std::function<bool(std::string_view)>& done, std::string& line) {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending_.erase(0, end + 1);
                if (done(line)) return true;
                continue;
            }
            char buffer[4096];
            const long n = child_.ReadOutput(buffer, sizeof buffer, 60000);
            if (n <= 0) return false;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    torvbase::platform::ChildProcess child_;
    std::string pending_;
    bool ready_ = false;
};

// One case per position that counts it with ours and then with the peer,
// each timed on the wall clock. Five repetitions make five interleaved pairs;
// "speed" is the peer's time over ours (above 1: ours is faster), shown per
// pair and as median, min and max. Without the peer the cases are not
// registered.
inline void RegisterSideBySide(const char* prefix, const std::function<std::uint64_t(const PerftPosition&)>& ours) {
    if (!StockfishPeer::Installed()) {
        std::fprintf(stderr, "%s not found: the side-by-side cases are left out\n", StockfishPath);
        return;
    }
    for (const PerftPosition& p : PerftPositions) {
        const std::string name = std::string(prefix) + "VsStockfish" + p.name;
        benchmark::RegisterBenchmark(name.c_str(), [&p, ours](benchmark::State& state) {
            StockfishPeer* peer = StockfishPeer::Get();
            if (peer == nullptr) {
                state.SkipWithError("stockfish did not start");
                return;
            }
            using Clock = std::chrono::steady_clock;
            double oursSeconds = 0, peerSeconds = 0;
            for (auto _ : state) {
                const auto t0 = Clock::now();
                const std::uint64_t a = ours(p);
                const auto t1 = Clock::now();
                const std::uint64_t b = peer->Perft(p);
                const auto t2 = Clock::now();
                if (a != p.leaves || b != p.leaves) state.SkipWithError("wrong perft count");
                oursSeconds += std::chrono::duration<double>(t1 - t0).count();
                peerSeconds += std::chrono::duration<double>(t2 - t1).count();
                state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            }
            const double n = static_cast<double>(state.iterations());
            state.counters["ours_ms"] = 1000 * oursSeconds / n;
            state.counters["stockfish_ms"] = 1000 * peerSeconds / n;
            state.counters["speed"] = oursSeconds > 0 ? peerSeconds / oursSeconds : 0;
        })->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5)
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    }
}

}  // namespace perfbench
