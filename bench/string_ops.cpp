// clsString: the cost of exact growth against reserving first, and the
// number and comparison paths that protocol and book code run often.
#include <benchmark/benchmark.h>

#include "torvbase/clsstring.h"

using torvbase::clsString;

// Appends n five-byte pieces to a string that starts empty with no room set aside, so the cost of
// enlarging the buffer is part of the time. With Arg(4096) the text ends at 20,480 bytes.
static void BM_AppendExactGrowth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        clsString s;
        for (int i = 0; i < n; ++i) s.Append("move ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
    // One item is one append, so the rates of the three sizes compare directly.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendExactGrowth)->Arg(16)->Arg(256)->Arg(4096);

static void BM_AppendReserved(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        clsString s;
        // Asks for the exact final length, 80 for n = 16, before the first append.
        s.Reserve(5 * n, false, false);
        for (int i = 0; i < n; ++i) s.Append("move ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendReserved)->Arg(16)->Arg(256)->Arg(4096);

static void BM_ToDouble(benchmark::State& state) {
    const clsString text("1,234,567.890123");
    for (auto _ : state) benchmark::DoNotOptimize(text.ToDouble(0.0));
}
BENCHMARK(BM_ToDouble);

static void BM_FromDouble(benchmark::State& state) {
    clsString s;
    for (auto _ : state) {
        s.FromDouble(1234.5678, -1);
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_FromDouble);

static void BM_CaseBlindEquality(benchmark::State& state) {
    const clsString a("setoption name Hash value 64");
    // Same 28 characters as a, differing only in case, so neither length nor an early mismatch
    // settles a case-blind comparison.
    const clsString b("SETOPTION NAME HASH VALUE 64");
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CaseBlindEquality);
