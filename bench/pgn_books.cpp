// Book building from a PGN file: every game replayed whole into the book,
// with and without the position statistics, beside polyglot make-book on the
// same file (when polyglot is installed). The file is named by the
// environment variable VELMORA_PGN (skipped when it is not set); the file
// with a brace left open is made here.
//   VELMORA_PGN=/path/games.pgn bench_pgn_books
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chess/engines/engine_velmora.h"
#include "chess/games/pgn_file.h"
#include "torvbase/platform/filesystem.h"

namespace {

using namespace trvChess;

void BuildBook(benchmark::State& state, bool statistics) {
    const char* source = std::getenv("VELMORA_PGN");
    if (!source || !*source) {
        state.SkipWithError("set VELMORA_PGN to a PGN file");
        return;
    }
    // Statistics go beside the PGN file: read a copy in the temporary folder.
    std::string path = source;
    if (statistics) {
        std::vector<std::uint8_t> bytes;
        if (!torvbase::platform::ReadRegularFile(source, bytes)) {
            state.SkipWithError("cannot read VELMORA_PGN");
            return;
        }
        path = torvbase::platform::TempFolder() + "/velmora_bench_books.pgn";
        std::FILE* f = torvbase::platform::OpenFile(path, "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            if (f) std::fclose(f);
            state.SkipWithError("cannot write the copy");
            return;
        }
        std::fclose(f);
    }
    auto engine = std::make_unique<clsEngineVelmora>(nullptr, "Velmora", nullptr);
    std::int64_t games = 0;
    int entries = 0;
    for (auto _ : state) {
        clsPGNFile reader;
        games += reader.ParseFile(path.c_str(), engine.get(), 0, statistics);
        if (reader.ReadFailed) {
            state.SkipWithError("cannot read VELMORA_PGN");
            break;
        }
        entries = reader.Book.GetCount();
    }
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["entries"] = entries;
    if (statistics) {
        torvbase::platform::RemoveFile(path);
        torvbase::platform::RemoveFile(clsPGNFile::StatisticsPath(path.c_str()).GetText());
    }
}

void BM_BookFromPgn(benchmark::State& state) { BuildBook(state, false); }
BENCHMARK(BM_BookFromPgn)->Unit(benchmark::kMillisecond);

void BM_BookAndStatisticsFromPgn(benchmark::State& state) { BuildBook(state, true); }
BENCHMARK(BM_BookAndStatisticsFromPgn)->Unit(benchmark::kMillisecond);

// A file whose second game holds a "{" never closed, the games after it
// without any "}": the time grows with the file's size alone. The argument
// is the size in MiB.
void BM_BookFromPgnWithAnOpenBrace(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string game =
        "[Event \"x\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 "
        "5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0\n\n";
    std::string text = game + "[Event \"stray\"]\n\n1. d4 { a brace left open\n";
    while (text.size() < size) text += game;
    const std::string path = torvbase::platform::TempFolder() + "/velmora_bench_open_brace.pgn";
    std::FILE* f = torvbase::platform::OpenFile(path, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        if (f) std::fclose(f);
        state.SkipWithError("cannot write the file");
        return;
    }
    std::fclose(f);
    auto engine = std::make_unique<clsEngineVelmora>(nullptr, "Velmora", nullptr);
    int games = 0;
    for (auto _ : state) {
        clsPGNFile reader;
        games = reader.ParseFile(path.c_str(), engine.get(), 0, false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["games"] = games;
    torvbase::platform::RemoveFile(path);
}
BENCHMARK(BM_BookFromPgnWithAnOpenBrace)->Arg(4)->Arg(15)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond);

// The peer: polyglot make-book over the same file, a process per run.
void BM_PolyglotMakeBook(benchmark::State& state) {
    constexpr const char* Polyglot = "/usr/games/polyglot";
    const char* source = std::getenv("VELMORA_PGN");
    if (!source || !*source) {
        state.SkipWithError("set VELMORA_PGN to a PGN file");
        return;
    }
    if (!torvbase::platform::IsExecutableFile(Polyglot)) {
        state.SkipWithError("polyglot is not installed");
        return;
    }
    const std::string out = torvbase::platform::TempFolder() + "/velmora_bench_polyglot.bin";
    const std::string command =
        std::string(Polyglot) + " make-book -pgn '" + source + "' -bin '" + out + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("polyglot make-book failed");
            break;
        }
    torvbase::platform::RemoveFile(out);
}
BENCHMARK(BM_PolyglotMakeBook)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
