// The select statement: one stored table, optionally merge-joined with
// further tables, filtered by a where clause and sorted.
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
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

// The key fields of the rows of one side of a join.
struct JoinKeys {
    std::vector<const clsField*> fields;
    std::vector<double> numbers;
    std::vector<char> numeric;

    JoinKeys(const std::vector<clsRow*>& rows, const std::vector<int>& keys)
        : fields(rows.size() * keys.size()), numbers(rows.size() * keys.size()), numeric(keys.size(), 1) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t p = 0; p < keys.size(); ++p) {
                const clsField* f = rows[r]->FieldAt(keys[p]);
                fields[r * keys.size() + p] = f;
                if (numeric[p] && !(f && PlainNumber(f, numbers[r * keys.size() + p]))) numeric[p] = 0;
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
    const clsRowSet* stored = m_archive->LookupTable(table);
    if (stored && !stored->Definition().DatabaseName.IsEmpty()) joinText.Clear();

    if (joinText.IsEmpty()) return RunSelect(selectList, table, whereText, orderText, deleteRows, firstOnly);

    std::vector<sql::JoinStep> joins;
    const int read = sql::ReadJoins(joinText, joins);
    if (read < 0) return read;
    if (deleteRows) return -1;  // a delete names one table alone

    // The having condition filters the first table; the where condition the
    // joined rows. The first table gives all its rows: the where part comes
    // after the joins.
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
    if (!master) return -1;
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
        if (k < 0) return -1;
        const clsString name = md.FieldName(k);
        m_definition.FieldNames.Add(name, new clsString(name));
        m_elements.Add(item.element);
        m_columnMap.Add(k);
        const char letter = md.FieldType(k);
        if (letter != '\0') m_definition.TypeLetters.Append(&letter, 1);
    }
    m_definition.OrderText = orderText;
    m_definition.FieldWidths.Clear(false);

    if (!FilterRows(whereText, deleteRows, firstOnly, false)) return -1;
    if (m_rows.Count > 0) {
        if (deleteRows) {
            for (int i = m_rows.Count - 1; i >= 0; --i) DeleteRow(i);
        } else if (!OrderBy(orderText)) {
            return -1;
        }
    }
    BuildLinkedFields();
    return m_rows.Count;
}

int clsRowSet::JoinTable(int type, const clsString& selectList, const std::vector<clsString>& left,
                         const std::vector<clsString>& right, const clsString& table) {
    try {
        if (left.size() != right.size()) return -1;
        if (!OrderBy(Joined(left))) {
            Clear();
            return -1;
        }
        // The same select list serves the joined table, without its prefix.
        std::vector<sql::SelectItem> items;
        clsString list;
        if (selectList == "*") {
            list = "*";
        } else {
            if (!sql::ReadSelectList(selectList, clsString(), items)) return -1;
            for (size_t i = 0; i < items.size(); ++i) {
                if (i > 0) list += ",";
                list += sql::StripTablePrefix(items[i].name, table);
                if (items[i].element != 0) list += "[" + clsString(items[i].element) + "]";
            }
        }
        std::vector<clsString> rightNames;
        for (const clsString& r : right) rightNames.push_back(sql::StripTablePrefix(r, table));
        clsString statement = "select " + list + " from " + table;
        if (!rightNames.empty()) statement += " order by " + Joined(rightNames);

        clsSqlRowSet joined(m_archive);
        if (joined.ParseSelect(sql::NormaliseStatement(statement), false, false) < 0) {
            Clear();
            return -1;
        }
        joined.m_definition.AddPrefix(table + ".");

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

        std::vector<int> leftFields, rightFields;
        for (size_t p = 0; p < left.size(); ++p) {
            leftFields.push_back(m_definition.FindField(left[p]));
            rightFields.push_back(joined.m_definition.FindField(right[p]));
            if (leftFields.back() < 0 || rightFields.back() < 0) {
                dropLeft();
                Clear();
                return -1;
            }
        }

        std::vector<clsRow*> rightRows;
        for (int j = 0; j < joined.m_rows.Count; ++j)
            if (joined.m_rows.Items[j]) rightRows.push_back(joined.m_rows.Items[j]);

        // A joined row: copies of the fields the left row shows, then of the
        // right row's; a side that is missing gives empty fields.
        const int total = m_definition.FieldCount();
        const auto emit = [&](const clsRow* l, const clsRow* r) {
            auto* row = new clsRowData(this, false);
            row->ReserveFields(total);
            for (int k = 0; k < total; ++k) {
                const clsRow* side = k < nA ? l : r;
                const clsField* field = side ? side->FieldAt(k < nA ? k : k - nA) : nullptr;
                if (field)
                    row->AddField(field->Clone());
                else
                    row->CreateField(m_definition.FieldType(k), clsString());
            }
            if (m_rows.Add(row) < 0) {
                delete row;
                throw "not enough memory";
            }
        };
        const size_t nL = leftRows.size();
        const size_t nR = rightRows.size();
        // The key fields of every row, looked up once; keys that hold plain
        // numbers on both sides compare as numbers.
        const size_t pairs = leftFields.size();
        JoinKeys leftKeys(leftRows, leftFields), rightKeys(rightRows, rightFields);
        std::vector<char> numeric(pairs);
        for (size_t p = 0; p < pairs; ++p) numeric[p] = leftKeys.numeric[p] && rightKeys.numeric[p];
        const auto compare = [&](size_t a, size_t b) {
            for (size_t p = 0; p < pairs; ++p) {
                const size_t x = a * pairs + p, y = b * pairs + p;
                int c;
                if (numeric[p]) {
                    const double u = leftKeys.numbers[x], v = rightKeys.numbers[y];
                    c = u < v ? -1 : v < u ? 1
                                           : 0;
                } else {
                    const clsField* f = leftKeys.fields[x];
                    const clsField* g = rightKeys.fields[y];
                    c = f ? (g ? CompareFieldsAcross(f, g) : 1) : (g ? -1 : 0);
                }
                if (c != 0) return c;
            }
            return 0;
        };
        size_t i = 0, j = 0, mark = 0;
        bool matched = false;
        while (i < nL || j < nR) {
            const clsRow* l = i < nL ? leftRows[i] : nullptr;
            const clsRow* r = j < nR ? rightRows[j] : nullptr;
            int c = 0;
            if (l && r) c = compare(i, j);
            if (l && r && c == 0) emit(l, r);
            if (type == 2) {
                if (r && (!l || c > 0) && !matched) emit(nullptr, r);
                if (l && c <= 0) {
                    ++i;
                    matched = c == 0;
                } else {
                    ++j;
                    matched = false;
                    if (i > 0) i = 0;
                }
            } else {
                if (type == 1 && l && (!r || c < 0) && !matched) emit(l, nullptr);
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
