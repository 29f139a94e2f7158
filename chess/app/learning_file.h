// The files of \learn: the learning file (one ranking block per generation),
// its generation files, and the games file whose lines give start positions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "torvbase/text.h"

namespace trvChess::learnfile {

using torvbase::text::SplitLines;

// One line of a stored ranking block.
struct StoredPlayer {
    std::string name;  // without its single quotes
    int score = 0;
    std::string soul;  // the soul values separated by blanks
};

// The generation to resume after: the first line whose leading number is
// the largest above 0. generation 0 when there is none.
struct ResumePoint {
    int generation = 0;
    std::size_t index = 0;
};
ResumePoint FindResume(const std::vector<std::string>& lines);

// The lines of the block at the resume point: the lines from there whose
// leading number is that generation.
std::vector<std::string> BlockLines(const std::vector<std::string>& lines, const ResumePoint& at);

// Fields of a block line: 0 generation, 1 rank, 2 'name', 3 score, 4 and on
// the soul values. Missing fields give an empty name or a score of 0.
StoredPlayer ParseBlockLine(std::string_view line);

// The block of generation g: per player, best first, g TAB rank TAB its
// text (name in quotes, score, soul text) and CR LF; then CR LF; every "."
// replaced by ",".
std::string RankingBlock(int generation, const std::vector<std::string>& playerTexts);

// "<folder>/<name without extension>.<g, 3 digits at least>.<extension>"
// (no extension: "<name>.<g>").
std::string GenerationFileName(const std::string& learningFile, int generation);

// The file name joined to the folder of the learning file.
std::string BesideFile(const std::string& learningFile, const std::string& name);

// Field 3 (from 0) of a TAB-separated games file line: a position as FEN.
std::string StartPosition(std::string_view line);

}  // namespace trvChess::learnfile
