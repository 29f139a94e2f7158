// clsVariabili: one variable scope of a parser.
//
// The scope's own variables are kept in name order (letter case ignored, a
// name at most once). A scope may be bound to a row of a row set: the fields
// of that row then read as variables "<row set name>.<field>". Entries are
// addressed by index: 0..n-1 the own variables in name order, n+k field k of
// the bound row set.
//
// The variables stay where they were stored; the name order is kept as a
// list of short sorted blocks of their slots, so finding a name, its index
// and the variable at an index all take a binary search, and storing a new
// name moves at most one block.
#pragma once

#include <climits>
#include <deque>
#include <utility>
#include <vector>

#include "orvalle/parser/parservalue.h"

namespace orvalle {

class clsParserRows;

class clsVariabili {
public:
    // Stores a copy of the value under the name (replacing the value of an
    // existing name, letter case ignored); returns its position in name order.
    int SetVariable(const clsString& name, const clsParserValue& value);
    int SetVariable(const char* name, int len, const clsParserValue& value);
    // Index of the name (a bound field first, then the own variables); -1 when absent.
    int Find(const clsString& name) const { return Find(name.GetText(), name.Length()); }
    int Find(const char* name, int len) const;
    // The entry's value: an own variable, or a bound field's text (kind 0);
    // an empty text for an index outside the entries.
    clsParserValue GetValue(int index) const;
    // Writes the entry's value into out (no copy of the scope's text buffers is kept).
    void GetValue(int index, clsParserValue& out) const;
    // The own variable's name, or the bound field's name without the prefix; empty outside.
    clsString GetName(int index) const;
    // The items "name" or "name=value" joined with the separator; unless all,
    // only names containing the filter (letter case ignored; empty keeps all).
    // Building stops once the text is longer than limit.
    clsString ListText(const clsString& separator, const clsString& filter, bool withValues, bool all,
                       int limit = INT_MAX) const;
    // Binds a row set and row (-3: its current row); null unbinds (the prefix stays).
    void BindRowSet(clsParserRows* rows, int row);

    int GetCount() const;  // own variables plus bound fields
    int GetOwnCount() const { return static_cast<int>(m_variables.size()); }
    clsParserRows* GetRowSet() const { return m_rows; }
    int GetRow() const { return m_row; }
    const clsString& GetPrefix() const { return m_prefix; }
    void Clear();

private:
    struct Place {
        int Block;   // the block the name belongs in
        int Offset;  // its place in that block
        bool Found;
    };
    // Where the name is, or where it belongs when absent.
    Place Locate(const char* name, int len) const;
    int IndexOf(const Place& place) const { return place.Block < 0 ? 0 : m_blockStart[place.Block] + place.Offset; }
    // The slot of the own variable at an index in name order.
    int SlotAt(int index) const;
    const clsString& NameAt(int block, int offset) const { return m_variables[m_blocks[block][offset]].first; }

    std::deque<std::pair<clsString, clsParserValue>> m_variables;  // in the order they were stored
    std::vector<std::vector<int>> m_blocks;                        // slots in name order, block by block
    std::vector<int> m_blockStart;                                 // index of each block's first slot
    clsParserRows* m_rows = nullptr;
    int m_row = -1;
    clsString m_prefix;
};

}  // namespace orvalle
