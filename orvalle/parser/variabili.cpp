/*
 * Holds a scope's variables in storage order and keeps their name order beside it, as sorted
 * blocks of slot numbers. Locate finds a name by two binary searches, first over the blocks and
 * then inside one; SetVariable and Find turn that place into an index, and SlotAt goes from an
 * index back to a slot. m_variables, m_blocks and m_blockStart describe the same set and must
 * change together. Fields of a bound row are not stored here: they are read from the row set on
 * request and numbered after the own variables.
 */
#include "orvalle/parser/variabili.h"

#include <algorithm>
#include <cstddef>

#include "orvalle/parser/parser_owner.h"
#include "orvalle/parser/text_helpers.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle {

namespace {

// Name order: case-blind over the common length, then the shorter first.
int CompareNames(const clsString& a, const char* b, int lb) {
    return torvbase::text::CompareNoCase(torvbase::text::View(a), std::string_view(b ? b : "", static_cast<size_t>(lb)));
}

bool StartsWithCaseBlind(const char* text, int len, const clsString& prefix) {
    const int lp = prefix.Length();
    // An empty prefix matches nothing, and the length test keeps the comparison inside the text.
    return lp > 0 && len >= lp && torvbase::ascii::CaseCompareN(text, prefix.GetText(), lp) == 0;
}

// Most slots a block holds before it is split in two.
constexpr size_t MaxBlock = 512;

}  // namespace

// For an empty scope the block is -1, which IndexOf maps to index 0 and SetVariable handles before
// using it as a subscript.
clsVariabili::Place clsVariabili::Locate(const char* name, int len) const {
    if (m_blocks.empty()) return {-1, 0, false};
    // The last block whose first name is not after the name (else the first block).
    int lo = 0;
    int hi = static_cast<int>(m_blocks.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Reading offset 0 relies on no block being empty; blocks start with one slot and a split
        // leaves both halves filled.
        if (CompareNames(NameAt(mid, 0), name, len) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // With blocks starting at "a" and "m", the name "k" ends with lo = 1 and so belongs in block
    // 0. A name before "a" gives lo = 0 and also goes to block 0, at offset 0.
    const int block = lo > 0 ? lo - 1 : 0;
    int first = 0;
    int last = static_cast<int>(m_blocks[block].size());
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (CompareNames(NameAt(block, mid), name, len) < 0)
            first = mid + 1;
        else
            last = mid;
    }
    // The offset equals the block size when the name sorts after the whole block, so it is tested
    // before NameAt.
    const bool found =
        first < static_cast<int>(m_blocks[block].size()) && CompareNames(NameAt(block, first), name, len) == 0;
    return {block, first, found};
}

// The index must lie within the own variables; both callers check that first. With block starts 0
// and 256, index 300 falls in block 1 at offset 44.
int clsVariabili::SlotAt(int index) const {
    const auto after = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), index);
    const int block = static_cast<int>(after - m_blockStart.begin()) - 1;
    return m_blocks[static_cast<size_t>(block)][static_cast<size_t>(index - m_blockStart[static_cast<size_t>(block)])];
}

int clsVariabili::SetVariable(const clsString& name, const clsParserValue& value) {
    return SetVariable(name.GetText(), name.Length(), value);
}

