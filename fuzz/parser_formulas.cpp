// Computes arbitrary formula text with a parser under a test owner whose file
// functions are confined to a temporary folder holding one small file. Each
// input is computed twice in a fresh parser (the second pass reuses its states), and its
// text is also compiled as a formula tree. Inputs may hold several formulas
// separated by line feeds, so one formula can set up variables or macros for
// the next.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "orvalle/parser/opertree.h"
#include "orvalle/parser/parser.h"
#include "orvalle/parser/tests/test_owner.h"

namespace {

orvalle::testing::TestOwner& Owner() {
    static orvalle::testing::TestOwner owner = [] {
        orvalle::testing::TestOwner o;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("velmora_parser_fuzz_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "note.txt") << "a,b,c";
        o.Folder = folder.string();
        o.Globals = {{"g", "1"}, {"FE_rate", "0.2"}};
        o.Results["select * from P"] = {{{"Tipo", "2"}, {"Testo", "x"}}};
        return o;
    }();
    return owner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    orvalle::clsParser parser(&Owner());
    const std::string input(reinterpret_cast<const char*>(data), size);

    torvbase::clsOperTree tree;
    tree.Compile(torvbase::clsString(input.c_str()), true);
    torvbase::clsStrings names;
    tree.CollectParameters(names);

    size_t start = 0;
    for (int pass = 0; pass < 2; ++pass) {
        start = 0;
        while (start <= input.size()) {
            size_t end = input.find('\n', start);
            if (end == std::string::npos) end = input.size();
            torvbase::clsString formula;
            formula.Assign(static_cast<int>(end - start), input.data() + start, 0);
            torvbase::clsString result;
            const int code = parser.Compute(formula, result, pass == 1);
            if (code != 0 && !result.IsEmpty()) __builtin_trap();
            if (parser.GetStateIndex() != 0) __builtin_trap();
            torvbase::clsString error;
            if (parser.GetErrorText(error) != (code < 0 ? 1 : code)) __builtin_trap();
            start = end + 1;
        }
    }
    Owner().ClearRecords();
    return 0;
}
