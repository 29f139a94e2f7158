// The EPD test run: \epd reads the test positions, each is searched for the
// think time of the run, and the main loop hands every answer to the judge,
// who counts it and starts the next position.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/folder_files.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::View;

void clsChessApplication::CmdEpd(std::string_view rest) {
    WordReader words(rest);
    std::string clock = words.Next();
    std::string file = words.Rest();
    int64_t base = ClockToSeconds(clock) * 1000;
    if (base <= 0)
        base = 60000;
    if (file.empty())
        file = epdSuite;

    std::string text;
    std::vector<std::string> tests;
    if (files::LoadFile(file, text)) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            while (!line.empty() && (line.back() == '\r'))
                line.pop_back();
            if (!Trim(line).empty())
                tests.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    if (tests.empty()) {
        Message("no EPD test positions in " + file);
        return;
    }
    AbandonSearch();
    m_epdTests = std::move(tests);
    m_epdIndex = 0;
    m_baseTime = base;
    m_epdSolved = 0;
    m_searchState = EpdTestRun;
    Message("time " + std::to_string(m_baseTime) + " ms - file " + file);
    TestPosition(m_epdTests[0]);
}

void clsChessApplication::TestPosition(const std::string& line) {
    if (!m_engine)
        return;
    AbandonSearch();
    Message("testing: " + line);
    SetPosition(ToCls(line));
    StartThinking();
}

std::vector<std::string> clsChessApplication::EpdMoves(const char* operation) {
    // The moves an EPD operation ("bm", "am") lists, separated by blanks or
    // commas, as keys of the engine's coordinate texts; texts that name no
    // legal move are left out.
    std::vector<std::string> keys;
    const torvbase::clsString list = m_engine->EpdOperations.Get(operation);
    for (std::string_view word : Words(View(list))) {
        while (!word.empty()) {
            const size_t comma = std::min(word.find(','), word.size());
            const torvbase::clsString move = m_engine->ParseMoveText(ToCls(word.substr(0, comma)));
            if (!move.IsEmpty())
                keys.push_back(MoveKey(View(move)));
            word.remove_prefix(std::min(comma + 1, word.size()));
        }
    }
    return keys;
}

void clsChessApplication::JudgeEpdAnswer(std::string_view move) {
    // Any of the best moves solves the position, and so does any move that is
    // none of the moves to avoid; no move never does.
    const std::vector<std::string> best = EpdMoves("bm");
    const std::vector<std::string> avoid = EpdMoves("am");
    const std::string key = MoveKey(move);
    auto listed = [&](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    bool correct = move != "0000" && (listed(best) || (!avoid.empty() && !listed(avoid)));
    if (correct) {
        ++m_epdSolved;
        Message("move " + std::string(move) + " ok ---> score : " + std::to_string(m_epdSolved));
    } else {
        Message("move " + std::string(move) + " bad!");
    }
    ++m_epdIndex;
    if (m_epdIndex < m_epdTests.size()) {
        TestPosition(m_epdTests[m_epdIndex]);
        return;
    }
    int64_t total = static_cast<int64_t>(m_epdTests.size());
    int64_t percent = total ? m_epdSolved * 100 / total : 0;
    Message("test results: " + std::to_string(m_epdSolved) + "/" + std::to_string(total) + " " +
            TwoDigits(percent) + "%");
}

}  // namespace trvChess