int clsVariabili::SetVariable(const char* name, int len, const clsParserValue& value) {
    const Place place = Locate(name, len);
    if (place.Found) {
        m_variables[static_cast<size_t>(m_blocks[place.Block][place.Offset])].second = value;
        return IndexOf(place);
    }
    clsString key;
    key.Assign(len, name, 0);
    // Appending leaves the earlier slots unchanged, so the numbers already held in the blocks stay
    // valid.
    m_variables.emplace_back(key, value);
    const int slot = static_cast<int>(m_variables.size()) - 1;
    if (m_blocks.empty()) {
        m_blocks.push_back({slot});
        m_blockStart.push_back(0);
        return 0;
    }
    const size_t b = static_cast<size_t>(place.Block);
    std::vector<int>& block = m_blocks[b];
    block.insert(block.begin() + place.Offset, slot);
    // The new name pushes the start of all later blocks up by one.
    for (size_t k = b + 1; k < m_blockStart.size(); ++k) ++m_blockStart[k];
    // A block reaching 513 slots is split into 256 and 257, and the new block starts 256 after the
    // old one.
    if (block.size() > MaxBlock) {
        const size_t half = block.size() / 2;
        std::vector<int> upper(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
        block.resize(half);
        // This insert may move the blocks in memory, so the reference named block must not be used
        // after it.
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
        m_blockStart.insert(m_blockStart.begin() + static_cast<std::ptrdiff_t>(b + 1),
                            m_blockStart[b] + static_cast<int>(half));
    }
    // The place still counts from the old block, yet the index is right after a split: offset 400
    // in a block starting at 0 gives 400, though the name now sits in the next block at 144.
    return IndexOf(place);
}

// The row binding and its prefix survive.
void clsVariabili::Clear() {
    m_variables.clear();
    m_blocks.clear();
    m_blockStart.clear();
}

int clsVariabili::Find(const char* name, int len) const {
    // A bound field hides an own variable of the same full name; if the row set lacks the field,
    // the search goes on among the own variables. The prefix outlives unbinding, hence the test of
    // m_rows.
    if (m_rows != nullptr && StartsWithCaseBlind(name, len, m_prefix)) {
        const int lp = m_prefix.Length();
        clsString field;
        field.Assign(len - lp, name + lp, 0);
        const int k = m_rows->FindField(field);
        // Storing a new own variable shifts the index of every bound field by one.
        if (k >= 0) return GetOwnCount() + k;
    }
    const Place place = Locate(name, len);
    return place.Found ? IndexOf(place) : -1;
}

int clsVariabili::GetCount() const { return GetOwnCount() + (m_rows ? m_rows->GetFieldCount() : 0); }

clsParserValue clsVariabili::GetValue(int index) const {
    clsParserValue out;
    GetValue(index, out);
    return out;
}

void clsVariabili::GetValue(int index, clsParserValue& out) const {
    if (index >= 0 && index < GetOwnCount()) {
        out = m_variables[static_cast<size_t>(SlotAt(index))].second;
        return;
    }
    if (m_rows != nullptr && index >= GetOwnCount() && index < GetCount()) {
        out.SetText(m_rows->GetFieldText(m_row, index - GetOwnCount()));
        return;
    }
    // Overwriting out here keeps a reused object from showing its previous value.
    out.SetText("", 0);
}

clsString clsVariabili::GetName(int index) const {
    if (index >= 0 && index < GetOwnCount()) return m_variables[static_cast<size_t>(SlotAt(index))].first;
    if (m_rows != nullptr && index >= GetOwnCount() && index < GetCount())
        return m_rows->GetFieldName(index - GetOwnCount());
    return clsString();
}

clsString clsVariabili::ListText(const clsString& separator, const clsString& filter, bool withValues, bool all,
                                 int limit) const {
    clsString out;
    clsString scratch;
    bool first = true;
    const auto add = [&](const clsString& name, const clsParserValue& value) {
        // Skipped entries return before the separator is added, so none is doubled or left at the
        // front.
        if (name.IsEmpty()) return;
        if (!all && !filter.IsEmpty() &&
            torvbase::ascii::CaseSearch(name.GetText(), name.Length(), filter.GetText(), filter.Length()) < 0)
            return;
        if (!first) detail::AppendGrow(out, separator);
        first = false;
        detail::AppendGrow(out, name);
        if (withValues) {
            detail::AppendGrow(out, "=", 1);
            detail::AppendGrow(out, value.TextRef(scratch));
        }
    };
    for (const std::vector<int>& block : m_blocks) {
        for (const int slot : block) {
            const auto& [name, value] = m_variables[static_cast<size_t>(slot)];
            add(name, value);
            // The limit is tested after a whole item, so the text may pass it by that item's
            // length; a result longer than limit tells that building stopped early.
            if (out.Length() > limit) return out;
        }
    }
    const int fields = m_rows ? m_rows->GetFieldCount() : 0;
    for (int k = 0; k < fields && out.Length() <= limit; ++k) add(GetName(GetOwnCount() + k), GetValue(GetOwnCount() + k));
    return out;
}

// The pointer is kept without ownership, so the row set must outlive the binding. The prefix is
// built once here, for example "orders." for a set named "orders".
void clsVariabili::BindRowSet(clsParserRows* rows, int row) {
    m_rows = rows;
    m_row = row;
    if (rows != nullptr) {
        m_prefix = rows->GetRowsName();
        m_prefix += ".";
    }
}

}  // namespace orvalle
