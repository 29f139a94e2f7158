// The expression parser: a fixed mix of formulas (arithmetic, text, list and
// logic functions, variables) computed over and over in one parser, reported
// as formulas per second. The states and stacks are reused, so once warm a
// computation should allocate nothing: the "allocs/formula" counter counts
// the heap allocations made inside the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "orvalle/parser/parser.h"
#include "orvalle/parser/tests/test_owner.h"

namespace {

std::atomic<long long> g_allocations{0};

constexpr const char* Mix[] = {
    "1+2*3-4/5",
    "(x+y)*2^3 - x\\2",
    "FS('total: ', x*y, ' units')",
    "FSUM(',', '1,2,3,4,5')",
    "FTOKEN('alpha,beta,gamma,delta', ',', 2)",
    "IF(x > 2 AND y < 10, 'big', 'small')",
    "FSET('z', x + 1) + z",
    "MAX(x, y, 7) & '/' & MIN(1, 2)",
    "t #% 'h%o' AND FLEN(t) = 5",
    "ROUND(x / 3, 2)",
    "FCASE(t, 0) & FMID(t, 2, 3)",
    "FSUBST(t, 'l', 'L')",
};
constexpr int MixSize = static_cast<int>(sizeof(Mix) / sizeof(Mix[0]));

}  // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_FormulaMix(benchmark::State& state) {
    orvalle::testing::TestOwner owner;
    orvalle::clsParser parser(&owner);
    parser.SetVariable("x", orvalle::clsParserValue(4.0));
    parser.SetVariable("y", orvalle::clsParserValue(9.0));
    parser.SetVariable("t", orvalle::clsParserValue("Hello"));
    torvbase::clsString formulas[MixSize];
    for (int i = 0; i < MixSize; ++i) formulas[i] = Mix[i];
    torvbase::clsString result;
    // Warm up: every formula once, and every one must compute.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < MixSize; ++i) {
            if (parser.Compute(formulas[i], result, false) != 0) {
                state.SkipWithError(Mix[i]);
                return;
            }
        }
    }
    const long long before = g_allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < MixSize; ++i) {
            parser.Compute(formulas[i], result, false);
            benchmark::DoNotOptimize(result.GetText());
        }
    }
    const long long allocations = g_allocations.load() - before;
    const double computed = static_cast<double>(state.iterations()) * MixSize;
    state.SetItemsProcessed(state.iterations() * MixSize);
    state.counters["allocs/formula"] = computed > 0 ? static_cast<double>(allocations) / computed : 0.0;
    state.counters["formulas/s"] = benchmark::Counter(computed, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormulaMix);

// One formula of each kind on its own, to see where the time goes.
static void BM_Formula(benchmark::State& state) {
    orvalle::testing::TestOwner owner;
    orvalle::clsParser parser(&owner);
    parser.SetVariable("x", orvalle::clsParserValue(4.0));
    parser.SetVariable("y", orvalle::clsParserValue(9.0));
    parser.SetVariable("t", orvalle::clsParserValue("Hello"));
    const torvbase::clsString formula(Mix[state.range(0)]);
    torvbase::clsString result;
    parser.Compute(formula, result, false);
    for (auto _ : state) {
        parser.Compute(formula, result, false);
        benchmark::DoNotOptimize(result.GetText());
    }
    state.SetLabel(Mix[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Formula)->DenseRange(0, MixSize - 1);

namespace {

// "a0<sep>a1<sep>...": count distinct names, each followed by the given text.
torvbase::clsString NameList(int count, const char* after, const char* sep) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += sep;
        text += "a" + std::to_string((i * 7919L) % count);  // not in name order
        text += after;
    }
    return torvbase::clsString(text.c_str());
}

}  // namespace

// FPARSE of a formula naming many distinct variables.
static void BM_FParseDistinctNames(benchmark::State& state) {
    orvalle::testing::TestOwner owner;
    orvalle::clsParser parser(&owner);
    const int count = static_cast<int>(state.range(0));
    parser.SetVariable("f", orvalle::clsParserValue(NameList(count, "", "+")));
    const torvbase::clsString formula("FLEN(FPARSE('P', f))");
    torvbase::clsString result;
    for (auto _ : state) {
        if (parser.Compute(formula, result, false) != 0) state.SkipWithError("FPARSE failed");
        benchmark::DoNotOptimize(result.GetText());
    }
    state.counters["names/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FParseDistinctNames)->Arg(30000)->Arg(120000)->Unit(benchmark::kMillisecond);

// FSETVARS storing many distinct names into freshly reset scopes.
static void BM_FSetVarsDistinctNames(benchmark::State& state) {
    orvalle::testing::TestOwner owner;
    orvalle::clsParser parser(&owner);
    const int count = static_cast<int>(state.range(0));
    const torvbase::clsString pairs = NameList(count, "=1", ";");
    const torvbase::clsString formula("FSETVARS(p, ';', 0)");
    torvbase::clsString result;
    for (auto _ : state) {
        parser.SetVariable("p", orvalle::clsParserValue(pairs));
        if (parser.Compute(formula, result, false) != 0) state.SkipWithError("FSETVARS failed");
        benchmark::DoNotOptimize(result.GetText());
    }
    state.counters["names/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FSetVarsDistinctNames)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
