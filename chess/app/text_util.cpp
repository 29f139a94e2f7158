/*
 * Cuts command lines, clock texts, move texts and FEN fields into the forms the front end works
 * with, and builds a few fixed texts. Apart from WordReader, which remembers how far it has read,
 * the functions keep no state between calls. FindWord underlies both keyword splitters, and
 * ProtocolForm decides the shape of a move once for ProtocolMoveText, ProtocolMove and, through
 * the former, MoveKey.
 */
#include "chess/app/text_util.h"

namespace trvChess::apptext {

using torvbase::text::IsBlank;

namespace {

// Position of keyword as a whole word (bounded by blanks or the ends),
// ignoring case, from position `from` on; npos when absent.
size_t FindWord(std::string_view text, std::string_view keyword, size_t from = 0) {
    if (keyword.empty() || text.size() < keyword.size())
        return std::string_view::npos;
    for (size_t i = from; i + keyword.size() <= text.size(); ++i) {
        // A hit counts only with a blank or an end of the text on both sides, so "name" is not
        // found inside "rename" or "names".
        if (i > 0 && !IsBlank(text[i - 1]))
            continue;
        size_t end = i + keyword.size();
        if (end < text.size() && !IsBlank(text[end]))
            continue;
        if (EqualsNoCase(text.substr(i, keyword.size()), keyword))
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string WordReader::Next() {
    if (m_done)
        return std::string();
    const std::string_view left = std::string_view(m_text).substr(m_pos);
    const auto [word, rest] = SplitFirstWord(left);
    // A text ending in a blank is not done yet: "new " gives "new", then one empty word, and only
    // that second call sets m_done.
    m_done = word.size() == left.size();  // no blank was left
    // The rest is a suffix of the text, so its length alone gives the next read position.
    m_pos = m_text.size() - rest.size();
    return std::string(word);
}

std::string WordReader::Rest() const {
    return m_done ? std::string() : m_text.substr(m_pos);
}

int64_t ClockToSeconds(std::string_view text) {
    size_t colon = text.find(':');
    int64_t minutes = LeadingInt(text.substr(0, colon));
    // Both parts are capped before they are combined, so the result stays within 120 million
    // seconds either way and the multiplication cannot overflow.
    if (minutes > 1000000 || minutes < -1000000)
        minutes = minutes > 0 ? 1000000 : -1000000;
    int64_t seconds = colon == std::string_view::npos ? 0 : LeadingInt(text.substr(colon + 1));
    if (seconds > 60000000 || seconds < -60000000)
        seconds = seconds > 0 ? 60000000 : -60000000;
    return minutes * 60 + seconds;
}

std::pair<std::string, std::string> SplitAtKeyword(std::string_view text, std::string_view keyword) {
    size_t at = FindWord(text, keyword);
    if (at == std::string_view::npos)
        return {std::string(Trim(text)), std::string()};
    return {std::string(Trim(text.substr(0, at))), std::string(Trim(text.substr(at + keyword.size())))};
}

std::pair<std::string, std::string> OptionNameValue(std::string_view rest) {
    size_t name = FindWord(rest, "name");
    // The value is looked for behind the name keyword only. "name Hash value 64" has name at 0 and
    // value at 10, which gives "Hash" and "64".
    size_t value = FindWord(rest, "value", name == std::string_view::npos ? 0 : name + 4);
    std::string n, v;
    if (name != std::string_view::npos) {
        size_t end = value == std::string_view::npos ? rest.size() : value;
        n = Trim(rest.substr(name + 4, end - (name + 4)));
    }
    if (value != std::string_view::npos)
        v = Trim(rest.substr(value + 5));
    return {n, v};
}

namespace {

// The protocol form of a move text: the length of the text it keeps, and the
// promotion letter that follows the kept part (0: none).
struct MoveForm {
    size_t keep;
    char promotion;
};

// Works on lengths instead of building a text, so both string types can share it. "e7e8=Q?" loses
// the mark, its tail "=Q" shrinks to "Q", and the result is {4, 'q'}; "e2e4" is too short for a
// tail and gives {4, 0}.
MoveForm ProtocolForm(std::string_view m) {
    while (!m.empty() && (m.back() == '?' || IsBlank(m.back())))
        m.remove_suffix(1);
    if (m.size() >= 5) {
        std::string_view tail = m.substr(4);
        if (tail.front() == '=')
            tail.remove_prefix(1);
        if (tail.size() == 1 && torvbase::ascii::IsAlpha(tail.front()))
            return {4, torvbase::ascii::ToLower(tail.front())};
    }
    return {m.size(), 0};
}

}  // namespace

std::string ProtocolMoveText(std::string_view move) {
    const MoveForm form = ProtocolForm(move);
    std::string out(move.substr(0, form.keep));
    if (form.promotion)
        out += form.promotion;
    return out;
}

torvbase::clsString ProtocolMove(const torvbase::clsString& move) {
    const MoveForm form = ProtocolForm(torvbase::text::View(move));
    torvbase::clsString out = move.Left(static_cast<int>(form.keep));
    if (form.promotion)
        out += torvbase::clsString(form.promotion);
    return out;
}

std::string MoveKey(std::string_view move) {
    // Trim is needed for leading blanks, as ProtocolForm strips only trailing ones.
    return ToLower(ProtocolMoveText(Trim(move)));
}

bool FenWhiteToMove(std::string_view fen) {
    const std::vector<std::string_view> fields = Words(fen);
    // Words yields no empty fields, so reading the first character is valid once there are two of
    // them.
    return fields.size() < 2 || torvbase::ascii::ToLower(fields[1][0]) != 'b';
}

std::string Quote(std::string_view text, char quote) {
    return torvbase::text::ToStd(torvbase::text::ToCls(text).Quote(quote));
}

std::string TwoDigits(int64_t value) {
    std::string s = std::to_string(value);
    if (value >= 0 && value < 10)
        s = "0" + s;
    return s;
}

// XBoardTest compares this line character by character, so a changed pair or order must be changed
// there too.
std::string XBoardFeatureLine(std::string_view engineName) {
    return "feature ping=1 setboard=1 usermove=1 time=1 draw=1 reuse=1 myname=" + Quote(engineName) +
           " ics=1 name=1 debug=1 memory=1 smp=1 nps=0 san=0 sigint=0 sigterm=0 analyze=0 colors=0 done=1";
}

}  // namespace trvChess::apptext
