// Fuzz target: arbitrary bytes as a learning file and as a games file: the
// lines, the resume point and its block, each block line read back as a
// player whose soul the own soul reader takes, and the start positions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chess/app/learning_file.h"
#include "chess/engines/souls.h"

using namespace trvChess::learnfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitLines(text);
    const ResumePoint at = FindResume(lines);
    if (at.generation < 0 || (at.generation > 0 && at.index >= lines.size())) __builtin_trap();
    const std::vector<std::string> block = BlockLines(lines, at);
    if (at.generation > 0 && block.empty()) __builtin_trap();  // the resume line itself belongs to it
    for (const std::string& line : block) {
        const StoredPlayer p = ParseBlockLine(line);
        std::string name;
        trvChess::SoulValues values{};
        trvChess::ParseSoulLine(p.name + "=" + p.soul, name, values);
        for (int v : values)
            if (v < -trvChess::SoulValueLimit || v > trvChess::SoulValueLimit) __builtin_trap();
    }
    for (const std::string& line : lines)
        if (StartPosition(line).find('\t') != std::string::npos) __builtin_trap();
    return 0;
}
