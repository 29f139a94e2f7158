/*
 * Breaks statement texts into their parts by scanning characters, without building a syntax tree.
 * NormaliseStatement gives the compact form whose spacing the other readers match: "count(*)as "
 * without a blank before "as", and join pairs as a=b without blanks. ReadClauses cuts a text at
 * its keywords, and the list readers take apart the kind of text such a clause holds. No state is
 * kept between calls; each reader first empties or resets its output vector.
 */
#include "orvalle/archive/sqltext.h"

#include <cstddef>

#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle::sql {

namespace ascii = torvbase::ascii;
using torvbase::text::IsBlankOrLineEnd;
using torvbase::text::Trimmed;

namespace {

// Case-blind match of the keyword at p (an inner blank of the keyword matches
// one blank), at word boundaries. Returns the length matched, 0 when none.
int MatchKeyword(const char* t, int n, int p, const char* keyword) {
    // A point counts as a word character, so a field written t.from is not taken for the keyword
    // "from".
    if (p > 0 && IsWordChar(t[p - 1])) return 0;
    int i = p;
    for (const char* k = keyword; *k; ++k, ++i) {
        if (i >= n || ascii::ToLower(t[i]) != ascii::ToLower(*k)) return 0;
    }
    if (i < n && IsWordChar(t[i])) return 0;
    return i - p;
}

// Calls visit(position) for every position outside single and double quotes.
template <class Visit>
void ForEachUnquoted(const char* t, int n, Visit visit) {
    // A doubled quote closes and at once reopens the quoted part, so 'it''s' stays hidden as a
    // whole. A quote that is never closed hides the rest of the text. The quote characters
    // themselves are not visited.
    char open = '\0';
    for (int i = 0; i < n; ++i) {
        const char c = t[i];
        if (open) {
            if (c == open) open = '\0';
            continue;
        }
        if (c == '\'' || c == '"') {
            open = c;
            continue;
        }
        if (!visit(i)) return;
    }
}

int FindKeyword(const char* t, int n, int from, const char* keyword, int& length) {
    int found = -1;
    ForEachUnquoted(t, n, [&](int i) {
        // The scan starts at 0 even when from is larger, because only then is it known whether
        // from lies inside quotes.
        if (i < from) return true;
        const int m = MatchKeyword(t, n, i, keyword);
        if (m == 0) return true;
        found = i;
        length = m;
        return false;
    });
    return found;
}

}  // namespace

// The point belongs here but not in the isWord of NormaliseStatement, which is why "t . id" closes
// up to "t.id".
bool IsWordChar(char c) { return ascii::IsAlnum(c) || c == '_' || c == '@' || c == '$' || c == '.'; }

clsString NormaliseStatement(const clsString& text) {
    const char* t = text.CharPtr(0);
    const int n = text.Length();
    clsString out;
    out.Reserve(n, false);
    char open = '\0';
    bool pendingBlank = false;
    for (int i = 0; i < n; ++i) {
        const char c = t[i];
        if (open) {
            out.Append(&c, 1);
            if (c == open) open = '\0';
            continue;
        }
        if (IsBlankOrLineEnd(c)) {
            pendingBlank = true;
            continue;
        }
        // A blank is written only once the next character is known, so trailing blanks vanish, "a
        // = 1" becomes "a=1" and "order   by" keeps the one blank MatchKeyword needs.
        if (pendingBlank) {
            const int len = out.Length();
            const auto isWord = [](char x) { return ascii::IsAlnum(x) || x == '_' || x == '@' || x == '$'; };
            if (len > 0 && isWord(*out.CharPtr(len - 1)) && isWord(c)) out.Append(" ", 1);
            pendingBlank = false;
        }
        if (c == '\'' || c == '"') open = c;
        out.Append(&c, 1);
    }
    // Position 7 goes first, since inserting at 6 would shift it: "select*from" becomes "select*
    // from", then "select * from".
    if (out.Length() >= 7 && out.Left(7) == "select*") {
        out.InsertChar(7, ' ');
        out.InsertChar(6, ' ');
    }
    return out;
}

