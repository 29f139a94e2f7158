// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace apptest {

// Claims a new directory under the system's temporary path on construction and deletes it
// recursively on destruction, so the object must outlive every program still working there.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::filesystem::path p = base / ("velmora-app-test-" + std::to_string(std::random_device{}()) + "-" +
                                              std::to_string(counter++));
            // This returns false for a directory that already exists, so a taken name leads to
            // another draw and is never shared.
            if (std::filesystem::create_directory(p)) {
                path_ = p;
                break;
            }
        }
    }
    ~TempFolder() {
        // With an error code, a failed removal doesn't throw out of the destructor, which would
        // end the test program.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the original still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps line ends exactly as given.
        std::ofstream out(path_ / name, std::ios::binary);
        out << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace apptest
