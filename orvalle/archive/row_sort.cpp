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

// Puts the live rows in their sorted order (order[i]: the position among
// the live rows of the i-th row) at the front; empty slots go last.
void PlaceRows(clsRow** rows, int n, const std::vector<int>& live, const std::vector<int>& order) {
    std::vector<clsRow*> sorted;
    sorted.reserve(order.size());
    for (int i : order) sorted.push_back(rows[live[static_cast<size_t>(i)]]);
    for (int r = 0; r < n; ++r) rows[r] = r < static_cast<int>(sorted.size()) ? sorted[static_cast<size_t>(r)] : nullptr;
}

// One sort of rows by their keys, in steps: the key fields of every row are
// read once into cells, each key column gets its kind, and then either the
// rows are sorted field by field (a mixed column), or the first key gives
// every row an integer that orders it, the integers are sorted by their
// bytes, and only rows still equal there are compared by the rest of their
// keys.
class RowSorter {
public:
    RowSorter(clsRow** rows, int n, const std::vector<SortKey>& keys) : m_rows(rows), m_n(n), m_keys(keys), m_k(keys.size()) {
        m_live.reserve(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            if (rows[r]) m_live.push_back(r);
        m_m = m_live.size();
    }

    void Sort() {
        ReadCells();
        if (ChooseKinds()) {
            SortMixed();
            return;
        }
        LowerTexts();
        MakeEntries();
        SortByBytes();
        SortTies();
        std::vector<int> order(m_m);
        for (size_t i = 0; i < m_m; ++i) order[i] = m_entries[i].row;
        PlaceRows(m_rows, m_n, m_live, order);
    }

private:
    // A row's place in the byte sort: the integer of its first key, and a
    // text's length (9 for any longer than its eight prefix bytes), which
    // orders texts with equal prefixes, shorter first, unless both are longer.
    struct Entry {
        uint64_t prefix;
        uint32_t length;
        int row;  // position among the live rows
    };
    static constexpr uint32_t Long = 9;

    const Cell& CellAt(size_t row, size_t key) const { return m_cells[row * m_k + key]; }

    // The key fields of every row, read once, and what each column holds.
    void ReadCells() {
        m_cells.assign(m_m * m_k, Cell{});
        m_kinds.assign(m_k, Kind::Number);
        m_text.assign(m_k, 1);
        m_classes.assign(m_k, nullptr);
        m_oneClass.assign(m_k, 1);
        for (size_t i = 0; i < m_m; ++i) {
            const clsRow* row = m_rows[m_live[i]];
            if (i + 8 < m_m) PrefetchRow(m_rows[m_live[i + 8]]);
            for (size_t j = 0; j < m_k; ++j) {
                Cell& cell = m_cells[i * m_k + j];
                cell.field = row->FieldAt(m_keys[j].field);
                if (m_kinds[j] == Kind::Number && !(cell.field && PlainNumber(cell.field, cell.number)))
                    m_kinds[j] = Kind::Mixed;
                if (!cell.field) {
                    m_text[j] = 0;
                    continue;
                }
                const std::type_info& t = typeid(*cell.field);
                if (!m_classes[j]) m_classes[j] = &t;
                if (*m_classes[j] != t) m_oneClass[j] = 0;
            }
        }
    }

    // The kind of every column that does not hold plain numbers alone; true
    // when one is mixed.
    bool ChooseKinds() {
        bool mixed = false;
        for (size_t j = 0; j < m_k; ++j) {
            if (m_kinds[j] == Kind::Number) continue;
            if (!m_oneClass[j] || (m_classes[j] && !IsScalarFieldClass(*m_classes[j])))
                m_kinds[j] = Kind::Mixed;
            else if (m_text[j] && m_classes[j] && *m_classes[j] == typeid(clsTField<clsString>))
                m_kinds[j] = Kind::Text;
            else
                m_kinds[j] = Kind::Scalar;
            mixed = mixed || m_kinds[j] == Kind::Mixed;
        }
        return mixed;
    }

    // The order the rows had before: stable_sort with the comparison of two
    // fields, for columns whose fields are of different classes.
    void SortMixed() {
        std::vector<int> order(m_live.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        const auto less = [&](int a, int b) {
            for (size_t j = 0; j < m_k; ++j) {
                const Cell& x = CellAt(static_cast<size_t>(a), j);
                const Cell& y = CellAt(static_cast<size_t>(b), j);
                int c;
                if (m_kinds[j] == Kind::Number)
                    c = x.number < y.number ? -1 : y.number < x.number ? 1
                                                                       : 0;
                else
                    c = x.field && y.field ? CompareFieldsAcross(x.field, y.field) : NullOrder(x.field, y.field);
                if (c != 0) return m_keys[j].descending ? c > 0 : c < 0;
            }
            return false;
        };
        std::stable_sort(order.begin(), order.end(), less);
        PlaceRows(m_rows, m_n, m_live, order);
    }

    // Text keys compare as their lower-case bytes, one buffer for all.
    void LowerTexts() {
        m_lower.reserve(m_m * 8);
        for (size_t j = 0; j < m_k; ++j) {
            if (m_kinds[j] != Kind::Text) continue;
            for (size_t i = 0; i < m_m; ++i) {
                Cell& cell = m_cells[i * m_k + j];
                const clsString& value = *static_cast<const clsTField<clsString>*>(cell.field)->ValuePtr();
                const char* p = value.GetText();
                const int length = value.Length();
                cell.offset = static_cast<uint32_t>(m_lower.size());
                cell.length = static_cast<uint32_t>(length);
                for (int c = 0; c < length; ++c) m_lower.push_back(torvbase::ascii::ToLower(p[c]));
            }
        }
    }

    int CompareCells(size_t j, const Cell& x, const Cell& y) const {
        switch (m_kinds[j]) {
            case Kind::Number: return x.number < y.number ? -1 : y.number < x.number ? 1
                                                                                     : 0;
            case Kind::Text: {
                const int c = std::memcmp(m_lower.data() + x.offset, m_lower.data() + y.offset, std::min(x.length, y.length));
                if (c != 0) return c < 0 ? -1 : 1;
                return x.length < y.length ? -1 : y.length < x.length ? 1
                                                                      : 0;
            }
            default: return x.field && y.field ? x.field->SortCompare(y.field) : NullOrder(x.field, y.field);
        }
    }

    // The first key gives every row an integer that orders it; the rest
    // decides only between rows with equal integers.
    void MakeEntries() {
        m_entries.resize(m_m);
        const Kind first = m_kinds[0];
        const bool down = m_keys[0].descending;
        for (size_t i = 0; i < m_m; ++i) {
            const Cell& cell = CellAt(i, 0);
            uint64_t prefix = 0;
            uint32_t length = 0;
            if (first == Kind::Number) {
                prefix = NumberImage(cell.number);
            } else if (first == Kind::Text) {
                prefix = TextPrefix(m_lower.data() + cell.offset, cell.length);
                length = cell.length < Long ? cell.length : Long;
            }
            if (down) {
                prefix = ~prefix;
                length = Long - length;
            }
            m_entries[i] = Entry{prefix, length, static_cast<int>(i)};
        }
    }

    // One stable pass of the byte sort by the byte byteOf gives an entry.
    template <class ByteOf>
    void Pass(ByteOf byteOf) {
        size_t counts[256] = {};
        for (const Entry& e : m_entries) ++counts[byteOf(e)];
        for (size_t c : counts)
            if (c == m_m) return;  // one value: nothing moves
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = at;
            at += n;
        }
        m_spare.resize(m_m);
        for (const Entry& e : m_entries) m_spare[counts[byteOf(e)]++] = e;
        m_entries.swap(m_spare);
    }

    bool AllNumbers() const {
        for (size_t j = 0; j < m_k; ++j)
            if (m_kinds[j] != Kind::Number) return false;
        return true;
    }

    // The integers and lengths are sorted by bytes, which keeps the rows'
    // order among equal ones. Keys that are all numbers are sorted the same
    // way, the last first.
    void SortByBytes() {
        if (AllNumbers()) {
            std::vector<uint64_t> images(m_m);
            for (size_t j = m_k; j-- > 1;) {
                for (size_t i = 0; i < m_m; ++i) {
                    const uint64_t image = NumberImage(CellAt(i, j).number);
                    images[i] = m_keys[j].descending ? ~image : image;
                }
                for (int shift = 0; shift < 64; shift += 8)
                    Pass([&, shift](const Entry& e) {
                        return static_cast<unsigned>((images[static_cast<size_t>(e.row)] >> shift) & 0xFF);
                    });
            }
        }
        Pass([](const Entry& e) { return static_cast<unsigned>(e.length & 0xFF); });
        for (int shift = 0; shift < 64; shift += 8)
            Pass([shift](const Entry& e) { return static_cast<unsigned>((e.prefix >> shift) & 0xFF); });
    }

    // Rows still equal after the byte sort are ordered by the rest of their keys.
    void SortTies() {
        const Kind first = m_kinds[0];
        const bool down = m_keys[0].descending;
        const auto less = [&](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            if (a.length != b.length) return a.length < b.length;
            // Equal prefixes and lengths decide the first key unless it is a
            // text longer than its prefix or a key of its own order.
            const bool decided = first == Kind::Number || (first == Kind::Text && a.length != (down ? 0 : Long));
            for (size_t j = decided ? 1 : 0; j < m_k; ++j) {
                const int c = CompareCells(j, CellAt(static_cast<size_t>(a.row), j), CellAt(static_cast<size_t>(b.row), j));
                if (c != 0) return m_keys[j].descending ? c > 0 : c < 0;
            }
            return a.row < b.row;
        };
        const bool rest = (m_k > 1 && !AllNumbers()) || first == Kind::Scalar;
        const uint32_t longText = down ? 0 : Long;
        for (size_t i = 0; i < m_m;) {
            size_t j = i + 1;
            while (j < m_m && m_entries[j].prefix == m_entries[i].prefix && m_entries[j].length == m_entries[i].length) ++j;
            const bool undecided = rest || (first == Kind::Text && m_entries[i].length == longText);
            if (undecided && j - i > 1)
                std::sort(m_entries.begin() + static_cast<std::ptrdiff_t>(i), m_entries.begin() + static_cast<std::ptrdiff_t>(j), less);
            i = j;
        }
    }

    clsRow** m_rows;
    int m_n;
    const std::vector<SortKey>& m_keys;
    size_t m_k;
    size_t m_m = 0;
    std::vector<int> m_live;
    std::vector<Cell> m_cells;
    std::vector<Kind> m_kinds;
    std::vector<char> m_text;  // every row has a field there
    std::vector<const std::type_info*> m_classes;
    std::vector<char> m_oneClass;
    std::string m_lower;
    std::vector<Entry> m_entries, m_spare;
};

}  // namespace

bool IsScalarFieldClass(const std::type_info& t) {
    return t == typeid(clsTField<clsString>) || t == typeid(clsTField<int>) || t == typeid(clsTField<bool>) ||
           t == typeid(clsTField<double>) || t == typeid(clsTField<char>) || t == typeid(clsTField<uint64_t>) ||
           t == typeid(clsTField<float>) || t == typeid(clsTField<clsCurrency>) || t == typeid(clsTField<short>) ||
           t == typeid(clsTField<clsDateTime>);
}

void SortRowArray(clsRow** rows, int n, const std::vector<SortKey>& keys) {
    if (n < 2 || keys.empty()) return;
    RowSorter(rows, n, keys).Sort();
}

}  // namespace orvalle
