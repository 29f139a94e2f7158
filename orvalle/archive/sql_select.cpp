// The select statement: one stored table, optionally merge-joined with
// further tables, filtered by a where clause and sorted.
#include <typeinfo>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/row_sort.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {

namespace {

const std::vector<const char*>& SelectKeywords() {
    static const std::vector<const char*> keywords = {"select", "from", "where", "order by", "having"};
    return keywords;
}

clsString Joined(const std::vector<clsString>& names) {
    clsString out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ",";
        out += names[i];
    }
    return out;
}

// Rows of a table held for the time of a join, as references hold them.
struct HeldRows {
    std::vector<clsRow*> rows;
    HeldRows() = default;
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;
    ~HeldRows() {
        for (clsRow* r : rows)
            if (r->DropReference()) delete r;
    }
};

// True when an order list's keys are the fields, each ascending.
bool SameKeys(const std::vector<int>& order, const std::vector<int>& fields) {
    if (order.size() != fields.size()) return false;
    for (size_t p = 0; p < order.size(); ++p)
        if (order[p] != fields[p] + 1) return false;
    return true;
}

// The key fields of the rows of one side of a join, read once. A pair
// whose fields all hold plain numbers compares the numbers; one whose fields
// are all of one single-value class (or missing) is ordered alike on both
// sides.
struct JoinKeys {
    std::vector<const clsField*> fields;
    std::vector<double> numbers;
    std::vector<char> numeric;
    std::vector<const std::type_info*> classes;
    std::vector<char> oneClass;

    JoinKeys(const std::vector<clsRow*>& rows, const std::vector<int>& keys)
        : fields(rows.size() * keys.size()),
          numbers(rows.size() * keys.size()),
          numeric(keys.size(), 1),
          classes(keys.size(), nullptr),
          oneClass(keys.size(), 1) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t p = 0; p < keys.size(); ++p) {
                const clsField* f = rows[r]->FieldAt(keys[p]);
                fields[r * keys.size() + p] = f;
                if (numeric[p] && !(f && PlainNumber(f, numbers[r * keys.size() + p]))) numeric[p] = 0;
                if (!f) continue;
                const std::type_info& t = typeid(*f);
                if (!classes[p]) classes[p] = &t;
                if (*classes[p] != t) oneClass[p] = 0;
            }
        }
    }
};

}  // namespace

int clsRowSet::ParseSelect(const clsString& statement, bool deleteRows, bool firstOnly) {
    m_statement = statement;
    m_statement.NormalizeBlanks();
    std::vector<sql::Clause> clauses;
    bool ordered = false;
    if (sql::ReadClauses(m_statement, SelectKeywords(), clauses, ordered) < 2) return -1;
    // Every clause must be read as written: a keyword swallowed by another
    // clause would drop that clause.
    if (!ordered || clauses[0].at != 0 || !clauses[1].found) return -1;
    const clsString& selectList = clauses[0].text;
    const clsString& fromText = clauses[1].text;
    const clsString& whereText = clauses[2].text;
    const clsString& orderText = clauses[3].text;
    const clsString& havingText = clauses[4].text;

    const int blank = fromText.IndexOf(' ');
    const clsString table = blank < 0 ? fromText : fromText.Left(blank);
    clsString joinText = blank < 0 ? clsString() : fromText.MidToEnd(blank + 1);
    // A bound table gives the rows its database chooses, and the joins run
    // on them here as on a table in memory; one whose statements go to the
    // database as written leaves the whole statement, joins too, to it.
    const clsRowSet* stored = m_archive->LookupTable(table);
    if (stored && !stored->Definition().DatabaseName.IsEmpty() && stored->Definition().PassThrough) joinText.Clear();

    if (joinText.IsEmpty()) return RunSelect(selectList, table, whereText, orderText, deleteRows, firstOnly);

    std::vector<sql::JoinStep> joins;
    const int read = sql::ReadJoins(joinText, joins);
    if (read < 0) return read;
    if (deleteRows) return -1;  // a delete names one table alone

    // The having condition filters the first table; the where condition the
    // joined rows. The first table gives all its rows: the where part comes
    // after the joins.
    m_countOnly = false;  // a join counts the rows it has joined
    const int n = RunSelect(selectList, table, havingText, clsString(), false, false);
    if (n < 0) return -1;
    m_definition.AddPrefix(table + ".");
    for (const sql::JoinStep& step : joins) {
        if (JoinTable(step.type, selectList, step.left, step.right, step.table) < 0) {
            Clear();
            return -1;
        }
    }
    if (!FilterRows(whereText, false, false, true)) return -1;
    if (!OrderBy(orderText)) return -1;
    return m_rows.Count;
}

