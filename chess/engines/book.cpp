// The opening book: its sorted entries (insert, merge, search), counting games
// into a book, saving and loading book files, the book entries of the legal
// moves, the book move choice and the console listing.
#include "chess/engines/book.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <new>

#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/memory.h"
#include "torvbase/random.h"

namespace trvChess {

using torvbase::clsString;

clsBookEntry* clsBook::AddEntry(clsBookEntry* entry) {
    if (!entry) return nullptr;
    int lo = 0, hi = Count, pos = -1;
    while (hi - lo >= 9) {
        const int mid = (lo + hi) / 2;
        const clsBookEntry* at = Items[mid];
        if (CompareBookEntries(entry, at) > 0) {
            lo = mid;
        } else if (at && entry->IsEqual(*at)) {
            pos = mid;
            break;
        } else {
            hi = mid;
        }
    }
    if (pos < 0) {
        pos = hi;
        for (int i = lo; i < hi; ++i) {
            if (Items[i] && CompareBookEntries(Items[i], entry) >= 0) {
                pos = i;
                break;
            }
        }
    }
    clsBookEntry* at = GetAt(pos);
    if (at && at->Key == entry->Key) {
        at->AddCounts(entry->A, entry->B, entry->C);
        at->Key = entry->Key;
        if (entry != at) delete entry;
        return at;
    }
    if (InsertAt(entry, pos) < 0) {
        delete entry;
        return nullptr;
    }
    return entry;
}

clsBook* clsBook::MergeWith(const clsBook& other) const {
    auto* merged = new (std::nothrow) clsBook();
    if (!merged) return nullptr;
    int i = 0, j = 0;
    while (i < Count || j < other.Count) {
        const clsBookEntry* x = i < Count ? Items[i] : nullptr;
        const clsBookEntry* y = j < other.Count ? other.Items[j] : nullptr;
        if (i < Count && !x) {
            ++i;
            continue;
        }
        if (j < other.Count && !y) {
            ++j;
            continue;
        }
        clsBookEntry* fresh = nullptr;
        if (x && (!y || x->Key < y->Key)) {
            fresh = new (std::nothrow) clsBookEntry(x->Key, x->A, x->B, x->C);
            ++i;
        } else if (y && (!x || y->Key < x->Key)) {
            fresh = new (std::nothrow) clsBookEntry(y->Key, y->A, y->B, y->C);
            ++j;
        } else {
            fresh = new (std::nothrow) clsBookEntry(x->Key, x->A, x->B, x->C);
            if (fresh) fresh->AddCounts(y->A, y->B, y->C);
            ++i;
            ++j;
        }
        if (fresh && merged->Add(fresh) < 0) delete fresh;
    }
    return merged;
}

clsBookEntry* clsBook::Find(std::uint64_t key) const {
    int lo = 0, hi = Count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        clsBookEntry* at = Items[mid];
        if (!at) return nullptr;
        if (at->Key == key) return at;
        if (at->Key < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

int clsBook::AddGame(clsEngineInterface* engine, const clsString& moves, int whiteResult,
                     int blackResult) {
    if (!engine) return Count;
    engine->SetPositionText(StartFen);
    bool whiteMoved = true;
    const char* text = moves.GetText();
    const int length = moves.Length();
    int pos = 0;
    while (pos < length) {
        int end = pos;
        while (end < length && text[end] != ' ') ++end;
        if (end > pos) {
            clsString word;
            word.Assign(end - pos, text + pos);
            // A word that is no legal move ends the game: later positions would
            // be credited to the wrong side.
            if (!engine->PlayMoveText(word)) break;
            const BookRecord r = BookCredit(engine->GetPositionKey(), whiteResult, blackResult, whiteMoved);
            AddEntry(new clsBookEntry(r.key, r.a, r.b, r.c));
            whiteMoved = !whiteMoved;
        }
        pos = end + 1;
    }
    return Count;
}

// --- book files ---

namespace {

// Only a regular file is read, and no further than its size: a folder or a
// device such as /dev/zero is refused instead of read without end. A file
// whose entries could not be held in memory (each 12-byte record becomes an
// entry of several times its size) is refused before anything is read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    const std::uint64_t memory = torvbase::platform::PhysicalMemoryBytes();
    const std::uint64_t limit = memory == 0 ? UINT64_MAX : memory / 8;
    return torvbase::platform::ReadRegularFileUpTo(path, out, limit) ==
           torvbase::platform::FileRead::Ok;
}

// Sorts the book by key and merges the entries of one key.
void SortAndMerge(clsBook& book) {
    clsBookEntry** first = book.Items;
    clsBookEntry** end = book.Items + book.Count;
    end = std::remove(first, end, nullptr);
    std::stable_sort(first, end, [](const clsBookEntry* x, const clsBookEntry* y) { return x->Key < y->Key; });
    // Entries of one key become one entry with the summed counters.
    clsBookEntry** out = first;
    for (clsBookEntry** p = first; p < end; ++p) {
        if (out > first && (*(out - 1))->Key == (*p)->Key) {
            clsBookEntry* keep = *(out - 1);
            keep->AddCounts((*p)->A, (*p)->B, (*p)->C);
            delete *p;
        } else {
            *out++ = *p;
        }
    }
    const int kept = static_cast<int>(out - first);
    for (int i = kept; i < book.Count; ++i) book.Items[i] = nullptr;
    book.Count = kept;
}

}  // namespace

bool clsBook::SaveToFile(const torvbase::clsString& path, int limit) const {
    return !path.IsEmpty() && SaveToPath(torvbase::platform::NativePath(path.GetText()), limit);
}

bool clsBook::SaveToPath(const std::string& path, int limit) const {
    // The image is written from the entries themselves: no copy of the book
    // is made on the way.
    const std::vector<std::uint8_t> image = EncodeBookFile(
        static_cast<std::size_t>(Count),
        [&](std::size_t i, BookRecord& r) {
            const clsBookEntry* e = Items[i];
            if (!e) return false;
            r = {e->A, e->B, e->C, e->Key};
            return true;
        },
        limit);
    if (path.empty()) return false;
    // Written beside the target and renamed over it: a save that fails or is
    // killed halfway leaves the old book whole.
    return torvbase::platform::ReplaceFile(path, image.data(), image.size());
}

bool LoadBookImage(clsBook& book, const std::uint8_t* data, std::size_t size, int limit) {
    std::vector<BookRecord> records;
    const bool complete = DecodeBookFile(data, size, limit, records);

    // Entries are appended; when that breaks the key order (a non-empty book,
    // an unsorted file) the book is sorted again so that lookups stay right.
    bool sorted = true;
    bool haveLast = false;
    std::uint64_t last = 0;
    for (int i = book.Count - 1; i >= 0; --i)
        if (book.Items[i]) {
            last = book.Items[i]->Key;
            haveLast = true;
            break;
        }
    bool added = true;
    for (const BookRecord& r : records) {
        if (haveLast && r.key <= last) sorted = false;
        last = r.key;
        haveLast = true;
        auto* entry = new (std::nothrow) clsBookEntry(r.key, r.a, r.b, r.c);
        if (!entry) {
            added = false;
            break;
        }
        if (book.Add(entry) < 0) {
            delete entry;
            added = false;
            break;
        }
    }
    if (!sorted) SortAndMerge(book);
    return complete && added;
}

bool clsBook::LoadFromFile(const torvbase::clsString& path, int limit) {
    return !path.IsEmpty() && LoadFromPath(torvbase::platform::NativePath(path.GetText()), limit);
}

bool clsBook::LoadFromPath(const std::string& path, int limit) {
    // Memory running out while the entries are made fails the load; the
    // entries made so far stay, as after a file cut short.
    try {
        std::vector<std::uint8_t> image;
        if (path.empty() || !ReadWholeFile(path, image)) return false;
        return LoadBookImage(*this, image.data(), image.size(), limit);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool clsBook::ReloadFromFile(const torvbase::clsString& path, int limit) {
    Clear(false);
    return LoadFromFile(path, limit);
}

// --- the engine's use of the book ---

int clsEngineVelmora::CollectBookEntries(torvbase::clsPCollection<clsBookEntryExt>& list,
                                         bool generate) {
    clsSimpleNode* n = CurrentNode;
    n->SavedBoard = Board;
    list.Clear(false);
    if (generate) {
        SetupRoot();
        GenerateMoves(-1);
    }
    ForEachLegalMove(*n, [&](const clsMove& m) {
        SetEnPassant(m);
        Board.SwitchSide();
        if (const clsBookEntry* found = Book.Find(Board.BookKey())) {
            auto* entry = new clsBookEntryExt(*found, MoveToText(&m, true));
            if (list.Add(entry) < 0) delete entry;
        }
    });
    const int count = list.GetCount();
    if (count > 1) {
        clsBookEntryExt** items = list.Items;
        std::stable_sort(items, items + count, [](const clsBookEntryExt* x, const clsBookEntryExt* y) {
            return CompareBookEntries(x, y) < 0;
        });
    }
    return count;
}

bool clsEngineVelmora::ChooseBookMove() {
    clsSimpleNode* n = CurrentNode;
    n->SavedBoard = Board;
    torvbase::clsPCollection<clsBookEntryExt> list;
    list.OwnsItems = true;
    if (CollectBookEntries(list, true) == 0) return false;

    double total = 0.0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const clsBookEntryExt* e = list.GetAt(i);
        total += std::sqrt(static_cast<double>(std::int64_t{e->A} + e->B + e->C));
    }
    // Moves played in under 2% of the weight are left out.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        const clsBookEntryExt* e = list.GetAt(i);
        const double weight = std::sqrt(static_cast<double>(std::int64_t{e->A} + e->B + e->C));
        if (!(total > 0.0) || weight / total < 0.02) list.RemoveAt(i);
    }

    bool chosen = false;
    if (list.GetCount() > 0) {
        const auto index = RandomBelow(torvbase::NextRandom(), static_cast<std::uint32_t>(list.GetCount()));
        const clsBookEntryExt* pick = list.GetAt(static_cast<int>(index));
        for (clsMove* m = n->MoveList; m < ListEnd(n); ++m) {
            if (!(MoveToText(m, true) == pick->Text)) continue;  // letters compare case-blind
            StoreBestMove(m);
            if (Verbose) EngineMessage(clsString(" book move ") + pick->Text);
            // A short pause, cut short by a stop.
            for (int ms = 0; ms < 50 && !StopFlag; ++ms) torvbase::platform::SleepMs(1);
            chosen = true;
            break;
        }
    }
    Board = n->SavedBoard;
    return chosen;
}

bool clsEngineVelmora::ListBookEntries() {
    Perft(1, false);
    clsSimpleNode* n = CurrentNode;
    clsString best;
    double bestScore = 0.0;
    ForEachLegalMove(*n, [&](const clsMove& m) {
        SetEnPassant(m);
        Board.SwitchSide();
        const u64 key = Board.BookKey();
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016" PRIX64, key);
        clsString line(hex);
        line += " ";
        line += MoveToText(&m, true);
        if (const clsBookEntry* found = Book.Find(key)) {
            const clsBookEntryExt scored(*found, clsString());
            const double p = scored.Score() / 10.0;
            line += " ";
            line += clsString(found->A);
            line += " ";
            line += clsString(found->C);
            line += " ";
            line += clsString(found->B);
            line += " ";
            line += clsString(p, 2);
            line += "%";
            if (p > bestScore) {
                best = line;
                bestScore = p;
            }
        } else {
            line += " ???";
        }
        EngineMessage(line);
    });
    EngineMessage(best + " <--- best entry");
    return true;
}

}  // namespace trvChess
