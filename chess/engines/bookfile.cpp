#include "chess/engines/bookfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "chess/engines/book.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/memory.h"

namespace trvChess {

namespace {

void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void AppendUInt64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendBytes(std::vector<std::uint8_t>& out, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(bytes[i]));
}

constexpr int kMaxGroups = 5;  // enough for 32 bits

}  // namespace

void AppendBookNumber(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

bool clsBookFileReader::ReadBytes(void* out, std::size_t n) {
    if (size_ - pos_ < n) {
        pos_ = size_;
        return false;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool clsBookFileReader::ReadNumber(std::uint64_t& value) {
    value = 0;
    for (int group = 0; group < kMaxGroups; ++group) {
        if (pos_ >= size_) return false;
        const std::uint8_t byte = data_[pos_++];
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * group);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

bool clsBookFileReader::ReadHeader() {
    char magic[6];
    std::uint8_t raw[4];
    if (!ReadBytes(magic, sizeof magic) || std::memcmp(magic, BookFileMagic, sizeof magic) != 0)
        return false;
    if (!ReadBytes(raw, 4)) return false;
    const auto version = static_cast<std::int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 |
                                                   static_cast<std::uint32_t>(raw[3]) << 24);
    if (version != BookFileVersion) return false;
    if (!ReadBytes(raw, 4)) return false;
    count_ = static_cast<std::int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 |
                                       static_cast<std::uint32_t>(raw[3]) << 24);
    // Reserved numbers; one cut short by the end leaves nothing to read later.
    std::uint64_t ignored;
    for (int i = 0; i < BookFileReserved; ++i) ReadNumber(ignored);
    return true;
}

clsBookFileReader::Record clsBookFileReader::ReadRecord(BookRecord& record) {
    std::uint64_t counters[3];
    for (auto& counter : counters)
        if (!ReadNumber(counter)) return Record::Truncated;
    std::uint8_t raw[8];
    if (!ReadBytes(raw, 8)) return Record::Truncated;
    std::uint64_t key = 0;
    for (int i = 7; i >= 0; --i) key = key << 8 | raw[i];
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (counters[0] > kMax || counters[1] > kMax || counters[2] > kMax) return Record::Refused;
    record.a = static_cast<std::int32_t>(counters[0]);
    record.b = static_cast<std::int32_t>(counters[1]);
    record.c = static_cast<std::int32_t>(counters[2]);
    record.key = key;
    return Record::Ok;
}

bool clsBookFileReader::ReadEndMarker() {
    char end[6];
    return ReadBytes(end, sizeof end) && std::memcmp(end, BookFileEnd, sizeof end) == 0;
}

// The file image of count records, record i given by at(i).
template <class RecordAt>
std::vector<std::uint8_t> EncodeRecords(std::size_t count, RecordAt at, int limit) {
    std::vector<std::uint8_t> out;
    out.reserve(14 + BookFileReserved + count * 12 + 6);
    AppendBytes(out, BookFileMagic, sizeof BookFileMagic);
    AppendInt32(out, BookFileVersion);
    const std::size_t countAt = out.size();
    AppendInt32(out, 0);
    out.resize(out.size() + BookFileReserved, 0);
    std::int32_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        BookRecord r;
        if (!at(i, r) || !PassesBookLimit(r.a, r.b, r.c, limit)) continue;
        AppendBookNumber(out, static_cast<std::uint32_t>(r.a));
        AppendBookNumber(out, static_cast<std::uint32_t>(r.b));
        AppendBookNumber(out, static_cast<std::uint32_t>(r.c));
        AppendUInt64(out, r.key);
        ++written;
    }
    AppendBytes(out, BookFileEnd, sizeof BookFileEnd);
    const auto u = static_cast<std::uint32_t>(written);
    for (int i = 0; i < 4; ++i) out[countAt + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return out;
}

std::vector<std::uint8_t> EncodeBookFile(const std::vector<BookRecord>& records, int limit) {
    return EncodeRecords(
        records.size(),
        [&](std::size_t i, BookRecord& r) {
            r = records[i];
            return true;
        },
        limit);
}

bool DecodeBookFile(const std::uint8_t* data, std::size_t size, int limit,
                    std::vector<BookRecord>& out) {
    clsBookFileReader reader(data, size);
    if (!reader.ReadHeader()) return false;
    for (std::int32_t i = 0; i < reader.RecordCount(); ++i) {
        BookRecord record;
        switch (reader.ReadRecord(record)) {
            case clsBookFileReader::Record::Truncated:
                return false;
            case clsBookFileReader::Record::Refused:
                continue;
            case clsBookFileReader::Record::Ok:
                if (PassesBookLimit(record.a, record.b, record.c, limit)) out.push_back(record);
                break;
        }
    }
    return reader.ReadEndMarker();
}

}  // namespace trvChess

// --- book files -------------------------------------------------------------

namespace trvChess {

namespace {

std::int32_t SaturatedSum(std::int32_t x, std::int32_t y) {
    const std::int64_t s = std::int64_t{x} + y;
    return s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(s));
}

// Only a regular file is read, and no further than its size: a folder or a
// device such as /dev/zero is refused instead of read without end. A file
// whose entries could not be held in memory (each 12-byte record becomes an
// entry of several times its size) is refused before anything is read.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out) {
    const std::uint64_t memory = torvbase::platform::PhysicalMemoryBytes();
    const std::uint64_t limit = memory == 0 ? UINT64_MAX : memory / 8;
    return torvbase::platform::ReadRegularFileUpTo(torvbase::platform::NativePath(path), out, limit) ==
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
            keep->A = SaturatedSum(keep->A, (*p)->A);
            keep->B = SaturatedSum(keep->B, (*p)->B);
            keep->C = SaturatedSum(keep->C, (*p)->C);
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
    // The image is written from the entries themselves: no copy of the book
    // is made on the way.
    const std::vector<std::uint8_t> image = EncodeRecords(
        static_cast<std::size_t>(Count),
        [&](std::size_t i, BookRecord& r) {
            const clsBookEntry* e = Items[i];
            if (!e) return false;
            r = {e->A, e->B, e->C, e->Key};
            return true;
        },
        limit);
    if (path.IsEmpty()) return false;
    // Written beside the target and renamed over it: a save that fails or is
    // killed halfway leaves the old book whole.
    return torvbase::platform::ReplaceFile(torvbase::platform::NativePath(path.GetText()), image.data(),
                                           image.size());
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
    // Memory running out while the entries are made fails the load; the
    // entries made so far stay, as after a file cut short.
    try {
        std::vector<std::uint8_t> image;
        if (path.IsEmpty() || !ReadWholeFile(path.GetText(), image)) return false;
        return LoadBookImage(*this, image.data(), image.size(), limit);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool clsBook::ReloadFromFile(const torvbase::clsString& path, int limit) {
    Clear(false);
    return LoadFromFile(path, limit);
}

}  // namespace trvChess