int ReadClauses(const clsString& text, const std::vector<const char*>& keywords, std::vector<Clause>& out,
                bool& ordered) {
    // One entry per keyword in the same order; a keyword that is not found keeps found = false and
    // at = -1.
    out.assign(keywords.size(), Clause());
    const char* t = text.CharPtr(0);
    const int n = text.Length();
    int pos = 0;
    int previous = -1;
    int previousEnd = 0;
    int found = 0;
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        int length = 0;
        const int p = FindKeyword(t, n, pos, keywords[k], length);
        if (p < 0) continue;
        // A clause's text can end only when the next keyword is found, so it is filled in one step
        // late; the last one takes the rest after the loop.
        if (previous >= 0) out[static_cast<std::size_t>(previous)].text = Trimmed(text.Mid(previousEnd, p - previousEnd));
        out[k].found = true;
        out[k].at = p;
        previous = static_cast<int>(k);
        previousEnd = p + length;
        pos = previousEnd;
        ++found;
    }
    if (previous >= 0) out[static_cast<std::size_t>(previous)].text = Trimmed(text.MidToEnd(previousEnd));

    // Every occurrence of a keyword must be one of those found.
    int occurrences = 0;
    ForEachUnquoted(t, n, [&](int i) {
        for (const char* keyword : keywords)
            if (MatchKeyword(t, n, i, keyword) > 0) ++occurrences;
        return true;
    });
    // With the keywords from, where, order by, the text "from a order by b where c" gives found =
    // 2 but three occurrences: "order by" is sought only after "where", and its text ended up in
    // the "from" clause. A keyword that is simply absent leaves ordered true.
    ordered = occurrences == found;
    return found;
}

clsString StripTablePrefix(const clsString& name, const clsString& table) {
    const int m = table.Length();
    // The length test comes first so that index m exists. With table "orders", "orders.id" gives
    // "id", while "orders2.id" stays whole because no point stands at index 6.
    if (m > 0 && name.Length() > m && *name.CharPtr(m) == '.' && ascii::CaseCompareN(name.CharPtr(0), table.CharPtr(0), m) == 0)
        return name.MidToEnd(m + 1);
    return name;
}

bool ReadSelectList(const clsString& list, const clsString& table, std::vector<SelectItem>& out) {
    out.clear();
    const char* t = list.CharPtr(0);
    const int n = list.Length();
    int start = 0;
    while (start < n) {
        int end = start;
        while (end < n && t[end] != ',') ++end;
        clsString item = Trimmed(list.Mid(start, end - start));
        if (item.IsEmpty()) return false;
        // The prefix is 11 characters long, so "count(*)as total" leaves "total"; a bare
        // "count(*)" is kept as the name.
        if (item.Length() > 11 && item.Left(11) == "count(*)as ") item = Trimmed(item.MidToEnd(11));
        SelectItem entry;
        const int bracket = item.IndexOf('[');
        if (bracket >= 0) {
            entry.element = item.MidToEnd(bracket + 1).ToInt();
            item = item.Left(bracket);
        }
        entry.name = StripTablePrefix(Trimmed(item), table);
        // Catches items such as "[2]" or a table prefix with nothing after it, which are not empty
        // before they are taken apart.
        if (entry.name.IsEmpty()) return false;
        out.push_back(entry);
        start = end + 1;
    }
    return !out.empty();
}

