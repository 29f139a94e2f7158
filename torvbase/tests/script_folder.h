// Test support: a fresh folder for each test, with executable /bin/sh scripts
// written into it. It lies below the build folder, since a system temporary
// folder may forbid running programs, and its name holds blanks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "torvbase/platform/clock.h"

namespace torvbase::testing {

class ScriptFolderTest : public ::testing::Test {
protected:
    explicit ScriptFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix_ + " " + info->test_suite_name() + " " + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = std::filesystem::path(VELMORA_BINARY_DIR) / "tmp" /
              (name + " " + std::to_string(torvbase::platform::ProcessClockMs()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        dir = std::filesystem::canonical(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // An executable /bin/sh script in the folder; its path.
    std::string Script(const std::string& name, const std::string& body) {
        const std::filesystem::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n"
                         << body;
        std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        return p.string();
    }

    std::filesystem::path dir;

private:
    std::string prefix_;
};

}  // namespace torvbase::testing
