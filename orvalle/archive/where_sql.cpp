// The translation of compiled where clauses into SQL. Each comparison is
// written the way the row test decides it: typed comparisons on numbers or
// on texts (ASCII case folded, ordered by bytes), and the text tests with
// their trailing blanks ignored and their empty-text rules. Every SQL test
// is free of NULL, so "not" and the connectives keep their two-valued
// meaning.
#include "orvalle/archive/where_sql.h"

#include <memory>

#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/fields/clsfield.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace ascii = torvbase::ascii;
using torvbase::clsString;

namespace {

// An SQL fragment and the values of its "?" markers, in order.
struct Sql {
    clsString text;
    std::vector<clsString> params;
};

Sql operator+(Sql a, const Sql& b) {
    a.text += b.text;
    a.params.insert(a.params.end(), b.params.begin(), b.params.end());
    return a;
}
Sql operator+(Sql a, const char* b) {
    a.text += b;
    return a;
}
Sql operator+(const char* a, const Sql& b) { return Sql{clsString(a), {}} + b; }

Sql Param(const clsString& value) { return Sql{clsString("?"), {value}}; }

enum class Kind { Integer,
                  Number,
                  Text,
                  Other };

Kind KindOf(char letter) {
    switch (letter) {
        case 'T': return Kind::Text;
        case 'L':
        case 'I': return Kind::Integer;
        case 'F':
        case 'C': return Kind::Number;
        default: return Kind::Other;
    }
}

// One operand: a field of the source, or a constant as the text its field
// gives back; a number constant the field cannot hold (2.9 before an integer
// field) has no exact SQL form.
struct Operand {
    bool field = false;
    clsString name;
    char letter = 0;
    Kind kind = Kind::Other;
    clsString value;
};

clsString WithoutTrailingBlanks(clsString text) {
    int n = text.Length();
    while (n > 0 && text.CharPtr(0)[n - 1] == ' ') --n;
    return text.Left(n);
}

// A LIKE pattern matching the text literally, "!" escaping.
clsString LikeLiteral(const clsString& text) {
    clsString out;
    const char* t = text.CharPtr(0);
    for (int i = 0; i < text.Length(); ++i) {
        if (t[i] == '%' || t[i] == '_' || t[i] == '!') out.AppendByte('!');
        out.AppendByte(t[i]);
    }
    return out;
}

// The same escaping done by the database on a value it reads.
Sql EscapedInSql(const Sql& e) { return "replace(replace(replace(" + e + ", '!', '!!'), '%', '!%'), '_', '!_')"; }

Sql Like(const Sql& text, const clsString& pattern) { return text + " like " + Param(pattern) + " escape '!'"; }

// The SQL operator of a comparison's equal, less and greater bits.
const char* ComparisonSymbol(uint32_t bits) {
    switch (bits) {
        case where::Equal: return "=";
        case where::Less: return "<";
        case where::Greater: return ">";
        case where::Less | where::Equal: return "<=";
        case where::Greater | where::Equal: return ">=";
        case where::Less | where::Greater: return "<>";
        default: return nullptr;
    }
}

class Translator {
public:
    Translator(const WhereProgram& program, const clsTableDefinition& definition, SqlDialect dialect)
        : m_program(program), m_definition(definition), m_dialect(dialect) {}

    bool Comparison(int k, Sql& out) const {
        const uint32_t op = m_program.operators[static_cast<size_t>(k)];
        if (op & where::Always) {
            out = Sql{clsString("1=1"), {}};
            return true;
        }
        Operand a, b;
        if (!Read(m_program.operands[static_cast<size_t>(2 * k)], a) ||
            !Read(m_program.operands[static_cast<size_t>(2 * k + 1)], b))
            return false;
        if (!((op & where::TextMode) ? TextTest(op, a, b, out) : Compare(op, a, b, out))) return false;
        if (op & where::Negate) out = "not (" + out + ")";
        return true;
    }

private:
    bool Read(int k, Operand& out) const {
        if (k >= 0) {
            out.field = true;
            out.name = m_definition.FieldName(k);
            out.letter = m_definition.FieldType(k);
            out.kind = KindOf(out.letter);
            return out.kind != Kind::Other;
        }
        const WhereConstant& c = m_program.constants[static_cast<size_t>(~k)];
        out.kind = KindOf(c.letter);
        if (c.formula || out.kind == Kind::Other) return false;
        if (out.kind != Kind::Text) return ExactConstant(c.text, c.letter, m_dialect, out.value);
        std::unique_ptr<clsField> field(CreateField(c.letter));
        if (!field) return false;
        field->SetText(c.text, 0);
        out.value = field->AsText(0);
        return true;
    }

    // A number field's value as the program holds it; the database fails
    // the statement on a stored value the field cannot hold.
    Sql Number(const Operand& o) const {
        if (!o.field) return Sql{o.value, {}};
        const clsString held = HeldValue(o.name, o.letter, m_dialect);
        return Sql{held.IsEmpty() ? "coalesce(" + o.name + ", 0)" : held, {}};
    }

    // The operand's text, as the field's text form; false for fractional
    // numbers, whose text the database writes differently.
    bool Text(const Operand& o, Sql& out) const {
        if (!o.field) {
            out = Param(o.value);
            return true;
        }
        if (o.kind == Kind::Text) {
            // Whatever the column's type, its text (a text field may show a number column).
            out = Sql{TextValue(o.name, m_dialect), {}};
            return true;
        }
        if (o.kind != Kind::Integer) return false;
        out = "cast(" + Number(o) + " as text)";
        return true;
    }

    Sql Folded(const Sql& e) const {
        if (m_dialect == SqlDialect::Postgres)
            return "translate(" + e + ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')";
        return "lower(" + e + ")";
    }

