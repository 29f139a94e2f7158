/*
 * Sorts the comparisons of a compiled where program into steps once, ahead of the rows. A field
 * against a fixed constant becomes a text, int or double step; the rest stay Kind::General and go
 * through the row's own TestCondition. Text steps are tested here, number steps inline in the
 * header.
 */
#include "orvalle/archive/where_steps.h"

#include <typeinfo>

namespace orvalle {

WhereSteps::WhereSteps(const WhereProgram& program, const clsPCollection<clsField>& constants)
    : m_connectives(program.connectives), m_constants(constants) {
    // Matches reads m_steps[0] unchecked, so the program needs at least one comparison;
    // CompileWhere refuses a clause without one.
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
    for (const Step& s : m_steps)
        if (s.kind != Kind::General) m_prefetched.push_back(s.field);
}

bool WhereSteps::TextOrGeneral(const clsRow* row, const Step& s) const {
    if (s.kind == Kind::General) return General(row, s);
    const clsField* f = FieldOfRow(row, s.field);
    if (!f) return false;
    clsString scratch;
    const clsString& own = TextInPlace(f, scratch);
    // TextTestHolds takes its texts in operand order, reversed by Swap: a constant on the left
    // together with Swap puts the field first again.
    const bool fieldFirst = s.constantLeft == ((s.options & where::Swap) != 0);
    const bool holds = fieldFirst ? TextTestHolds(own, s.text, s.options) : TextTestHolds(s.text, own, s.options);
    return (s.options & where::Negate) ? !holds : holds;
}

}  // namespace orvalle
