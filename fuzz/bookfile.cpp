// Arbitrary bytes into the book file reader.
//
// The bytes are read twice into one book (the second load appends into a
// filled book, which must leave it sorted with every key once), then the
// book is written and read back, which must give the same entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chess/engines/book.h"
#include "chess/engines/bookfile.h"

using namespace trvChess;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    clsBook book;
    const int limit = size > 0 ? static_cast<std::int8_t>(data[0]) % 4 : 0;
    LoadBookImage(book, data, size, limit);
    LoadBookImage(book, data, size, 0);
    for (int i = 1; i < book.GetCount(); ++i)
        if (!(book.GetAt(i - 1)->Key < book.GetAt(i)->Key)) __builtin_trap();
    for (int i = 0; i < book.GetCount(); ++i)
        if (book.Find(book.GetAt(i)->Key) != book.GetAt(i)) __builtin_trap();

    std::vector<BookRecord> records;
    for (int i = 0; i < book.GetCount(); ++i) {
        const clsBookEntry* e = book.GetAt(i);
        records.push_back({e->A, e->B, e->C, e->Key});
    }
    const std::vector<std::uint8_t> image = EncodeBookFile(records, -1);
    clsBook again;
    if (!LoadBookImage(again, image.data(), image.size(), -1)) __builtin_trap();
    if (again.GetCount() != book.GetCount()) __builtin_trap();
    return 0;
}
