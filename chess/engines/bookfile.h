#pragma once
// Byte form of the opening book files (".vbk"):
//   "TRVBK\0", version (i32 LE, 1), record count (i32 LE),
//   32 reserved numbers in 7-bit groups (written as single zero bytes),
//   records: a, b, c in 7-bit groups, then the book key (u64 LE),
//   "*END*\0".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trvChess {

struct BookRecord {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::uint64_t key = 0;
};

inline constexpr char BookFileMagic[6] = {'T', 'R', 'V', 'B', 'K', 0};
inline constexpr char BookFileEnd[6] = {'*', 'E', 'N', 'D', '*', 0};
inline constexpr std::int32_t BookFileVersion = 1;
inline constexpr int BookFileReserved = 32;

// An entry passes the limit when half its games, rounded down, reach it.
inline bool PassesBookLimit(std::int32_t a, std::int32_t b, std::int32_t c, int limit) {
    const std::int64_t games = std::int64_t{a} + b + c;
    return games / 2 >= limit;
}

// Appends v in 7-bit groups, lowest first, high bit set while more follow.
void AppendBookNumber(std::vector<std::uint8_t>& out, std::uint32_t v);

// Reader over a byte buffer. Every read checks the end of the buffer.
class clsBookFileReader {
public:
    clsBookFileReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Checks magic and version and skips the reserved numbers; false when the
    // header is wrong or cut short.
    bool ReadHeader();
    std::int32_t RecordCount() const { return count_; }

    enum class Record { Ok,
                        Refused,
                        Truncated };
    // Next record; Refused when a counter lies above the signed 32-bit range,
    // Truncated when the buffer ends inside it.
    Record ReadRecord(BookRecord& record);

    // Whether the end marker follows.
    bool ReadEndMarker();

private:
    // A number of at most 5 groups; false when the buffer ended inside it.
    bool ReadNumber(std::uint64_t& value);
    bool ReadBytes(void* out, std::size_t n);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::int32_t count_ = 0;
};

// Whole file form of the records that pass the limit.
std::vector<std::uint8_t> EncodeBookFile(const std::vector<BookRecord>& records, int limit);
// The same for count records, record i given by at(i, record) (false: none).
std::vector<std::uint8_t> EncodeBookFile(std::size_t count, const std::function<bool(std::size_t, BookRecord&)>& at,
                                         int limit);

// Appends the records of a file image that pass the limit; true only when the
// whole image was read and ended with the end marker. Refused and truncated
// records are never appended.
bool DecodeBookFile(const std::uint8_t* data, std::size_t size, int limit,
                    std::vector<BookRecord>& out);

class clsBook;

// Appends the entries of a file image to a book as clsBook::LoadFromFile
// does; the book stays sorted by key with each key once.
bool LoadBookImage(clsBook& book, const std::uint8_t* data, std::size_t size, int limit);

}  // namespace trvChess
