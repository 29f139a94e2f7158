// Keyed lookups (halving on sorted collections, linear otherwise) and the
// growth of the pointer array.
#include <benchmark/benchmark.h>

#include <string>

#include "torvbase/clscollection.h"
#include "torvbase/clspcollection.h"

using namespace torvbase;

namespace {

// The multiplier 7919 is a prime that shares no factor with the sizes used here, so each key from
// 0 to n-1 comes once, out of order: n = 8 gives key0, key7, key6 down to key1. The int product
// would overflow for n much above 271,000.
clsStrings MakeKeys(int n, bool sorted) {
    clsStrings list;
    for (int i = 0; i < n; ++i) {
        const std::string key = "key" + std::to_string((i * 7919) % n);
        list.AddValue(key.c_str(), clsString("v"), false);
    }
    if (sorted) list.Sort();
    return list;
}

void Find(benchmark::State& state, bool sorted) {
    const int n = static_cast<int>(state.range(0));
    const clsStrings list = MakeKeys(n, sorted);
    // Built before the loop, so the conversion is not timed. The probe key was added 7th of 8,
    // 108th of 1000 and 94,108th of 100,000, so unsorted times need not grow in step with n.
    const clsVariantString probe(("key" + std::to_string(n / 3)).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(list.Find(probe));
}

void BM_FindSorted(benchmark::State& state) { Find(state, true); }
void BM_FindUnsorted(benchmark::State& state) { Find(state, false); }
BENCHMARK(BM_FindSorted)->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindUnsorted)->Arg(8)->Arg(1000)->Arg(100000);

void BM_PCollectionAdd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new collection each pass, so its growth from empty and its destruction are both timed.
        clsPCollection<unsigned long long> keys;
        for (int i = 0; i < n; ++i) keys.AddValue(static_cast<unsigned long long>(i));
        benchmark::DoNotOptimize(keys.Count);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PCollectionAdd)->Arg(1000)->Arg(100000);

void BM_StringsSplitJoin(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + ",";
    const clsString input(text.c_str());
    for (auto _ : state) {
        clsStrings list;
        list.Split(input, ',', 2);
        benchmark::DoNotOptimize(list.Join(clsString(","), true));
    }
}
BENCHMARK(BM_StringsSplitJoin);

}  // namespace
