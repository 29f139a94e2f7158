// \buildbooks through the built program over the output forms of another PGN
// writer: games of random legal moves (promotions and en-passant captures
// among them), rewritten by pgn-extract in SAN, in its long algebraic and
// UCI forms and without tags, and in the forms it reads but does not write
// (castling with zeros or small letters, move numbers without periods or
// with the periods apart, lone CR line ends, CR LF and CR CR LF), give the
// same games, statistics file and book.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/engines/engine_velmora.h"
#include "chess/engines/velmora_core.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace {

constexpr const char* PgnExtract = "/usr/games/pgn-extract";
constexpr int GameCount = 40;

// Games of random legal moves in coordinate form, with tags and results; the
// first ones open with an en-passant capture by each side.
std::string RandomGames() {
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    static const std::vector<std::vector<std::string>> openings = {
        {"e2e4", "a7a6", "e4e5", "d7d5", "e5d6"},
        {"a2a3", "e7e5", "a3a4", "e5e4", "d2d4", "e4d3"},
    };
    trvChess::clsEngineVelmora engine(nullptr, "random", nullptr);
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string file;
    for (int g = 0; g < GameCount; ++g) {
        engine.SetPositionText(trvChess::StartFen);
        std::string moves;
        for (int ply = 0; ply < 160; ++ply) {
            std::vector<std::string> candidates;
            if (g < static_cast<int>(openings.size()) && ply < static_cast<int>(openings[g].size())) {
                if (!engine.PlayMoveText(openings[g][ply].c_str())) return {};
                if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
                moves += openings[g][ply] + " ";
                continue;
            }
            const torvbase::clsString listed = engine.RootMovesText();
            std::string word;
            for (const char* p = listed.GetText(); p && *p; ++p) {
                if (*p != ' ') {
                    word += *p;
                } else if (!word.empty()) {
                    candidates.push_back(trvChess::LongTextToCoordinates(word));
                    word.clear();
                }
            }
            bool played = false;
            while (!candidates.empty() && !played) {
                const std::size_t pick = next() % candidates.size();
                played = engine.PlayMoveText(candidates[pick].c_str());
                if (played) {
                    if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
                    moves += candidates[pick] + " ";
                }
                candidates.erase(candidates.begin() + static_cast<long>(pick));
            }
            if (!played) break;
        }
        const char* result = results[g % 4];
        file += "[Event \"random " + std::to_string(g + 1) + "\"]\n[Result \"" + result + "\"]\n\n" + moves +
                result + "\n\n";
    }
    return file;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The move numbers of a movetext rewritten: "12. " as "12" and then dots.
std::string Numbers(const std::string& text, const std::string& dots) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        const bool numberEnds = text[i] >= '0' && text[i] <= '9' && i + 2 < text.size() && text[i + 1] == '.' &&
                                text[i + 2] == ' ';
        if (numberEnds) {
            out += dots;
            i += 1;
        }
    }
    return out;
}

}  // namespace

TEST(BuildBooksForms, PgnExtractFormsGiveTheSameStatistics) {
    if (!std::filesystem::exists(PgnExtract)) GTEST_SKIP() << "pgn-extract is not installed";
    TempFolder folder;
    folder.Write("random.pgn", RandomGames());
    std::filesystem::create_directory(folder.File("san"));
    ASSERT_TRUE(Shell(std::string(PgnExtract) + " -s -o '" + folder.File("san/g.pgn") + "' '" +
                      folder.File("random.pgn") + "' 2>>'" + folder.File("log.txt") + "'"));
    const std::string san = folder.Read("san/g.pgn");
    ASSERT_EQ(CountOf(san, "[Event \"random"), GameCount);
    // The random games hold the forms that matter here.
    ASSERT_NE(san.find("=Q"), std::string::npos);
    ASSERT_NE(san.find("O-O"), std::string::npos);

    std::vector<std::pair<std::string, std::string>> forms = {
        {"lalg", "-Wlalg"},
        {"xlalg", "-Wxlalg"},
        {"elalg", "-Welalg"},
        {"uci", "-Wuci"},
        {"notags", "--notags"},
    };
    for (const auto& [name, flag] : forms) {
        std::filesystem::create_directory(folder.File(name));
        ASSERT_TRUE(Shell(std::string(PgnExtract) + " -s " + flag + " -o '" + folder.File(name + "/g.pgn") + "' '" +
                          folder.File("san/g.pgn") + "' 2>>'" + folder.File("log.txt") + "'"))
            << name;
    }
    // Forms the standard allows that pgn-extract reads but does not write:
    // castling with zeros or small letters, move numbers without periods or
    // with the periods apart, lines ended by a lone CR, by CR LF or by CR CR
    // LF.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"castling", ReplaceAll(ReplaceAll(san, "O-O-O", "0-0-0"), "O-O", "o-o")},
        {"numbers", Numbers(san, "")},
        {"periods", Numbers(san, " . ")},
        {"cr", ReplaceAll(san, "\n", "\r")},
        {"crlf", ReplaceAll(san, "\n", "\r\n")},
        {"crcrlf", ReplaceAll(san, "\n", "\r\r\n")},  // a CR LF file converted once more
    };
    for (const auto& [name, text] : written) {
        std::filesystem::create_directory(folder.File(name));
        folder.Write(name + "/g.pgn", text);
        ASSERT_TRUE(Shell(std::string(PgnExtract) + " -s -o '" + folder.File(name + ".peer") + "' '" +
                          folder.File(name + "/g.pgn") + "' 2>>'" + folder.File("log.txt") + "'"))
            << name;
        EXPECT_EQ(folder.Read(name + ".peer"), san) << name << ": pgn-extract reads the form as its own";
        forms.emplace_back(name, "");
    }
    if (san.find("O-O-O") != std::string::npos) {
        ASSERT_NE(folder.Read("castling/g.pgn").find("0-0-0"), std::string::npos);
    }
    ASSERT_NE(folder.Read("castling/g.pgn").find("o-o"), std::string::npos);
    ASSERT_NE(folder.Read("periods/g.pgn").find("2 . "), std::string::npos);

    ASSERT_EQ(folder.Read("notags/g.pgn").find('['), std::string::npos);
    ASSERT_TRUE(folder.Read("elalg/g.pgn").find("ep ") != std::string::npos);  // an en-passant capture
    ASSERT_TRUE(folder.Read("xlalg/g.pgn").find("Q ") != std::string::npos);   // a promotion without "="

    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.File("san") + " 0 1"));
    ASSERT_TRUE(p.WaitForLine("info string " + std::to_string(GameCount) + " games parsed!"));
    const std::string statistics = folder.Read("san/g.txt");
    const std::string book = folder.Read("san/g.vbk");
    ASSERT_GT(CountOf(statistics, "\r\n"), GameCount * 20);
    for (const auto& [name, flag] : forms) {
        ASSERT_TRUE(p.Send("\\buildbooks " + folder.File(name) + " 0 1"));
        EXPECT_TRUE(p.WaitForLine("info string " + std::to_string(GameCount) + " games parsed!")) << name;
        EXPECT_TRUE(folder.Read(name + "/g.txt") == statistics) << name;
        EXPECT_TRUE(folder.Read(name + "/g.vbk") == book) << name;
    }
    for (const std::string& line : p.AllLines())
        EXPECT_EQ(line.find(" read up to move "), std::string::npos) << line;
}