    Sql ByBytes(const Sql& e) const { return m_dialect == SqlDialect::Postgres ? e + " collate \"C\"" : e; }

    bool Compare(uint32_t op, const Operand& a, const Operand& b, Sql& out) const {
        const uint32_t bits = op & (where::Equal | where::Less | where::Greater);
        const char* symbol = ComparisonSymbol(bits);
        if (!symbol) {
            out = Sql{clsString(bits == 0 ? "1=0" : "1=1"), {}};  // no order holds, or every one does
            return true;
        }
        const bool numbers = (op & where::AcrossNumeric) ||
                             (!(op & where::AcrossText) && a.kind != Kind::Text && b.kind != Kind::Text);
        if (numbers) {
            out = Number(a) + " " + symbol + " " + Number(b);
            return true;
        }
        Sql x, y;
        if (!Text(a, x) || !Text(b, y)) return false;
        out = ByBytes(Folded(x)) + " " + symbol + " " + ByBytes(Folded(y));
        return true;
    }

    bool TextTest(uint32_t op, Operand x, Operand y, Sql& out) const {
        if (op & where::Swap) std::swap(x, y);
        if (!(op & (where::Less | where::Greater)) && (op & where::Pattern)) return PatternTest(x, y, out);
        Sql text, part;
        if (!Text(x, text) || !Text(y, part)) return false;
        text = Folded(text);
        const bool starts = (op & where::Less) != 0;
        const bool ends = !starts && (op & where::Greater) != 0;
        if (ends) text = "rtrim(" + text + ")";
        if (!y.field) {
            // Nothing starts or ends with the empty text; everything contains it.
            const clsString literal = LikeLiteral(WithoutTrailingBlanks(y.value).ToLower());
            if (literal.IsEmpty()) {
                out = Sql{clsString(starts || ends ? "1=0" : "1=1"), {}};
                return true;
            }
            out = Like(text, (starts ? clsString() : clsString("%")) + literal + (ends ? clsString() : clsString("%")));
            return true;
        }
        const Sql trimmed = "rtrim(" + Folded(part) + ")";
        const Sql pattern = (starts ? Sql{} : Sql{clsString("'%' || "), {}}) + EscapedInSql(trimmed) +
                            (ends ? Sql{} : Sql{clsString(" || '%'"), {}});
        const Sql like = text + " like " + pattern + " escape '!'";
        if (starts || ends)
            out = "(" + trimmed + " <> '' and " + like + ")";
        else
            out = "(" + trimmed + " = '' or " + like + ")";
        return true;
    }

    // y matches the pattern x, both without their trailing blanks: the part
    // before the first "%" starts it, the part between the first and the
    // second "%" occurs in it, the part after the last "%" ends it, each
    // part tested on its own; without "%" the pattern equals it, and only
    // the empty text matches the empty pattern.
    bool PatternTest(const Operand& x, const Operand& y, Sql& out) const {
        if (x.field) return false;  // a pattern read from the rows has no SQL form here
        Sql matched;
        if (!Text(y, matched)) return false;
        matched = "rtrim(" + Folded(matched) + ")";
        const clsString p = WithoutTrailingBlanks(x.value).ToLower();
        if (p.IsEmpty()) {
            out = matched + " = ''";
            return true;
        }
        const int first = p.IndexOf('%');
        if (first < 0) {
            out = Like(matched, LikeLiteral(p));
            return true;
        }
        std::vector<Sql> tests;
        const auto require = [&](const clsString& piece, bool atStart, bool atEnd) {
            if (piece.IsEmpty()) return;
            tests.push_back(Like(matched, (atStart ? clsString() : clsString("%")) + LikeLiteral(piece) +
                                              (atEnd ? clsString() : clsString("%"))));
        };
        const int second = p.IndexOf('%', first + 1);
        int last = first;
        for (int at = first; at >= 0; at = p.IndexOf('%', at + 1)) last = at;
        require(p.Left(first), true, false);
        if (second > 0) require(p.Mid(first + 1, second - first - 1), false, false);
        require(p.MidToEnd(last + 1), false, true);
        if (tests.empty()) {
            out = Sql{clsString("1=1"), {}};  // "%" alone matches every text
            return true;
        }
        out = "(" + tests[0];
        for (size_t i = 1; i < tests.size(); ++i) out = out + " and " + tests[i];
        out = out + ")";
        return true;
    }

    const WhereProgram& m_program;
    const clsTableDefinition& m_definition;
    SqlDialect m_dialect;
};

}  // namespace

SqlDialect DialectOf(const clsString& dbmsName) {
    return dbmsName == "PostgreSQL" ? SqlDialect::Postgres : SqlDialect::Standard;
}

bool WhereToSql(const clsString& where, const clsTableDefinition& definition, SqlDialect dialect, clsString& sql,
                std::vector<clsString>& params) {
    sql.Clear();
    params.clear();
    WhereProgram program;
    if (!CompileWhere(where, definition, program) || program.hasFormula) return false;
    const Translator translator(program, definition, dialect);
    Sql condition;
    for (int k = 0; k < program.ComparisonCount(); ++k) {
        Sql test;
        if (!translator.Comparison(k, test)) return false;
        if (k == 0) {
            condition = "(" + test + ")";
            continue;
        }
        const int connective = program.connectives[static_cast<size_t>(k - 1)];
        if (connective == where::Xor)
            condition = "((" + condition + ") <> (" + test + "))";
        else
            condition = "(" + condition + (connective == where::And ? " and (" : " or (") + test + "))";
    }
    sql = condition.text;
    params = condition.params;
    return true;
}

}  // namespace orvalle
