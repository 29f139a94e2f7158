// Test support for the games library: a fresh folder per test below the build
// folder, file helpers and an own engine without a table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "chess/engines/engine_velmora.h"
#include "torvbase/clsstring.h"

namespace gamestest {

inline std::string Std(const torvbase::clsString& s) {
    return s.GetText() ? std::string(s.GetText(), static_cast<size_t>(s.Length())) : std::string();
}

inline std::unique_ptr<trvChess::clsEngineVelmora> NewEngine() {
    return std::make_unique<trvChess::clsEngineVelmora>(nullptr, "velmora", nullptr);
}

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

inline std::filesystem::path DataFile(const char* name) { return std::filesystem::path(VELMORA_TEST_DATA) / name; }

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("games ") + info->test_suite_name() + " " + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = std::filesystem::path(VELMORA_BINARY_DIR) / "tmp" / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A copy of a data file in the folder; its path.
    std::string Copy(const char* name) {
        const std::filesystem::path to = dir / name;
        std::filesystem::copy_file(DataFile(name), to, std::filesystem::copy_options::overwrite_existing);
        return to.string();
    }

    std::filesystem::path dir;
};

}  // namespace gamestest
