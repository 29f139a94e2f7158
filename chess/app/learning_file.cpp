/*
 * Reads and writes the text format that carries a learning run from one generation to the next. To
 * resume, FindResume locates the newest block, BlockLines cuts out its lines, and ParseBlockLine
 * splits each into a player; RankingBlock produces such a block. All reading rests on one TAB
 * field splitter that gives an empty field where a line is too short, so short lines need no
 * special handling. The functions work on strings alone and open no file.
 */
#include "chess/app/learning_file.h"

#include "torvbase/text.h"

namespace trvChess::learnfile {

namespace {

// Field n of a TAB-separated line; empty when the line has fewer.
std::string_view Field(std::string_view line, int n) {
    // Each pass drops one field with its TAB. In "3 TAB 1 TAB 'A' TAB 12", two passes for n = 2
    // leave 'A' in front, and the cut below removes the rest.
    for (; n > 0; --n) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return {};
        line.remove_prefix(tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

int Generation(std::string_view line) {
    return torvbase::text::LeadingInt32(Field(line, 0));
}

// The position just after the folder part ("/" or "\" as separator).
std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

ResumePoint FindResume(const std::vector<std::string>& lines) {
    ResumePoint at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int g = Generation(lines[i]);
        // The strict comparison keeps the first line of a block, as its lines share one number:
        // generations 1, 1, 2, 2 give index 2.
        if (g > at.generation) {
            at.generation = g;
            at.index = i;
        }
    }
    return at;
}

std::vector<std::string> BlockLines(const std::vector<std::string>& lines, const ResumePoint& at) {
    std::vector<std::string> block;
    if (at.generation <= 0)
        return block;
    // Stops at the first line with another number, even if the same generation turns up again
    // later.
    for (std::size_t i = at.index; i < lines.size() && Generation(lines[i]) == at.generation; ++i)
        block.push_back(lines[i]);
    return block;
}

StoredPlayer ParseBlockLine(std::string_view line) {
    StoredPlayer p;
    std::string_view name = Field(line, 2);
    if (!name.empty() && name.front() == '\'')
        name.remove_prefix(1);
    // Tested for empty again, because a name that was a single quote has just lost its only
    // character.
    if (!name.empty() && name.back() == '\'')
        name.remove_suffix(1);
    p.name = std::string(name);
    p.score = torvbase::text::LeadingInt32(Field(line, 3));
    for (int n = 4;; ++n) {
        const std::string_view value = Field(line, n);
        // Field also gives empty past the last TAB, so the loop ends; an empty field in between
        // ends the soul values too.
        if (value.empty())
            break;
        if (!p.soul.empty())
            p.soul += ' ';
        p.soul += value;
    }
    return p;
}

std::string RankingBlock(int generation, const std::vector<std::string>& playerTexts) {
    std::string block;
    for (std::size_t r = 0; r < playerTexts.size(); ++r)
        block += std::to_string(generation) + "\t" + std::to_string(r + 1) + "\t" + playerTexts[r] + "\r\n";
    block += "\r\n";
    // Runs over the whole block, so a point inside a player's name changes as well as one in a
    // number.
    for (char& c : block)
        if (c == '.')
            c = ',';
    return block;
}

std::string GenerationFileName(const std::string& learningFile, int generation) {
    std::string number = std::to_string(generation);
    // Pads 7 to "007"; 1234 keeps its four digits.
    if (number.size() < 3)
        number.insert(0, 3 - number.size(), '0');
    const std::size_t nameAt = NameStart(learningFile);
    const std::size_t dot = learningFile.rfind('.');
    // A dot in the folder part is no extension: "v1.2/learn" with generation 7 gives
    // "v1.2/learn.007", while "data/learn.txt" gives "data/learn.007.txt".
    if (dot == std::string::npos || dot < nameAt)
        return BesideFile(learningFile, learningFile.substr(nameAt) + "." + number);
    return BesideFile(learningFile, learningFile.substr(nameAt, dot - nameAt) + "." + number + learningFile.substr(dot));
}

std::string BesideFile(const std::string& learningFile, const std::string& name) {
    const std::size_t nameAt = NameStart(learningFile);
    if (nameAt == 0)
        return name;
    // Drops the separator and joins with "/", so a "\" at that place turns into "/". For
    // "/learn.txt" the folder is empty and the result still starts at the root.
    std::string folder = learningFile.substr(0, nameAt - 1);
    return (folder.empty() ? std::string() : folder) + "/" + name;
}

std::string StartPosition(std::string_view line) {
    return std::string(Field(line, 3));
}

}  // namespace trvChess::learnfile
