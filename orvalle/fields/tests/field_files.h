// Test support: field byte forms through real files in a fresh folder, and
// byte strings as std::string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "orvalle/fields/clsfield.h"

namespace orvalle::testing {

inline std::string Bytes(const torvbase::clsString& s) {
    return std::string(s.CharPtr(0), static_cast<size_t>(s.Length()));
}

inline torvbase::clsString Text(const std::string& bytes) {
    torvbase::clsString s;
    s.Assign(static_cast<int>(bytes.size()), bytes.data(), 0);
    return s;
}

// Bytes written as hexadecimal pairs separated by blanks, for messages.
inline std::string Hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class FieldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              (std::string("velmora fields ") + info->test_suite_name() + " " + info->name() + " " +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // What write puts into a fresh file.
    std::string Written(const std::function<void(clsFile&)>& write) {
        const std::string path = (dir / "out.bin").string();
        {
            clsFile file;
            EXPECT_TRUE(file.Open(clsString(path.c_str()), "wb"));
            write(file);
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Opens a file holding the bytes for reading.
    void OpenWith(clsFile& file, const std::string& bytes) {
        const std::string path = (dir / "in.bin").string();
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_TRUE(file.Open(clsString(path.c_str()), "rb"));
    }

    std::filesystem::path dir;
};

}  // namespace orvalle::testing
