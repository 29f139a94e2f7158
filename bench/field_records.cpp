// Record fields: the byte forms a row record is made of (raw forms appended
// to a byte string and read back, file forms written and read) and the
// conversions through the text form, for a row of one field per type.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "orvalle/fields/clsfield.h"

using namespace orvalle;

namespace {

// The int array 'l' must stay last: MakeRow fills row.back(), BM_FileRow reads the last field into
// a separate one and BM_ArrayLineForm takes row.back().
constexpr char kRowLetters[] = "LTDFUBCHISl";

std::vector<std::unique_ptr<clsField>> MakeRow() {
    std::vector<std::unique_ptr<clsField>> row;
    for (const char* p = kRowLetters; *p; ++p) {
        row.emplace_back(CreateField(*p));
        row.back()->SetText(clsString("17/12/2026 10:30"), 0);
    }
    for (int k = 0; k < 100; ++k) row.back()->SetInt(k, k);  // the int array
    return row;
}

void BM_AppendRow(benchmark::State& state) {
    const int key = static_cast<int>(state.range(0));
    const auto row = MakeRow();
    clsString buffer;
    for (auto _ : state) {
        // Without this the buffer would grow with every pass, and the byte count after the loop,
        // which takes its length as one row, would be wrong.
        buffer.Clear();
        for (const auto& f : row) f->AppendBinary(key, buffer);
        benchmark::DoNotOptimize(buffer.GetText());
    }
    state.SetBytesProcessed(state.iterations() * buffer.Length());
}
BENCHMARK(BM_AppendRow)->Arg(0)->Arg(0x5EED);

void BM_SetRawRow(benchmark::State& state) {
    auto row = MakeRow();
    clsString buffer;
    for (const auto& f : row) f->AppendBinary(0, buffer);
    for (auto _ : state) {
        const char* p = buffer.GetText();
        const char* end = p + buffer.Length();
        // SetRaw returns how far to advance, so the fields must be read in the order and with the
        // key (0) they were appended with.
        for (auto& f : row) p += f->SetRaw(0, p, end);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * buffer.Length());
}
BENCHMARK(BM_SetRawRow);

void BM_FileRow(benchmark::State& state) {
    const int key = static_cast<int>(state.range(0));
    auto row = MakeRow();
    clsFile file;
    file.Handle = std::tmpfile();
    if (!file.Handle) {
        state.SkipWithError("no temporary file");
        return;
    }
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(file.Handle);
        for (const auto& f : row) f->WriteBinary(key, file);
        bytes = std::ftell(file.Handle);
        // C requires a repositioning between writing and reading on one stream; this one also goes
        // back to the row's first byte. The rewind at the top of the pass makes each row overwrite
        // the last, so ftell gives the size of one row.
        std::rewind(file.Handle);
        auto fresh = std::unique_ptr<clsField>(CreateField('l'));
        // Stops before the last field: of the 11, indexes 0 to 9 are read in place and the array
        // goes into a field created anew each pass.
        for (size_t k = 0; k + 1 < row.size(); ++k) row[k]->ReadBinary(key, file);
        fresh->ReadBinary(key, file);
        benchmark::DoNotOptimize(fresh->Count());
    }
    // Doubled because each pass writes the row and reads it back.
    state.SetBytesProcessed(state.iterations() * bytes * 2);
}
BENCHMARK(BM_FileRow)->Arg(0)->Arg(0x5EED);

void BM_GettersThroughText(benchmark::State& state) {
    const auto row = MakeRow();
    for (auto _ : state) {
        for (const auto& f : row) {
            benchmark::DoNotOptimize(f->AsInt(0));
            benchmark::DoNotOptimize(f->AsDouble(0));
        }
    }
    // Two getters a field: 22 items a pass for the 11 fields.
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<long>(row.size()));
}
BENCHMARK(BM_GettersThroughText);

void BM_ArrayLineForm(benchmark::State& state) {
    const auto row = MakeRow();
    const clsField& array = *row.back();
    const clsString separator(";");
    for (auto _ : state) {
        const clsString line = array.GetAsLine(separator);
        // The receiving field is created inside the loop, so its construction is timed along with
        // both conversions.
        std::unique_ptr<clsField> back(CreateField('l'));
        back->SetFromLine(line, separator);
        benchmark::DoNotOptimize(back->Count());
    }
    state.SetItemsProcessed(state.iterations() * array.Count());
}
BENCHMARK(BM_ArrayLineForm);

}  // namespace
