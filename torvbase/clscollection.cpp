/*
 * Fills a keyed list of texts by cutting delimited strings, adding single values or copying other
 * lists, and reads it back by key, by index or joined into one string. The splitting methods meet
 * in Split, which hands its pieces to AppendPiece. Texts are copied to the heap before they enter
 * the base collection, and a copy the collection refuses is deleted by the method that made it.
 * Lookups go through the base class, whose -1 for a missing key is passed on to GetAt as an index
 * without an item.
 */
#include "torvbase/clscollection.h"

namespace torvbase {

namespace {

// Cuts the half-open range from..to. Trimming removes blanks but not tabs, and a range with
// nothing left gives an empty text.
clsString Piece(const char* text, int from, int to, bool trim) {
    if (trim) {
        while (from < to && text[from] == ' ') ++from;
        while (to > from && text[to - 1] == ' ') --to;
    }
    clsString out;
    if (to > from) out.Assign(to - from, text + from, 0);
    return out;
}

}  // namespace

clsStrings::clsStrings(const clsString& text, char separator) { AddSplit(text, separator); }

// Without keyed the key argument is ignored and the node gets no key at all, which differs from an
// empty key. A negative index means the list did not take the copy.
int clsStrings::AppendPiece(const clsString& key, const clsString& item, bool keyed) {
    clsString* copy = new clsString(item);
    const int at = keyed ? Add(key, copy) : Add(copy);
    if (at < 0) delete copy;
    return at;
}

int clsStrings::AddSplit(const clsString& text, char separator) { return Split(text, separator, 0, false, false); }

// One pass over the text up to its length inclusive. A piece ends at a
// separator (unless inside single quotes with the quote flag) and at the end;
// the quote state runs over the whole text. Scanning stops once the next
// piece would start at the end, so a final separator adds no empty piece.
int clsStrings::Split(const clsString& text, char separator, int keyMode, bool trim, bool quotes) {
    const int length = text.Length();
    // The result is the size of the whole list, including items from before the call, not the
    // number of new pieces.
    if (length == 0) return Count;
    const char* t = text.GetText();
    int start = 0;
    bool inQuote = false;
    for (int i = 0; i <= length; ++i) {
        const bool atEnd = i == length;
        if (!atEnd) {
            const char c = t[i];
            // Tested before the separator, so with trim and a blank as separator a run of blanks
            // counts as one: "a  b" gives two pieces.
            if (trim && c == ' ' && i == start) {
                start = i + 1;
                continue;
            }
            // A doubled quote flips the state twice, so inside a quoted text it leaves the quoting
            // as it was.
            if (c == '\'') inQuote = !inQuote;
            if (c != separator || (inQuote && quotes)) continue;
        }
        const clsString piece = Piece(t, start, i, trim);
        switch (keyMode) {
            case 0:
                AppendPiece(clsString(), piece, false);
                break;
            case 1:
                AppendPiece(piece, piece, true);
                break;
            case 2:
            case 3: {
                // In mode 2 "a=b=c" gives key "a" and item "b=c", while a piece without "="
                // becomes a key with an empty item.
                const int eq = piece.IndexOf('=');
                const char* p = piece.GetText();
                const int n = piece.Length();
                const clsString key = eq < 0 ? piece : Piece(p, 0, eq, trim);
                const clsString item = keyMode == 3 ? piece : (eq < 0 ? clsString() : Piece(p, eq + 1, n, trim));
                AppendPiece(key, item, true);
                break;
            }
            // Pieces are dropped for an unknown keyMode.
            default:
                break;
        }
        start = i + 1;
        if (start >= length) break;
    }
    return Count;
}

int clsStrings::SetSplit(const clsString& text, char separator, int keyMode, bool trim, bool quotes) {
    Clear(true);
    return Split(text, separator, keyMode, trim, quotes);
}

int clsStrings::SetLines(const clsString& text, int keyMode) {
    clsString copy;
    copy.Reserve(text.Length(), false);
    const char* t = text.GetText();
    for (int i = 0; i < text.Length(); ++i) {
        // Drops a CR directly before a LF; a lone CR stays in its line.
        if (t[i] == '\r' && i + 1 < text.Length() && t[i + 1] == '\n') continue;
        copy.Append(t + i, 1);
    }
    // The old items are deleted after the copy is complete, so text may itself be an item of this
    // list.
    Clear(true);
    return Split(copy, '\n', keyMode, false, false);
}

clsString clsStrings::Join(const clsString& separator, bool withKeys) const {
    // Summed in 64 bits, as many long items could overflow an int; a total too large for Reserve
    // just skips the reservation.
    long long room = static_cast<long long>(Count + 1) * separator.Length() + 4;
    for (int i = 0; i < Count; ++i) {
        const Node* node = Nodes[i];
        if (!node || !node->Item) continue;
        room += node->Item->Length();
        if (withKeys && node->Key) room += node->Key->AsString().Length() + 1;
    }
    clsString out;
    if (room < 0x7FFFFFF0) out.Reserve(static_cast<int>(room), false);
    for (int i = 0; i < Count; ++i) {
        const Node* node = Nodes[i];
        if (!node || !node->Item) continue;
        if (i > 0) out += separator;
        if (withKeys) {
            // A keyless item still gets the "=", so it joins as "=item".
            if (node->Key) out += node->Key->AsString();
            out += "=";
        }
        out += *node->Item;
    }
    return out;
}

// A bad index and a slot without an item give an empty text, the same as a stored empty one;
// callers who must tell them apart need GetItemAt.
clsString clsStrings::GetAt(int index) const {
    const clsString* item = GetItemAt(index);
    return item ? *item : clsString();
}

clsString clsStrings::Get(const clsString& key) const { return GetAt(IndexOfString(key)); }

clsString clsStrings::Extract(const clsString& key) {
    const int at = IndexOfString(key);
    const clsString* item = GetItemAt(at);
    if (!item) return clsString();
    // Copied first, because removing the node deletes an item it owns. Without shifting, later
    // indexes and Count stay as they are.
    clsString out = *item;
    RemoveAt(at, false, false, false);
    return out;
}

void clsStrings::AddText(const clsString& text) { AppendPiece(clsString(), text, false); }

int clsStrings::AddValue(const char* key, const clsString& value, bool replace) {
    const clsString k(key);
    if (replace) {
        const int at = IndexOfString(k);
        if (at >= 0) {
            Node* node = Nodes[at];
            // An owned text is overwritten in place, so pointers to it stay valid. A text owned
            // elsewhere must not change, so the node gets a new one. Either way the stored key is
            // kept, whereas Set replaces it with the caller's.
            if (node->Item && node->Owned) {
                *node->Item = value;
            } else {
                node->Item = new clsString(value);
                node->Owned = OwnsItems();
            }
            return at;
        }
    }
    return AppendPiece(k, value, true);
}

int clsStrings::Set(const clsString& key, const clsString& value, bool replace) {
    if (!replace) return AppendPiece(key, value, true);
    clsString* copy = new clsString(value);
    const int at = clsCollection<clsString>::Set(key, copy);
    if (at < 0) delete copy;
    return at;
}

clsStrings& clsStrings::CopyFrom(const clsStrings& other) {
    // Clearing first would empty the source when both are the same list.
    if (&other == this) return *this;
    Clear(true);
    // Adding drops the sort flags, so unlike plain assignment the copy is searched linearly until
    // it is sorted.
    return AddFrom(other, true);
}

clsStrings& clsStrings::AddFrom(const clsStrings& other, bool allowDuplicates) {
    // Appending a list to itself would move the loop's end along with each item added.
    if (&other == this) return *this;
    for (int i = 0; i < other.Count; ++i) {
        const Node* node = other.Nodes[i];
        if (!node || !node->Item) continue;
        // The text already stored under a key wins, also over a repeat within other, since Find
        // sees the items just added. Keyless items are appended regardless.
        if (!allowDuplicates && node->Key && Find(*node->Key) >= 0) continue;
        clsString* copy = new clsString(*node->Item);
        if (Add(node->Key, copy, false) < 0) delete copy;
    }
    return *this;
}

}  // namespace torvbase