// "left join t on a=b and c=d" gives type 1, table t, left {a, c} and right {b, d}. On a negative
// result out still holds the joins read before the error.
int ReadJoins(const clsString& text, std::vector<JoinStep>& out) {
    out.clear();
    std::vector<clsString> words;
    int pos = 0;
    while (pos >= 0) {
        const clsString word = text.NextToken(' ', pos, false, false);
        if (!word.IsEmpty()) words.push_back(word);
    }
    const auto typeOf = [](const clsString& w) {
        if (w == "left") return 1;
        if (w == "right") return 2;
        if (w == "inner") return 3;
        return 0;
    };
    std::size_t i = 0;
    while (i < words.size()) {
        JoinStep step;
        step.type = typeOf(words[i++]);
        if (step.type == 0) return -1;
        if (i < words.size() && words[i] == "join") ++i;
        if (i >= words.size() || typeOf(words[i]) != 0 || words[i] == "on") return -1;
        step.table = words[i++];
        if (i >= words.size() || !(words[i] == "on")) return -3;
        ++i;
        // The pairs run until the next join type, so "left", "right" and "inner" cannot serve as
        // operands standing alone.
        while (i < words.size() && typeOf(words[i]) == 0) {
            const clsString& w = words[i++];
            if (w == "and") continue;
            const int eq = w.IndexOf('=');
            // Both sides must be present in the one word; "a = b" with blanks falls into three
            // words and fails here.
            if (eq <= 0 || eq == w.Length() - 1) return -1;
            step.left.push_back(w.Left(eq));
            step.right.push_back(w.MidToEnd(eq + 1));
        }
        out.push_back(step);
    }
    return out.empty() ? -1 : 0;
}

void ReadInsertValues(const clsString& values, std::vector<clsString>& out, std::vector<bool>* nulls) {
    out.clear();
    if (nulls) nulls->clear();
    const char* t = values.CharPtr(0);
    const int n = values.Length();
    int start = 0;
    while (start < n) {
        // Only the value's own quote toggles, so the apostrophe in "it's" within double quotes
        // does not open a quoted part.
        const char quote = (t[start] == '\'' || t[start] == '"') ? t[start] : '\'';
        bool inside = false;
        int end = start;
        for (; end < n; ++end) {
            if (t[end] == quote)
                inside = !inside;
            else if (t[end] == ',' && (!inside || end == n - 1))
                break;
        }
        clsString value = values.Mid(start, end - start);
        // Tested before unquoting, so a quoted 'NULL' remains ordinary text and is not reported as
        // null.
        const bool null = value == "NULL";
        if (null)
            value.Clear();
        else
            value.Unquote('\0');
        out.push_back(value);
        if (nulls) nulls->push_back(null);
        start = end + 1;
    }
}

// An empty text is read as no assignments and returns true, unlike ReadSelectList.
bool ReadAssignments(const clsString& text, std::vector<Assignment>& out) {
    out.clear();
    const char* t = text.CharPtr(0);
    const int n = text.Length();
    int start = 0;
    while (start < n) {
        int depth = 0;
        char open = '\0';
        int end = start;
        for (; end < n; ++end) {
            const char c = t[end];
            if (open) {
                if (c == open) open = '\0';
                continue;
            }
            if (c == '\'' || c == '"')
                open = c;
            else if (c == '(' || c == '{')
                ++depth;
            else if ((c == ')' || c == '}') && depth > 0)
                --depth;
            else if (c == ',' && depth == 0)
                break;
        }
        const clsString piece = Trimmed(text.Mid(start, end - start));
        if (piece.IsEmpty()) return false;
        Assignment a;
        // Only the first "=" splits: "a=b=c" gives name a and formula "b=c". A piece without "="
        // is accepted as a name with an empty formula.
        const int eq = piece.IndexOf('=');
        a.name = Trimmed(eq < 0 ? piece : piece.Left(eq));
        if (a.name.IsEmpty()) return false;
        if (eq >= 0) a.formula = Trimmed(piece.MidToEnd(eq + 1));
        out.push_back(a);
        start = end + 1;
    }
    return true;
}

bool IsName(const clsString& text) {
    const int n = text.Length();
    if (n == 0) return false;
    const char first = *text.CharPtr(0);
    // Digits, "$" and the point may follow but not lead: "t.id" is a name, "1a" is not.
    if (!(ascii::IsAlpha(first) || first == '_' || first == '@')) return false;
    for (int i = 1; i < n; ++i)
        if (!IsWordChar(*text.CharPtr(i))) return false;
    return true;
}

}  // namespace orvalle::sql