int clsRowSet::RunSelect(const clsString& selectList, const clsString& fromText, const clsString& whereText,
                         const clsString& orderText, bool deleteRows, bool firstOnly) {
    Clear();
    const int blank = fromText.IndexOf(' ');
    const clsString table = blank < 0 ? fromText : fromText.Left(blank);
    if (!orderText.IsEmpty()) firstOnly = false;
    clsRowSet* master = m_archive->LookupTable(table);
    if (!master) return m_archive->RefuseStatement("no table " + table);
    m_master = master;
    const clsTableDefinition& md = master->m_definition;

    clsString list = selectList;
    if (list == "*") md.GetFieldList(list);
    std::vector<sql::SelectItem> items;
    if (!sql::ReadSelectList(list, table, items)) return -1;

    m_definition.FolderCode = 0;
    m_definition.TypeLetters.Clear();
    for (const sql::SelectItem& item : items) {
        const int k = md.FindField(item.name);
        if (k < 0) return m_archive->RefuseStatement("no column " + item.name);
        const clsString name = md.FieldName(k);
        m_definition.FieldNames.Add(name, new clsString(name));
        m_elements.Add(item.element);
        m_columnMap.Add(k);
        const char letter = md.FieldType(k);
        if (letter != '\0') m_definition.TypeLetters.Append(&letter, 1);
    }
    m_definition.OrderText = orderText;
    m_definition.FieldWidths.Clear(false);

    // A select of a table held in memory collects the matching rows, sorts
    // them and then makes the references, in the order they are read.
    if (!m_taken && !deleteRows && md.DatabaseName.IsEmpty()) {
        if (m_countOnly) return CountWhere(whereText, orderText, firstOnly);
        HeldRows taken;
        bool filtered;
        {
            struct Collect {
                std::vector<clsRow*>*& sink;
                ~Collect() { sink = nullptr; }
            } collect{m_taken};
            m_taken = &taken.rows;
            filtered = FilterRows(whereText, false, firstOnly, false);
        }
        if (!filtered) return -1;
        std::vector<int> keys;  // fewer than two rows are not sorted, their order not read
        if (taken.rows.size() >= 2 && !ReadOrderList(orderText, keys)) return -1;
        if (!keys.empty()) {
            m_sortKeys.Clear(false);
            std::vector<SortKey> order;
            for (int key : keys) {
                m_sortKeys.Add(key);
                order.push_back(SortKey{MapField(key > 0 ? key - 1 : -key - 1), key < 0});
            }
            SortRowArray(taken.rows.data(), static_cast<int>(taken.rows.size()), order);
        }
        m_rows.Reserve(static_cast<int>(taken.rows.size()));
        const size_t n = taken.rows.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + 16 < n) PrefetchRow(taken.rows[i + 16]);
            AddRowReference(taken.rows[i]);
        }
        if (m_rows.Count > 0) m_current = 0;
        BuildLinkedFields();
        return m_rows.Count;
    }
    if (!FilterRows(whereText, deleteRows, firstOnly, false)) return -1;
    if (m_rows.Count > 0) {
        if (deleteRows) {
            for (int i = m_rows.Count - 1; i >= 0; --i) DeleteRow(i);
        } else if (!OrderBy(orderText)) {
            return -1;
        }
    }  // an empty result keeps its current row: nothing to sort
    BuildLinkedFields();
    return m_rows.Count;
}

namespace {

// The select of the joined table: the join's select list without the
// table's prefix, sorted by the right key fields. False for a select list
// that cannot be read.
bool JoinedSelectText(const clsString& selectList, const std::vector<clsString>& right, const clsString& table,
                      clsString& statement) {
    clsString list;
    if (selectList == "*") {
        list = "*";
    } else {
        std::vector<sql::SelectItem> items;
        if (!sql::ReadSelectList(selectList, clsString(), items)) return false;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) list += ",";
            list += sql::StripTablePrefix(items[i].name, table);
            if (items[i].element != 0) list += "[" + clsString(items[i].element) + "]";
        }
    }
    std::vector<clsString> rightNames;
    for (const clsString& r : right) rightNames.push_back(sql::StripTablePrefix(r, table));
    statement = "select " + list + " from " + table;
    if (!rightNames.empty()) statement += " order by " + Joined(rightNames);
    return true;
}

// The key fields of both sides of a join, looked up once, and the order of
// a left row against a right row; keys that hold plain numbers on both
// sides compare as numbers.
struct JoinMatcher {
    JoinKeys left, right;
    std::vector<char> numeric;
    bool ordered = true;  // both sides sorted by one order that the comparison follows

