// Table and archive functions: keyed lookups, interpolation, general reads,
// lists, table searches, row counts and sums over sheet cells. They read the
// owner's tables through its handle operations.
//
// Values that these functions write into statement text are always quoted
// literals (single quotes doubled), and table and field names must be names,
// so that no value changes what a statement does. A condition or statement
// that the caller passes as such (FGET's third parameter, FRCOUNT's second)
// runs as written.
#include <cmath>

#include "orvalle/parser/function_call.h"
#include "orvalle/parser/parser_owner.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle::detail {

namespace ascii = torvbase::ascii;
using torvbase::text::Trimmed;

namespace {

constexpr int StatementReserve = 8192;
constexpr int ResultReserve = 16384;

bool IsNameStart(char c) { return ascii::IsAlpha(c) || c == '_' || c == '@'; }
bool IsNameChar(char c) { return ascii::IsAlnum(c) || c == '_' || c == '@' || c == '$' || c == '.'; }
bool IsOperatorChar(char c) {
    return c == '=' || c == '<' || c == '>' || c == '!' || c == '#' || c == '%' || c == '/';
}

// One name: a letter, "_" or "@" first, then letters, digits, "_", "@",
// "$" or ".".
bool IsName(const char* p, int n) {
    if (n <= 0 || !IsNameStart(p[0])) return false;
    for (int i = 1; i < n; ++i)
        if (!IsNameChar(p[i])) return false;
    return true;
}
bool IsName(const clsString& s) { return IsName(s.CharPtr(0), s.Length()); }

// A select list of names, each optionally with "[n]", separated by ",".
bool IsNameList(const clsString& s) {
    const char* p = s.CharPtr(0);
    const int n = s.Length();
    if (n == 0) return false;
    int start = 0;
    while (start <= n) {
        int end = start;
        while (end < n && p[end] != ',') ++end;
        int a = start, b = end;
        while (a < b && p[a] == ' ') ++a;
        while (b > a && p[b - 1] == ' ') --b;
        int nameEnd = a;
        while (nameEnd < b && p[nameEnd] != '[') ++nameEnd;
        if (!IsName(p + a, nameEnd - a)) return false;
        if (nameEnd < b) {
            if (p[b - 1] != ']' || b - nameEnd < 3) return false;
            for (int i = nameEnd + 1; i < b - 1; ++i)
                if (!ascii::IsDigit(p[i])) return false;
        }
        start = end + 1;
        if (end == n) break;
    }
    return true;
}

// A condition name such as "Code=", "Code<" or "<Y": operator characters
// around one name.
bool IsConditionName(const clsString& s) {
    const char* p = s.CharPtr(0);
    const int n = s.Length();
    int a = 0, b = n;
    while (a < b && IsOperatorChar(p[a])) ++a;
    while (b > a && IsOperatorChar(p[b - 1])) --b;
    return IsName(p + a, b - a);
}

bool IsDigits(const clsString& s) {
    if (s.IsEmpty()) return false;
    for (int i = 0; i < s.Length(); ++i)
        if (!ascii::IsDigit(*s.CharPtr(i))) return false;
    return true;
}

clsString Literal(const clsString& value) { return value.Quote('\''); }

// Builds the condition of FGETX, FGETF and FGETV: names and values in turn.
// Names come from the list when there is one, else from the parameters.
// Values are written as literals, except one after an empty name, which
// stands as a whole condition.
bool BuildConditions(FunctionCall& call, int firstParameter, const clsString* names, bool quoteNames,
                     clsString& where) {
    int next = firstParameter;
    const clsString none;
    ListReader reader(names ? *names : none, ',', true);
    bool nameDue = true;
    bool first = true;
    clsString previous;
    while ((names && !reader.AtEnd()) || next <= call.N) {
        clsString token;
        if (nameDue && names) {
            int length = 0;
            const int start = reader.Next(length);
            token = Trimmed(clsString(names->CharPtr(start)).Left(length));
            if (reader.AtEnd() && next > call.N && token.IsEmpty()) break;
        } else {
            if (next > call.N) break;
            token = call.P(next++).AsText();
            // A value without a name is a whole condition of the caller's.
            if (quoteNames || (!nameDue && !previous.IsEmpty())) token = Literal(token);
        }
        if (nameDue) {
            if (*token.CharPtr(0) == '_') {
                token = token.MidToEnd(1);
                if (!token.IsEmpty() && !quoteNames && !IsConditionName(token)) return false;
                where += " and " + previous + token;
                continue;  // a name is due again
            }
            if (!token.IsEmpty() && !quoteNames && !IsConditionName(token)) return false;
            if (!first) where += " and ";
            previous = token;
        } else {
            previous = token;
        }
        where += token;
        first = false;
        nameDue = !nameDue;
    }
    return true;
}

// Whether a lookup function has a parameter count it takes.
bool LookupCountOk(int id, int n) {
    switch (id) {
        case clsParser::FnFT:
        case clsParser::FnFMIN:
        case clsParser::FnFMAX: return n == 2 || n == 3;
        case clsParser::FnFTY: return n == 3 || n == 4;
        case clsParser::FnFGET: return n >= 1;
        case clsParser::FnFLIST: return n == 4 || n == 7;
        default: return n >= 2;
    }
}

// What a lookup runs: the statement, the column whose text is the result
// (empty: the first one) and the execution mode.
struct LookupQuery {
    clsString statement;
    clsString resultColumn;
    int mode = 1;
};

// FT, FTY, FMIN and FMAX: the FT field (for FTY an element of it) of the
// rows whose X (and Y, with two keys) compare with the keys by `op`, ordered
// when `order` is given.
bool KeyedStatement(FunctionCall& call, const clsString& table, int shift, const char* op, const char* order,
                    LookupQuery& q) {
    const clsString& ft = call.Parser.GetFTField();
    if (!IsName(ft)) return false;
    const bool twoKeys = call.N == 3 + shift;
    q.statement = "select " + ft;
    if (shift) {
        const clsString element = call.P(2).AsText();
        if (!IsDigits(element)) return false;
        q.statement += "[" + element + "]";
    }
    q.statement += twoKeys ? ",X,Y from " : ",X from ";
    q.statement += table + " where X" + op + Literal(call.P(2 + shift).AsText());
    if (twoKeys) q.statement += clsString(" and Y") + op + Literal(call.P(3 + shift).AsText());
    if (order) q.statement += clsString(" order by X ") + order + (twoKeys ? clsString(",Y ") + order : clsString());
    q.resultColumn = ft;
    return true;
}

// FGETX, FGETF and FGETV: the columns of the rows whose named fields match
// the values; FGETF takes the names from the table's lookup fields, FGETV
// its column and the names from the table's fields.
bool MatchStatement(FunctionCall& call, clsParserOwner& owner, const clsString& table, LookupQuery& q) {
    const int id = call.Id();
    const int n = call.N;
    clsString columns = call.P(2).AsText();
    clsString where;
    bool built = true;
    clsParserRows* rows = owner.FindTable(table);
    if (id == clsParser::FnFGETV && rows) {
        const clsString fields = rows->GetFieldList();
        // Field n is the column; the first n-1 fields are the conditions.
        clsString names;
        ListReader reader(fields, ',', false);
        for (int k = 1; k < n && !reader.AtEnd(); ++k) {
            int length = 0;
            const int start = reader.Next(length);
            if (!names.IsEmpty()) names += ",";
            names += clsString(fields.CharPtr(start)).Left(length) + "=";
        }
        columns = rows->GetFieldName(n - 1);
        built = (columns.IsEmpty() || IsName(columns)) && BuildConditions(call, 2, &names, false, where);
        if (columns.IsEmpty()) built = false;
    } else if (id == clsParser::FnFGETV) {
        built = IsName(columns) && BuildConditions(call, 3, nullptr, true, where);
    } else if (id == clsParser::FnFGETF && rows) {
        const clsString names = rows->GetLookupFieldList();
        built = IsNameList(columns) && BuildConditions(call, 3, &names, false, where);
    } else {
        built = IsNameList(columns) && BuildConditions(call, 3, nullptr, false, where);
    }
    q.statement = "select " + columns + " from " + table + " where " + where;
    return built;
}

// The statement of a lookup function; false when its parameters build none.
bool LookupStatement(FunctionCall& call, clsParserOwner& owner, const clsString& table, LookupQuery& q) {
    const int n = call.N;
    switch (call.Id()) {
        case clsParser::FnFT: return KeyedStatement(call, table, 0, "=", nullptr, q);
        case clsParser::FnFTY: return KeyedStatement(call, table, 1, "=", nullptr, q);
        case clsParser::FnFMIN: q.mode = 0; return KeyedStatement(call, table, 0, "<=", "desc", q);
        case clsParser::FnFMAX: q.mode = 0; return KeyedStatement(call, table, 0, ">=", "asc", q);
        case clsParser::FnFGET: {
            if (n == 1) {
                q.statement = table;
                return true;
            }
            if (n == 2) return false;
            clsString columns = call.P(2).AsText();
            if (n >= 5) columns += "," + call.P(5).AsText();
            q.statement = "select " + columns + " from " + table + " where " + call.P(3).AsText();
            q.resultColumn = call.P(2).AsText();
            return IsNameList(columns);
        }
        case clsParser::FnFGETX:
        case clsParser::FnFGETF:
        case clsParser::FnFGETV: return MatchStatement(call, owner, table, q);
        case clsParser::FnFLIST: {
            clsString columns = call.P(2).AsText();
            if (n == 7) columns += "," + call.P(5).AsText();
            q.statement = "select " + columns + " from " + table + " where " + call.P(3).AsText();
            q.mode = 0;
            return IsNameList(columns);
        }
        default: return false;
    }
}

// FLIST's text: the listed columns of every row of the handle, joined by
// the separator; with seven parameters only the rows whose key field lies
// in a range of the range table (or is empty).
void ListRows(FunctionCall& call, clsParserOwner& owner, int handle, clsString& result) {
    const int n = call.N;
    const clsString& ft = call.Parser.GetFTField();
    int range = -1;
    if (n == 7) {
        const clsString rangeTable = call.P(6).AsText();
        if (IsName(rangeTable) && IsName(ft))
            range = owner.Execute("select " + ft + ",X,Y from " + rangeTable + " where " + ft + "=" +
                                      Literal(call.P(7).AsText()) + " order by X,Y",
                                  0);
    }
    std::vector<int> listColumns;
    const clsString listText = call.P(2).AsText();
    ListReader reader(listText, ',', true);
    while (!reader.AtEnd()) {
        int length = 0;
        const int start = reader.Next(length);
        const clsString item = Trimmed(clsString(listText.CharPtr(start)).Left(length));
        const int field = owner.GetFieldIndex(handle, item);
        if (field >= 0) listColumns.push_back(field);
    }
    const int keyField = n == 7 ? owner.GetFieldIndex(handle, call.P(5).AsText()) : -1;
    const clsString separator = call.P(4).AsText();
    bool firstItem = true;
    for (int row = owner.GetCurrentRow(handle); row >= 0; row = owner.MoveNext(handle)) {
        bool take = range < 0;
        if (!take) {
            const clsString key = owner.GetFieldText(handle, keyField);
            take = key.IsEmpty() || owner.FindRowInRange(range, "X", "Y", key) >= 0;
        }
        if (!take) continue;
        for (int field : listColumns) {
            if (!firstItem) result += separator;
            result += owner.GetFieldText(handle, field);
            firstItem = false;
        }
    }
    if (range >= 0) owner.CloseHandle(range);
}

int Lookup(FunctionCall& call, clsParserOwner& owner) {
    const int id = call.Id();
    const int n = call.N;
    if (!LookupCountOk(id, n)) return call.DoneError();
    clsString table = call.P(1).AsText();
    bool preview = false;
    if (!table.IsEmpty() && *table.CharPtr(table.Length() - 1) == '?') {
        table.SetLength(table.Length() - 1);
        preview = true;
    }
    if (table.IsEmpty() || (n >= 2 && call.P(2).IsError()) || (n == 3 && call.P(3).IsError()) ||
        (n == 4 && call.P(4).IsError()))
        return call.DoneError();
    // A whole statement (FGET with one parameter) runs as written.
    if (!(id == clsParser::FnFGET && n == 1) && !IsName(table)) return call.DoneError();

    LookupQuery q;
    q.statement.Reserve(StatementReserve, false);
    if (!LookupStatement(call, owner, table, q)) return call.DoneError();
    if (preview) return call.DoneText(q.statement);

    const int handle = owner.Execute(q.statement, q.mode);
    if (handle < 0) {
        call.Parser.SetErrorReason(call.Entry.Position, owner.StatementError());
        return call.DoneError();
    }
    if (owner.GetRowCount(handle) <= 0 || owner.IsEof(handle)) {
        owner.CloseHandle(handle);
        return call.DoneError();
    }
    clsString result;
    result.Reserve(ResultReserve, false);
    if (id == clsParser::FnFLIST)
        ListRows(call, owner, handle, result);
    else if (q.resultColumn.IsEmpty())
        result = owner.GetFieldText(handle, 0);
    else
        result = owner.GetFieldTextByName(handle, q.resultColumn);
    owner.CloseHandle(handle);
    return call.DoneText(result);
}

int Interpolate(FunctionCall& call, clsParserOwner& owner) {
    const clsString table = call.P(1).AsText();
    const clsString& ft = call.Parser.GetFTField();
    if (!IsName(table) || !IsName(ft)) return call.Fail(ErrFInter);
    const clsString x = call.P(2).AsText();
    const double xv = call.P(2).AsDouble();
    const auto read = [&](const char* op, const char* order, double& xo, double& yo, bool& found) -> bool {
        const int h = owner.Execute("select X," + ft + " from " + table + " where X" + op + Literal(x) +
                                        " order by X " + order,
                                    0);
        if (h < 0) return false;
        found = owner.GetRowCount(h) > 0 && !owner.IsEof(h);
        if (found) {
            const clsString xt = owner.GetFieldTextByName(h, "X");
            if (xt.Length() > 8191) {
                owner.CloseHandle(h);
                return false;
            }
            xo = xt.ToDouble();
            yo = owner.GetFieldTextByName(h, ft).ToDouble();
        }
        owner.CloseHandle(h);
        return true;
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool found = false;
    if (!read("<=", "desc", x0, y0, found)) return call.Fail(ErrFInter);
    if (!found) x0 = y0 = 0;
    if (!read(">=", "asc", x1, y1, found)) return call.Fail(ErrFInter);
    if (!found) x1 = y1 = y0;
    if (y1 == y0) return call.DoneDouble(y0);
    if (x1 == x0) return call.Fail(ErrFInter);
    const double v = (y1 - y0) * (xv - x0) / (x1 - x0) + y0;
    const double cut = std::trunc(v);
    const int value = !(cut == cut) ? 0 : cut > 2147483647.0 ? 2147483647
                                      : cut < -2147483648.0  ? -2147483647 - 1
                                                             : static_cast<int>(cut);
    return call.DoneDouble(value);
}

clsString JoinNames(const clsStrings& names) { return names.Join(","); }

int Search(FunctionCall& call, clsParserOwner& owner, bool tableSearch) {
    clsStrings names;
    clsCInts hits;
    if (tableSearch) {
        clsStrings values;
        for (int k = 1; k <= call.N; ++k) values.AddText(call.P(k).AsText());
        owner.SearchTables(call.Parser.GetFTField(), values, names, hits, torvbase::CompareEqual);
        return call.DoneText(JoinNames(names));
    }
    const clsString mode = call.P(1).AsText();
    if (mode == "table") {
        if (call.N != 2) return call.Fail(ErrParameters);
        return call.DoneText(owner.GetFolderPath(call.P(2).AsText()));
    }
    if (mode == "tables") {
        owner.ListTables(names);
        return call.DoneText(JoinNames(names));
    }
    if (mode == "tables formula") {
        if (call.N != 2) return call.Fail(ErrParameters);
        const clsString formula = call.P(2).AsText();
        clsStrings all;
        owner.ListTables(all);
        for (int i = 0; i < all.GetCount(); ++i) {
            const clsString name = all.GetAt(i);
            clsParserRows* rows = owner.FindTable(name);
            if (rows && rows->AnyRowMatches(call.Parser, formula)) names.AddText(name);
        }
        return call.DoneText(JoinNames(names));
    }
    if (mode == "folder") return call.DoneText("#" + mode + "#");
    if (mode == "value") {
        if (call.N < 3) return call.Fail(ErrParameters);
        clsStrings values;
        for (int k = 3; k <= call.N; ++k) values.AddText(call.P(k).AsText());
        owner.SearchTables(call.P(2).AsText(), values, names, hits, torvbase::CompareEqual);
        return call.DoneText(JoinNames(names));
    }
    return call.Fail(ErrParameters);
}

int RowCount(FunctionCall& call, clsParserOwner& owner) {
    const clsString table = call.P(1).AsText();
    if (!IsName(table)) return call.Fail(ErrParameters);
    clsString statement = "select * from " + table;
    const clsString where = call.P(2).AsText();
    if (!where.IsEmpty()) statement += " where " + where;
    const int count = owner.CountRows(statement);
    if (count < 0) return call.Fail(ErrParameters);
    return call.DoneDouble(count);
}

// The values of the cells of a range such as Sheet1.A1:C3.
double SumRange(const clsString& range, clsParserOwner& owner) {
    const int dot = range.IndexOf('.');
    clsString code = dot < 0 ? clsString() : range.Left(dot);
    code.TrimChar('$', true, false);
    const clsString cells = dot < 0 ? range : range.MidToEnd(dot + 1);
    int pos = 0;
    const clsString from = cells.NextToken(':', pos, true, false);
    const clsString to = cells.NextToken(':', pos, true, false);
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    from.ParseCellAddress(r1, c1);
    to.ParseCellAddress(r2, c2);
    const long long expected = static_cast<long long>(r2 - r1 + 1) * (c2 - c1 + 1);
    if (expected <= 0 || r2 < r1 || c2 < c1) return 0.0;
    const int sheet = owner.QueryInt("select idSheet from ZSYST_SHEETS where Code=" + Literal(code));
    if (!owner.FindTable("ZSYST_CELLS")) return 0.0;
    // A result of its own: the table's cursor stays where it is.
    const int h = owner.Execute("select Value from ZSYST_CELLS where idSheet=" + clsString(sheet) + " and Row>=" +
                                    clsString(r1) + " and Row<=" + clsString(r2) + " and Column>=" + clsString(c1) +
                                    " and Column<=" + clsString(c2),
                                0);
    double sum = 0.0;
    long long found = 0;
    for (int row = owner.MoveFirst(h); row >= 0 && found < expected; row = owner.MoveNext(h), ++found)
        sum += owner.GetFieldText(h, 0).ToDouble();
    owner.CloseHandle(h);
    return sum;
}

int Sum(FunctionCall& call, clsParserOwner& owner) {
    double sum = 0.0;
    for (int k = 1; k <= call.N; ++k) {
        const clsParserValue& p = call.P(k);
        if (p.GetType() == clsParserValue::KindColon)
            sum += SumRange(p.GetText(), owner);
        else
            sum += p.AsDouble();
    }
    if (call.N == 0) {
        call.Result().SetDouble(sum);
        return 0;
    }
    return call.DoneDouble(sum);
}

// The table functions reach the owner's tables; without one they refuse.
template <int (*Function)(FunctionCall&, clsParserOwner&)>
int WithOwner(FunctionCall& call) {
    clsParserOwner* owner = call.Parser.GetOwner();
    return owner ? Function(call, *owner) : call.Fail(ErrArchiveClosed);
}

int FSEARCH(FunctionCall& call, clsParserOwner& owner) { return Search(call, owner, false); }
int FTSEARCH(FunctionCall& call, clsParserOwner& owner) { return Search(call, owner, true); }

using F = clsParser::Function;
constexpr FunctionGroup Table = FunctionGroup::Table;

constexpr FunctionEntry Rows[] = {
    {"FT", F::FnFT, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FTY", F::FnFTY, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FMIN", F::FnFMIN, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FMAX", F::FnFMAX, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FINTER", F::FnFINTER, Table, 2, 2, WithOwner<Interpolate>},
    {"FGET", F::FnFGET, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FGETX", F::FnFGETX, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FGETF", F::FnFGETF, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FGETV", F::FnFGETV, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FLIST", F::FnFLIST, Table, 0, AnyCount, WithOwner<Lookup>},
    {"FSEARCH", F::FnFSEARCH, Table, 1, AnyCount, WithOwner<FSEARCH>},
    {"FTSEARCH", F::FnFTSEARCH, Table, 1, AnyCount, WithOwner<FTSEARCH>},
    {nullptr, F::FnSearchAlias, Table, 1, AnyCount, WithOwner<FSEARCH>},  // no name: only computed
    {"FRADD", F::FnFRADD, Table, 0, AnyCount, KeepFirst},
    {"FRADDM", F::FnFRADDM, Table, 0, AnyCount, KeepFirst},
    {"FRADDM2", F::FnFRADDM2, Table, 0, AnyCount, KeepFirst},
    {"FRMAX", F::FnFRMAX, Table, 0, AnyCount, KeepFirst},
    {"FRMIN", F::FnFRMIN, Table, 0, AnyCount, KeepFirst},
    {"FRMED", F::FnFRMED, Table, 0, AnyCount, KeepFirst},
    {"FRCOUNT", F::FnFRCOUNT, Table, 2, 2, WithOwner<RowCount>},
    {"FRNOZERO", F::FnFRNOZERO, Table, 0, AnyCount, KeepFirst},
    {"FRZERO", F::FnFRZERO, Table, 0, AnyCount, KeepFirst},
    {"SUM", F::FnSUM, Table, 0, AnyCount, WithOwner<Sum>},
};

}  // namespace

const std::span<const FunctionEntry> TableFunctions{Rows};

}  // namespace orvalle::detail
