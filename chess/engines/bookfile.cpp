// The byte form of book files: 7-bit numbers, records, whole file images.
#include "chess/engines/bookfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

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

// Each pass emits the low seven bits with the continuation bit set, and the last byte goes out
// without it: 300 becomes 0xAC 0x02. Zero still takes one byte.
void AppendBookNumber(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

bool clsBookFileReader::ReadBytes(void* out, std::size_t n) {
    // Comparing against the remaining bytes cannot wrap, since pos_ never passes size_. A short
    // read moves pos_ to the end, so later reads fail too instead of picking up leftover bytes.
    if (size_ - pos_ < n) {
        pos_ = size_;
        return false;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

// Five groups can hold 35 bits, so the value is gathered in 64 bits and the range check is left to
// ReadRecord. The fifth byte ends the number whatever its high bit says.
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
    // The top byte is widened to unsigned before the shift so that it never shifts into the sign
    // bit of an int.
    const auto version = static_cast<std::int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 |
                                                   static_cast<std::uint32_t>(raw[3]) << 24);
    if (version != BookFileVersion) return false;
    if (!ReadBytes(raw, 4)) return false;
    // The count is taken as stored; a negative one makes the loop in DecodeBookFile run zero
    // times.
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
    // The key is read before the counters are judged, so a refused record is consumed whole and
    // the next read starts at the following record.
    if (!ReadBytes(raw, 8)) return Record::Truncated;
    std::uint64_t key = 0;
    // Going from the last byte down puts raw[0] in the lowest bits, matching AppendUInt64.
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

std::vector<std::uint8_t> EncodeBookFile(std::size_t count, const std::function<bool(std::size_t, BookRecord&)>& at,
                                         int limit) {
    std::vector<std::uint8_t> out;
    // 14 is the magic (6), version (4) and count (4). The 12 per record is only an estimate:
    // counters below 128 give 3 + 8 = 11 bytes, larger ones take more and the vector grows.
    out.reserve(14 + BookFileReserved + count * 12 + 6);
    AppendBytes(out, BookFileMagic, sizeof BookFileMagic);
    AppendInt32(out, BookFileVersion);
    // The count is unknown until skipped entries are left out, so a zero holds its place here, at
    // offset 10, and is overwritten after the loop.
    const std::size_t countAt = out.size();
    AppendInt32(out, 0);
    out.resize(out.size() + BookFileReserved, 0);
    std::int32_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        BookRecord r;
        // With counters 3, 1 and 1 the halved sum is 2, so the record is written at limit 2 but
        // skipped at limit 3.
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
    return EncodeBookFile(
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
    // The stored count only bounds the loop and sizes no allocation; an overstated one ends in
    // Truncated. Records appended before a false return stay in out, so the caller can keep them.
    for (std::int32_t i = 0; i < reader.RecordCount(); ++i) {
        BookRecord record;
        switch (reader.ReadRecord(record)) {
            case clsBookFileReader::Record::Truncated:
                return false;
            case clsBookFileReader::Record::Refused:
                // Continues the for loop: a refused record still uses up one of the counted
                // records.
                continue;
            case clsBookFileReader::Record::Ok:
                if (PassesBookLimit(record.a, record.b, record.c, limit)) out.push_back(record);
                break;
        }
    }
    return reader.ReadEndMarker();
}

}  // namespace trvChess
