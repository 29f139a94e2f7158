#include "orvalle/archive/where_steps.h"

#include <typeinfo>

#include "orvalle/fields/clstfield.h"

namespace orvalle {

namespace {

template <class T>
const T* ExactValue(const clsField* f) {
    if (typeid(*f) != typeid(clsTField<T>)) return nullptr;
    // The exact class is known: its own ValuePtr, without a virtual call.
    return static_cast<const clsTField<T>*>(f)->clsTField<T>::ValuePtr();
}

bool OrderHolds(uint32_t options, int r) {
    return ((options & where::Less) && r < 0) || ((options & where::Equal) && r == 0) ||
           ((options & where::Greater) && r > 0);
}

}  // namespace

WhereSteps::WhereSteps(const WhereProgram& program, const clsPCollection<clsField>& constants)
    : m_connectives(program.connectives), m_constants(constants) {
    const int n = program.ComparisonCount();
    m_steps.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        Step& s = m_steps[static_cast<size_t>(k)];
        s.a = program.operands[static_cast<size_t>(2 * k)];
        s.b = program.operands[static_cast<size_t>(2 * k + 1)];
        s.options = program.operators[static_cast<size_t>(k)];
        // One field against one constant that keeps its value.
        if ((s.a >= 0) == (s.b >= 0)) continue;
        s.constantLeft = s.a < 0;
        s.field = s.constantLeft ? s.b : s.a;
        const int c = ~(s.constantLeft ? s.a : s.b);
        const clsField* constant = constants.GetAt(c);
        if (!constant || program.constants[static_cast<size_t>(c)].formula) continue;
        if (s.options & (where::Always | where::AcrossNumeric | where::AcrossText)) continue;
        if (s.options & where::TextMode) {
            s.kind = Kind::Text;
            s.text = constant->AsText(0);
        } else if (const int* i = ExactValue<int>(constant)) {
            s.kind = Kind::Int;
            s.intValue = *i;
        } else if (const double* d = ExactValue<double>(constant)) {
            s.kind = Kind::Double;
            s.doubleValue = *d;
        }
    }
}

bool WhereSteps::Test(const clsRow* row, const Step& s) const {
    if (s.kind == Kind::General) return General(row, s);
    const clsField* f = FieldOfRow(row, s.field);
    if (!f) return false;
    bool holds;
    switch (s.kind) {
        case Kind::Int: {
            const int* v = ExactValue<int>(f);
            if (!v) return General(row, s);
            holds = OrderHolds(s.options, s.constantLeft ? fieldvalue::FieldOrder(s.intValue, *v)
                                                         : fieldvalue::FieldOrder(*v, s.intValue));
            break;
        }
        case Kind::Double: {
            const double* v = ExactValue<double>(f);
            if (!v) return General(row, s);
            holds = OrderHolds(s.options, s.constantLeft ? fieldvalue::FieldOrder(s.doubleValue, *v)
                                                         : fieldvalue::FieldOrder(*v, s.doubleValue));
            break;
        }
        default: {
            clsString scratch;
            const clsString& own = TextInPlace(f, scratch);
            const bool fieldFirst = s.constantLeft == ((s.options & where::Swap) != 0);
            holds = fieldFirst ? TextTestHolds(own, s.text, s.options) : TextTestHolds(s.text, own, s.options);
            break;
        }
    }
    return (s.options & where::Negate) ? !holds : holds;
}

void WhereSteps::Prefetch(clsRow* const* rows, int i, int n) const {
    if (i + 16 < n && rows[i + 16]) PrefetchRow(rows[i + 16]);
    if (i + 8 < n && rows[i + 8] && typeid(*rows[i + 8]) == typeid(clsRowData))
        static_cast<const clsRowData*>(rows[i + 8])->PrefetchFields();
    if (i + 4 < n && rows[i + 4] && typeid(*rows[i + 4]) == typeid(clsRowData)) {
        const auto* row = static_cast<const clsRowData*>(rows[i + 4]);
        for (const Step& s : m_steps)
            if (s.kind != Kind::General) __builtin_prefetch(row->clsRowData::FieldAt(s.field));
    }
}

bool WhereSteps::Matches(const clsRow* row) const {
    bool result = Test(row, m_steps[0]);
    for (size_t k = 1; k < m_steps.size(); ++k) {
        const int connective = m_connectives[k - 1];
        if (connective == where::And) {
            if (result) result = Test(row, m_steps[k]);
        } else if (connective == where::Or) {
            if (!result) result = Test(row, m_steps[k]);
        } else {
            result = result != Test(row, m_steps[k]);
        }
    }
    return result;
}

}  // namespace orvalle