    JoinMatcher(const std::vector<clsRow*>& leftRows, const std::vector<int>& leftFields,
                const std::vector<clsRow*>& rightRows, const std::vector<int>& rightKeys)
        : left(leftRows, leftFields), right(rightRows, rightKeys), numeric(leftFields.size()) {
        for (size_t p = 0; p < numeric.size(); ++p) {
            numeric[p] = left.numeric[p] && right.numeric[p];
            const std::type_info* a = left.classes[p];
            const std::type_info* b = right.classes[p];
            const bool oneClass = left.oneClass[p] && right.oneClass[p] && (!a || !b || *a == *b) &&
                                  (!a || IsScalarFieldClass(*a)) && (!b || IsScalarFieldClass(*b));
            ordered = ordered && (numeric[p] || oneClass);
        }
    }

    // Left row a against right row b.
    int Compare(size_t a, size_t b) const {
        const size_t pairs = numeric.size();
        for (size_t p = 0; p < pairs; ++p) {
            const size_t x = a * pairs + p, y = b * pairs + p;
            int c;
            if (numeric[p]) {
                const double u = left.numbers[x], v = right.numbers[y];
                c = u < v ? -1 : v < u ? 1
                                       : 0;
            } else {
                const clsField* f = left.fields[x];
                const clsField* g = right.fields[y];
                c = f ? (g ? CompareFieldsAcross(f, g) : 1) : (g ? -1 : 0);
            }
            if (c != 0) return c;
        }
        return 0;
    }
};

// The index that stands for the missing side of an outer join's row.
constexpr size_t NoRow = static_cast<size_t>(-1);

// A right join of two sides in one order: each right row meets the left
// rows up to the first greater one, a point that only moves forward.
template <class Emit>
void MergeOrderedRight(const JoinMatcher& match, const std::vector<clsRow*>& leftRows,
                       const std::vector<clsRow*>& rightRows, Emit emit) {
    const size_t nL = leftRows.size(), nR = rightRows.size();
    size_t lo = 0, hi = 0;
    for (size_t j = 0; j < nR; ++j) {
        while (lo < nL && match.Compare(lo, j) < 0) ++lo;
        if (hi < lo) hi = lo;
        while (hi < nL && match.Compare(hi, j) == 0) ++hi;
        for (size_t i = lo; i < hi; ++i) emit(i, j);
        if (lo == hi) emit(NoRow, j);
    }
}

// The step-by-step merge of the two sides: type 0 inner, 1 left, 2 right.
template <class Emit>
void MergeJoin(int type, const JoinMatcher& match, const std::vector<clsRow*>& leftRows,
               const std::vector<clsRow*>& rightRows, Emit emit) {
    const size_t nL = leftRows.size(), nR = rightRows.size();
    size_t i = 0, j = 0, mark = 0;
    bool matched = false;
    while (i < nL || j < nR) {
        const clsRow* l = i < nL ? leftRows[i] : nullptr;
        const clsRow* r = j < nR ? rightRows[j] : nullptr;
        int c = 0;
        if (l && r) c = match.Compare(i, j);
        if (l && r && c == 0) emit(i, j);
        if (type == 2) {
            if (r && (!l || c > 0) && !matched) emit(NoRow, j);
            if (l && c <= 0) {
                ++i;
                matched = c == 0;
            } else {
                ++j;
                matched = false;
                if (i > 0) i = 0;
            }
        } else {
            if (type == 1 && l && (!r || c < 0) && !matched) emit(i, NoRow);
            if (r && c >= 0) {
                ++j;
                matched = c == 0;
                if (c > 0) mark = j;
            } else {
                ++i;
                matched = false;
                if (j > 0)
                    j = mark;
                else
                    mark = j;
            }
        }
    }
}

}  // namespace

bool clsRowSet::SelectJoinedRows(const clsString& statement, bool direct, clsSqlRowSet& joined,
                                 std::vector<clsRow*>& taken, std::vector<int>& rightOrder,
                                 std::vector<clsRow*>& rightRows) {
    if (direct) joined.m_taken = &taken;
    const int selected = joined.ParseSelect(sql::NormaliseStatement(statement), false, false);
    joined.m_taken = nullptr;
    for (size_t k = 0; k < taken.size(); ++k) m_archive->NextId();  // as references would
    if (selected < 0 || !joined.ReadOrderList(joined.m_definition.OrderText, rightOrder)) return false;
    if (direct) {
        std::vector<SortKey> keys;
        for (int key : rightOrder) {
            const int f = key > 0 ? key - 1 : -key - 1;
            keys.push_back(SortKey{joined.MapField(f), key < 0});
        }
        rightRows = taken;
        SortRowArray(rightRows.data(), static_cast<int>(rightRows.size()), keys);
    } else {
        for (int j = 0; j < joined.m_rows.Count; ++j)
            if (joined.m_rows.Items[j]) rightRows.push_back(joined.m_rows.Items[j]);
    }
    return true;
}

