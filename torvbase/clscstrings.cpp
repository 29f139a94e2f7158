/*
 * Joins and splits text lists: ForEachPiece cuts a text into index ranges, and the two SetFromText
 * methods turn each range into a stored item, a string copy or a parsed integer. GetAsText goes
 * the other way, with LastIndex to find where to stop and AppendQuoted when a quote character is
 * given. Both lists hold pointers to separately allocated items, and a slot may be null, so
 * readers test the pointer first. LoadLines and SaveLines carry the strings from and to files, one
 * item per line.
 */
#include "torvbase/clscstrings.h"

#include "torvbase/clsfile.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace torvbase {

namespace {

// Pieces of a text at a separator, as [from, to) ranges. A final separator
// gives no empty last piece; an empty text gives one empty piece only when
// emptyGivesPiece is set.
template <class Fn>
void ForEachPiece(const clsString& text, char separator, bool emptyGivesPiece, Fn&& fn) {
    // With ';' the text "a;b;" gives [0,1) and [2,3); pos is then 4, the length, so the loop ends
    // without an empty last piece. A leading or doubled separator does give an empty piece.
    const int length = text.Length();
    if (length == 0) {
        if (emptyGivesPiece) fn(0, 0);
        return;
    }
    const char* t = text.GetText();
    int pos = 0;
    for (;;) {
        int end = pos;
        while (end < length && t[end] != separator) ++end;
        fn(pos, end);
        pos = end + 1;
        if (pos >= length) break;
    }
}

clsString Slice(const clsString& text, int from, int to, bool trim) {
    const char* t = text.GetText();
    // Only blanks are trimmed, not tabs; an all-blank piece shrinks to from == to and comes back
    // empty.
    if (trim) {
        while (from < to && t[from] == ' ') ++from;
        while (to > from && t[to - 1] == ' ') --to;
    }
    clsString out;
    if (to > from) out.Assign(to - from, t + from, 0);
    return out;
}

// The effective last index of the join range.
int LastIndex(int count, int last) {
    // The result can equal count, one past the last item, so callers must still test each index
    // against Count.
    if (last < 0) return count;
    if (last > count) return count - 1;
    return last;
}

void AppendQuoted(clsString& out, const char* text, int length, char quote) {
    out.Append(&quote, 1);
    for (int i = 0; i < length; ++i) {
        // A quote inside the text is doubled: with a single quote, it's becomes 'it''s'.
        if (text[i] == quote) out.Append(&quote, 1);
        out.Append(text + i, 1);
    }
    out.Append(&quote, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// clsCStrings

clsCStrings::clsCStrings(const clsString& text, char separator) {
    ForEachPiece(text, separator, true, [&](int from, int to) {
        if (Add(Slice(text, from, to, false), 1) < 0) throw "memory error";
    });
}

int clsCStrings::Add(const clsString& text, int count) {
    if (count < 1) return -1;
    const int first = Count;
    for (int i = 0; i < count; ++i) {
        clsString* copy = new (std::nothrow) clsString(text);
        // All or nothing: copy is freed here because the list did not take it, and Truncate(first)
        // drops the copies this call had already appended.
        if (!copy || clsPCollection<clsString>::Add(copy) < 0) {
            delete copy;
            Truncate(first);
            return -1;
        }
    }
    return first;
}

clsString clsCStrings::GetAt(int index) const {
    const clsString* item = clsPCollection<clsString>::GetAt(index);
    return item ? *item : clsString();
}

clsString clsCStrings::PopLast() {
    const clsString* item = clsPCollection<clsString>::GetAt(Count - 1);
    if (!item) return clsString();
    // Copied before RemoveAt, because item points at the list's own string.
    clsString out = *item;
    RemoveAt(Count - 1);
    return out;
}

int clsCStrings::SetFromText(const clsString& text, char separator, bool trim) {
    // The old items go before the text is read, so text must not refer to an item of this list.
    Clear(true);
    int result = 0;
    ForEachPiece(text, separator, false, [&](int from, int to) {
        // After a failed Add the remaining pieces are skipped, but those already added stay in the
        // list.
        if (result >= 0 && Add(Slice(text, from, to, trim), 1) < 0) result = -1;
    });
    return result < 0 ? -1 : Count;
}

clsString clsCStrings::GetAsText(const clsString& separator, char quote, int first, int last) const {
    const int to = LastIndex(Count, last);
    long long room = 4;
    const long long span = to >= first ? static_cast<long long>(to) - first + 1 : 0;
    // Estimates the final size so that the text need not grow at each append; doubled quotes are
    // not counted, so out may still outgrow it.
    room += (separator.Length() + (quote ? 3 : 0)) * span;
    for (int i = first < 0 ? 0 : first; i <= to && i < Count; ++i)
        if (Items[i]) room += Items[i]->Length();
    clsString out;
    if (room < 0x7FFFFFF0) out.Reserve(static_cast<int>(room), false);
    for (long long i = first; i <= to; ++i) {
        if (i < 0 || i >= Count || !Items[i]) continue;
        if (i > first) out += separator;
        if (quote)
            AppendQuoted(out, Items[i]->GetText(), Items[i]->Length(), quote);
        else
            out += *Items[i];
    }
    return out;
}

bool clsCStrings::LoadFile(const clsString& path) {
    Clear(true);
    return LoadLines(path);
}

// Lines of any length are kept whole; a CR before the LF is dropped too.
// Only a regular file is read, and no further than its size.
bool clsCStrings::LoadLines(const clsString& path) {
    if (path.Length() == 0) return false;
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadRegularFile(platform::NativePath(path.GetText()), bytes)) return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t start = 0; start < size;) {
        std::size_t end = start;
        while (end < size && text[end] != '\n') ++end;
        std::size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r') --len;
        if (len > static_cast<std::size_t>(INT32_MAX - 2)) return false;
        clsString item;
        item.Assign(static_cast<int>(len), text + start, 0);
        if (Add(item, 1) < 0) return false;
        // A final LF puts start at size and ends the loop, so it adds no empty item, while an
        // empty line in between does.
        start = end + 1;
    }
    return true;
}

void clsCStrings::SaveLines(const clsString& path, const clsString& lineEnd) const {
    if (path.Length() == 0) return;
    clsFile file;
    if (!file.Open(path, "w+b") || file.HasError()) return;
    for (int i = 0; i < Count; ++i) {
        // A null or empty slot still gets its line end, so that lines keep the positions of their
        // items.
        if (Items[i] && Items[i]->Length() > 0)
            file.Write(Items[i]->GetText(), static_cast<size_t>(Items[i]->Length()));
        if (lineEnd.Length() > 0) file.Write(lineEnd.GetText(), static_cast<size_t>(lineEnd.Length()));
    }
    file.Close();
}

// ---------------------------------------------------------------------------
// clsCInts

int clsCInts::Add(int value, int count) { return AddValue(value, count); }

int clsCInts::GetAt(int index) const {
    const int* item = clsPCollection<int>::GetAt(index);
    return item ? *item : 0;
}

int clsCInts::SetFromText(const clsString& text, char separator, bool trim) {
    Clear(true);
    int result = 0;
    ForEachPiece(text, separator, false, [&](int from, int to) {
        (void)trim;  // blanks around a number never change its value
        const char* t = text.GetText();
        // Before :: the language looks up only namespaces and types, so text:: names the namespace
        // although the parameter is also called text.
        if (result >= 0 && Add(text::LowBits32(text::LeadingInt(std::string_view(t + from, static_cast<size_t>(to - from)))), 1) < 0) result = -1;
    });
    return result < 0 ? -1 : Count;
}

clsString clsCInts::GetAsText(const clsString& separator, char quote, int first, int last) const {
    const int to = LastIndex(Count, last);
    clsString out;
    for (long long i = first; i <= to; ++i) {
        if (i < 0 || i >= Count || !Items[i]) continue;
        if (i > first) out += separator;
        const clsString number(*Items[i]);
        if (quote)
            AppendQuoted(out, number.GetText(), number.Length(), quote);
        else
            out += number;
    }
    return out;
}

}  // namespace torvbase
