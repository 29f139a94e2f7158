// clsString readers that fill lists: SplitToList, ParseKeywords and
// GetKeywordValues.
#include <cstring>

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"

namespace torvbase {

namespace {

bool MatchesAt(const char* text, int len, int at, const clsString& mark) {
    const int m = mark.Length();
    return m > 0 && at + m <= len && std::memcmp(text + at, mark.GetText(), static_cast<size_t>(m)) == 0;
}

void AddTrimmed(clsCStrings& out, const char* text, int from, int to) {
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    clsString piece;
    if (to > from) piece.Assign(to - from, text + from, 0);
    out.Add(piece);
}

void AddPiece(clsCStrings& out, const char* text, int from, int to) {
    clsString piece;
    if (to > from) piece.Assign(to - from, text + from, 0);
    out.Add(piece);
}

}  // namespace

// Splits the text into out. Each separator character (and the end of the
// text) ends the pending token, which is added trimmed of blanks, and is then
// added itself as a one-character entry (the end adds an empty one). Quoted
// parts are not split; between openMark and closeMark nothing is split and
// the section becomes one entry without the marks.
int clsString::SplitToList(const char* separators, clsCStrings& out, bool quoteEndsToken, char quote,
                           char escape, const clsString& openMark, const clsString& closeMark) const {
    out.Clear(true);
    if (m_text == nullptr) return 0;
    const int len = Length();
    const char* text = m_text;
    int t = 0;
    bool inSection = false;
    char open = '\0';
    int i = 0;
    while (i <= len) {
        const char c = i < len ? text[i] : '\0';
        if (inSection) {
            if (MatchesAt(text, len, i, closeMark)) {
                AddPiece(out, text, t, i);
                t = i + closeMark.Length();
                i = t;
                inSection = false;
                continue;
            }
            ++i;
            continue;
        }
        if (MatchesAt(text, len, i, openMark)) {
            if (i > t) AddTrimmed(out, text, t, i);
            t = i + openMark.Length();
            i = t;
            inSection = true;
            continue;
        }
        if (open != '\0') {
            if (c == escape) {
                i += 2;
                continue;
            }
            if (c == open) {
                if (i + 1 < len && text[i + 1] == open) {
                    i += 2;
                    continue;
                }
                open = '\0';
                if (quoteEndsToken) {
                    AddPiece(out, text, t - 1 < 0 ? 0 : t - 1, i + 1);
                    t = i + 1;
                }
                ++i;
                continue;
            }
            if (c == '\0') {
                // The part closes here; the same character is then read
                // again outside quotes (at the end: as the terminator).
                open = '\0';
                continue;
            }
            ++i;
            continue;
        }
        if (c != '\0' && (c == quote || c == '"')) {
            open = c;
            if (quoteEndsToken) ++t;
            ++i;
            continue;
        }
        const bool atEnd = i == len;
        if (atEnd || (c != '\0' && separators != nullptr && std::strchr(separators, c) != nullptr)) {
            if (i > t) AddTrimmed(out, text, t, i);
            if (atEnd) {
                out.Add(clsString());
            } else {
                out.Add(clsString(c));
            }
            t = i + 1;
        }
        ++i;
    }
    return out.GetCount();
}

// Splits the text at the keywords, searched in list order from the end of
// the last one found (case-blind, outside single and double quotes). Each
// found keyword gets the text up to the next found one as its value.
int clsString::ParseKeywords(const clsCStrings& keywords, clsStrings& out) const {
    int pos = 0;
    int previous = -1;
    int previousEnd = 0;
    for (int k = 0; k < keywords.GetCount(); ++k) {
        const clsString keyword = keywords.GetAt(k);
        const int p = Find(keyword, pos, '\'', '"');
        if (p < 0) continue;
        if (previous >= 0) {
            const clsString key = keywords.GetAt(previous);
            out.AddValue(key.CharPtr(0), Mid(previousEnd, p - previousEnd));
        }
        previous = k;
        previousEnd = p + keyword.Length();
        pos = previousEnd;
    }
    if (previous >= 0) {
        const clsString key = keywords.GetAt(previous);
        out.AddValue(key.CharPtr(0), MidToEnd(previousEnd));
    }
    return out.GetCount();
}

bool clsString::GetKeywordValues(clsString& key1, clsString& key2) const {
    clsCStrings keywords;
    keywords.Add(key1);
    keywords.Add(key2);
    clsStrings values;
    ParseKeywords(keywords, values);
    const clsString name1(key1);
    const clsString name2(key2);
    key1 = name1.Length() > 0 ? values.Get(name1) : clsString();
    key2 = name2.Length() > 0 ? values.Get(name2) : clsString();
    key1.TrimChar(' ', true, false);
    key2.TrimChar(' ', true, false);
    return key2.Length() > 0;
}

}  // namespace torvbase