int clsRowSet::JoinTable(int type, const clsString& selectList, const std::vector<clsString>& left,
                         const std::vector<clsString>& right, const clsString& table) {
    try {
        if (left.size() != right.size()) return -1;
        const clsString leftList = Joined(left);
        std::vector<int> leftOrder;
        if (!OrderBy(leftList) || !ReadOrderList(leftList, leftOrder)) {
            Clear();
            return -1;
        }
        // The same select list serves the joined table, without its prefix.
        clsString statement;
        if (!JoinedSelectText(selectList, right, table, statement)) return -1;

        // The joined rows: a select of the joined table, sorted by the right
        // fields. A table held in memory gives its own rows, read through the
        // select's column map, instead of references to them.
        clsSqlRowSet joined(m_archive);
        const clsRowSet* stored = m_archive->LookupTable(table);
        HeldRows taken;
        const bool direct = stored && stored->Definition().DatabaseName.IsEmpty();
        std::vector<int> rightOrder;
        std::vector<clsRow*> rightRows;
        if (!SelectJoinedRows(statement, direct, joined, taken.rows, rightOrder, rightRows)) {
            Clear();
            return -1;
        }
        joined.m_definition.AddPrefix(table + ".");
        // Field k of the joined select in a right row.
        const auto rightField = [&](int k) { return direct ? joined.MapField(k) : k; };

        std::vector<clsRow*> leftRows;
        leftRows.reserve(static_cast<size_t>(m_rows.Count));
        for (int i = 0; i < m_rows.Count; ++i) {
            if (m_rows.Items[i]) leftRows.push_back(m_rows.Items[i]);
            m_rows.Items[i] = nullptr;
        }
        m_rows.Clear(false);
        const auto dropLeft = [&] {
            for (clsRow* r : leftRows) ReleaseRow(r);
            leftRows.clear();
        };
        const int nA = m_definition.FieldCount();
        for (int k = 0; k < joined.m_definition.FieldCount(); ++k)
            AddColumn(joined.m_definition.FieldName(k), joined.m_definition.FieldType(k));

        std::vector<int> leftFields, rightFields, rightKeys;
        for (size_t p = 0; p < left.size(); ++p) {
            leftFields.push_back(m_definition.FindField(left[p]));
            rightFields.push_back(joined.m_definition.FindField(right[p]));
            if (leftFields.back() < 0 || rightFields.back() < 0) {
                dropLeft();
                Clear();
                return -1;
            }
            rightKeys.push_back(rightField(rightFields.back()));
        }

        // A joined row: copies of the fields the left row shows, then of the
        // right row's; a side that is missing gives new empty fields.
        const int total = m_definition.FieldCount();
        std::vector<char> letters(static_cast<size_t>(total));
        std::vector<int> rightAt(static_cast<size_t>(total - nA));
        for (int k = 0; k < total; ++k) letters[static_cast<size_t>(k)] = m_definition.FieldType(k);
        for (int k = nA; k < total; ++k) rightAt[static_cast<size_t>(k - nA)] = rightField(k - nA);
        // Each side's fields, looked up once a row rather than once a joined row.
        const size_t widthL = static_cast<size_t>(nA), widthR = static_cast<size_t>(total - nA);
        std::vector<const clsField*> leftCells(leftRows.size() * widthL), rightCells(rightRows.size() * widthR);
        for (size_t i = 0; i < leftRows.size(); ++i)
            for (size_t k = 0; k < widthL; ++k) leftCells[i * widthL + k] = leftRows[i]->FieldAt(static_cast<int>(k));
        for (size_t j = 0; j < rightRows.size(); ++j)
            for (size_t k = 0; k < widthR; ++k) rightCells[j * widthR + k] = rightRows[j]->FieldAt(rightAt[k]);
        std::vector<const clsField*> sources(static_cast<size_t>(total));
        const auto emit = [&](size_t l, size_t r) {
            for (size_t k = 0; k < widthL; ++k) sources[k] = l != NoRow ? leftCells[l * widthL + k] : nullptr;
            for (size_t k = 0; k < widthR; ++k)
                sources[widthL + k] = r != NoRow ? rightCells[r * widthR + k] : nullptr;
            clsRowData* row = clsRowData::NewCopy(this, sources.data(), letters.data(), total);
            if (m_rows.Add(row) < 0) {
                delete row;
                throw "not enough memory";
            }
        };
        const JoinMatcher match(leftRows, leftFields, rightRows, rightKeys);
        if (type == 2 && match.ordered && SameKeys(leftOrder, leftFields) && SameKeys(rightOrder, rightFields))
            MergeOrderedRight(match, leftRows, rightRows, emit);
        else
            MergeJoin(type, match, leftRows, rightRows, emit);
        dropLeft();
        m_current = BeforeFirstRow;
        MoveNext();
        return m_rows.Count;
    } catch (...) {
        Clear();
        return -1;
    }
}

}  // namespace orvalle
