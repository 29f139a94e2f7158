#include "orvalle/archive/row_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include "orvalle/archive/clsrow.h"
#include "orvalle/fields/clstfield.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace {

// How the fields of one key column are compared.
enum class Kind {
    Number,  // plain numbers in every row: their values
    Text,    // text fields in every row: their lower-case bytes
    Scalar,  // one single-value field class (or none) in every row: its order
    Mixed,   // anything else: field by field, in the order stable_sort asks
};

// The values of one row under one key.
struct Cell {
    double number = 0;
    const clsField* field = nullptr;
    uint32_t offset = 0;  // lower-case text in the text buffer
    uint32_t length = 0;
};

// An order-keeping image of a number that is not NaN; -0 and 0 are one.
uint64_t NumberImage(double v) {
    if (v == 0) v = 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// The first eight bytes of a text, most significant first, padded with 0.
uint64_t TextPrefix(const char* text, uint32_t length) {
    uint64_t prefix = 0;
    for (uint32_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

int NullOrder(const clsField* f, const clsField* g) { return f ? 1 : (g ? -1 : 0); }

// The order the rows had before: stable_sort with the comparison of two
// fields, for columns whose fields are of different classes.
void SortMixed(clsRow** rows, int n, const std::vector<SortKey>& keys, const std::vector<Kind>& kinds,
               const std::vector<Cell>& cells, const std::vector<int>& live) {
    const size_t k = keys.size();
    std::vector<int> order(live.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const auto less = [&](int a, int b) {
        for (size_t j = 0; j < k; ++j) {
            const Cell& x = cells[static_cast<size_t>(a) * k + j];
            const Cell& y = cells[static_cast<size_t>(b) * k + j];
            int c;
            if (kinds[j] == Kind::Number)
                c = x.number < y.number ? -1 : y.number < x.number ? 1
                                                                   : 0;
            else
                c = x.field && y.field ? CompareFieldsAcross(x.field, y.field) : NullOrder(x.field, y.field);
            if (c != 0) return keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<clsRow*> sorted;
    sorted.reserve(order.size());
    for (int i : order) sorted.push_back(rows[live[static_cast<size_t>(i)]]);
    for (int r = 0; r < n; ++r) rows[r] = r < static_cast<int>(sorted.size()) ? sorted[static_cast<size_t>(r)] : nullptr;
}

}  // namespace

bool IsScalarFieldClass(const std::type_info& t) {
    return t == typeid(clsTField<clsString>) || t == typeid(clsTField<int>) || t == typeid(clsTField<bool>) ||
           t == typeid(clsTField<double>) || t == typeid(clsTField<char>) || t == typeid(clsTField<uint64_t>) ||
           t == typeid(clsTField<float>) || t == typeid(clsTField<clsCurrency>) || t == typeid(clsTField<short>) ||
           t == typeid(clsTField<clsDateTime>);
}

void SortRowArray(clsRow** rows, int n, const std::vector<SortKey>& keys) {
    const size_t k = keys.size();
    if (n < 2 || k == 0) return;
    std::vector<int> live;
    live.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        if (rows[r]) live.push_back(r);
    const size_t m = live.size();

    // The key fields of every row, read once.
    std::vector<Cell> cells(m * k);
    std::vector<Kind> kinds(k, Kind::Number);
    std::vector<char> text(k, 1);
    std::vector<const std::type_info*> classes(k, nullptr);
    std::vector<char> oneClass(k, 1);
    for (size_t i = 0; i < m; ++i) {
        const clsRow* row = rows[live[i]];
        if (i + 8 < m) PrefetchRow(rows[live[i + 8]]);
        for (size_t j = 0; j < k; ++j) {
            Cell& cell = cells[i * k + j];
            cell.field = row->FieldAt(keys[j].field);
            if (kinds[j] == Kind::Number && !(cell.field && PlainNumber(cell.field, cell.number))) kinds[j] = Kind::Mixed;
            if (!cell.field) {
                text[j] = 0;
                continue;
            }
            const std::type_info& t = typeid(*cell.field);
            if (!classes[j]) classes[j] = &t;
            if (*classes[j] != t) oneClass[j] = 0;
        }
    }
    bool mixed = false;
    for (size_t j = 0; j < k; ++j) {
        if (kinds[j] == Kind::Number) continue;
        if (!oneClass[j] || (classes[j] && !IsScalarFieldClass(*classes[j])))
            kinds[j] = Kind::Mixed;
        else if (text[j] && classes[j] && *classes[j] == typeid(clsTField<clsString>))
            kinds[j] = Kind::Text;
        else
            kinds[j] = Kind::Scalar;
        mixed = mixed || kinds[j] == Kind::Mixed;
    }
    if (mixed) {
        SortMixed(rows, n, keys, kinds, cells, live);
        return;
    }

    // Text keys compare as their lower-case bytes, one buffer for all.
    std::string lower;
    lower.reserve(m * 8);
    for (size_t j = 0; j < k; ++j) {
        if (kinds[j] != Kind::Text) continue;
        for (size_t i = 0; i < m; ++i) {
            Cell& cell = cells[i * k + j];
            const clsString& value = *static_cast<const clsTField<clsString>*>(cell.field)->ValuePtr();
            const char* p = value.GetText();
            const int length = value.Length();
            cell.offset = static_cast<uint32_t>(lower.size());
            cell.length = static_cast<uint32_t>(length);
            for (int c = 0; c < length; ++c) lower.push_back(torvbase::ascii::ToLower(p[c]));
        }
    }
    const auto compareCell = [&](size_t j, const Cell& x, const Cell& y) {
        switch (kinds[j]) {
            case Kind::Number: return x.number < y.number ? -1 : y.number < x.number ? 1
                                                                                     : 0;
            case Kind::Text: {
                const int c = std::memcmp(lower.data() + x.offset, lower.data() + y.offset, std::min(x.length, y.length));
                if (c != 0) return c < 0 ? -1 : 1;
                return x.length < y.length ? -1 : y.length < x.length ? 1
                                                                      : 0;
            }
            default: return x.field && y.field ? x.field->SortCompare(y.field) : NullOrder(x.field, y.field);
        }
    };

    // The first key also gives every row an integer that orders it; the
    // rest decides only between rows with equal integers.
    // A text's length (9 for any longer than its eight prefix bytes) orders
    // texts with equal prefixes, shorter first, unless both are longer.
    struct Entry {
        uint64_t prefix;
        uint32_t length;
        int row;  // position among the live rows
    };
    constexpr uint32_t Long = 9;
    std::vector<Entry> entries(m);
    const Kind first = kinds[0];
    const bool down = keys[0].descending;
    for (size_t i = 0; i < m; ++i) {
        const Cell& cell = cells[i * k];
        uint64_t prefix = 0;
        uint32_t length = 0;
        if (first == Kind::Number) {
            prefix = NumberImage(cell.number);
        } else if (first == Kind::Text) {
            prefix = TextPrefix(lower.data() + cell.offset, cell.length);
            length = cell.length < Long ? cell.length : Long;
        }
        if (down) {
            prefix = ~prefix;
            length = Long - length;
        }
        entries[i] = Entry{prefix, length, static_cast<int>(i)};
    }
    const auto less = [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.length != b.length) return a.length < b.length;
        // Equal prefixes and lengths decide the first key unless it is a
        // text longer than its prefix or a key of its own order.
        const bool decided = first == Kind::Number || (first == Kind::Text && a.length != (down ? 0 : Long));
        for (size_t j = decided ? 1 : 0; j < k; ++j) {
            const int c = compareCell(j, cells[static_cast<size_t>(a.row) * k + j], cells[static_cast<size_t>(b.row) * k + j]);
            if (c != 0) return keys[j].descending ? c > 0 : c < 0;
        }
        return a.row < b.row;
    };
    // The integers and lengths are sorted by bytes, which keeps the rows'
    // order among equal ones; rows still equal there are then ordered by the
    // rest of their keys.
    std::vector<Entry> spare(m);
    const auto pass = [&](auto byteOf) {
        size_t counts[256] = {};
        for (const Entry& e : entries) ++counts[byteOf(e)];
        for (size_t c : counts)
            if (c == m) return;  // one value: nothing moves
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = at;
            at += n;
        }
        for (const Entry& e : entries) spare[counts[byteOf(e)]++] = e;
        entries.swap(spare);
    };
    // Keys that are all numbers are sorted the same way, the last first.
    bool numbers = true;
    for (size_t j = 0; j < k; ++j) numbers = numbers && kinds[j] == Kind::Number;
    if (numbers) {
        std::vector<uint64_t> images(m);
        for (size_t j = k; j-- > 1;) {
            for (size_t i = 0; i < m; ++i) {
                const uint64_t image = NumberImage(cells[i * k + j].number);
                images[i] = keys[j].descending ? ~image : image;
            }
            for (int shift = 0; shift < 64; shift += 8)
                pass([&, shift](const Entry& e) {
                    return static_cast<unsigned>((images[static_cast<size_t>(e.row)] >> shift) & 0xFF);
                });
        }
    }
    pass([](const Entry& e) { return static_cast<unsigned>(e.length & 0xFF); });
    for (int shift = 0; shift < 64; shift += 8)
        pass([shift](const Entry& e) { return static_cast<unsigned>((e.prefix >> shift) & 0xFF); });
    const bool rest = (k > 1 && !numbers) || first == Kind::Scalar;
    const uint32_t longText = down ? 0 : Long;
    for (size_t i = 0; i < m;) {
        size_t j = i + 1;
        while (j < m && entries[j].prefix == entries[i].prefix && entries[j].length == entries[i].length) ++j;
        const bool undecided = rest || (first == Kind::Text && entries[i].length == longText);
        if (undecided && j - i > 1) std::sort(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(j), less);
        i = j;
    }
    std::vector<clsRow*> sorted(m);
    for (size_t i = 0; i < m; ++i) sorted[i] = rows[live[static_cast<size_t>(entries[i].row)]];
    for (int r = 0; r < n; ++r) rows[r] = r < static_cast<int>(m) ? sorted[static_cast<size_t>(r)] : nullptr;
}

}  // namespace orvalle
