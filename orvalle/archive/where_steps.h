// The comparisons of a compiled where clause made ready for one run over a
// table: a constant is read once, and a field of the common classes is
// compared in place, without a virtual call or a copy of its text.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {

class WhereSteps {
public:
    // constants holds the program's constant fields in its order; they
    // outlive this. Formula constants may change between rows.
    WhereSteps(const WhereProgram& program, const clsPCollection<clsField>& constants);

    // True when the row meets the program, strictly left to right.
    bool Matches(const clsRow* row) const;

    // Asks for what the tests will read of rows[i] and of the rows after
    // it ahead of their tests: the rows themselves, their lists of fields,
    // then the fields tested.
    void Prefetch(clsRow* const* rows, int i, int n) const;

private:
    enum class Kind : unsigned char { General,
                                      Int,
                                      Double,
                                      Text };
    struct Step {
        int a = 0;
        int b = 0;
        uint32_t options = 0;
        Kind kind = Kind::General;
        bool constantLeft = false;  // the constant is operand a
        int field = 0;              // the field operand
        int intValue = 0;
        double doubleValue = 0;
        clsString text;
    };
    // The field's own value when it is of class clsTField<T> exactly.
    template <class T>
    static const T* ExactValue(const clsField* f) {
        if (typeid(*f) != typeid(clsTField<T>)) return nullptr;
        // The exact class is known: its own ValuePtr, without a virtual call.
        return static_cast<const clsTField<T>*>(f)->clsTField<T>::ValuePtr();
    }
    static bool OrderHolds(uint32_t options, int r) {
        return ((options & where::Less) && r < 0) || ((options & where::Equal) && r == 0) ||
               ((options & where::Greater) && r > 0);
    }
    // The number tests are read in place here; the text and general tests
    // go to TextOrGeneral.
    bool Test(const clsRow* row, const Step& step) const;
    // A number test on a field of class clsTField<T>; General on any other.
    template <class T>
    bool NumberTest(const clsRow* row, const Step& step, T constant) const;
    bool TextOrGeneral(const clsRow* row, const Step& step) const;
    bool General(const clsRow* row, const Step& step) const {
        return row->TestCondition(step.a, step.b, step.options, &m_constants);
    }

    std::vector<Step> m_steps;
    std::vector<int> m_connectives;
    std::vector<int> m_prefetched;  // the fields the typed tests read
    const clsPCollection<clsField>& m_constants;
};

// The row's field i; a table row is read without a virtual call.
inline const clsField* FieldOfRow(const clsRow* row, int i) {
    if (typeid(*row) == typeid(clsRowData)) return static_cast<const clsRowData*>(row)->clsRowData::FieldAt(i);
    return row->FieldAt(i);
}

// True for a row that a where clause passes over: deleted or marked.
inline bool PassedOver(const clsRow* row) {
    if (typeid(*row) == typeid(clsRowData)) return (row->GetFlags() & (RowDeleted | RowMarked)) != 0;
    return row->IsDeleted() || row->IsMarked();
}

template <class T>
inline bool WhereSteps::NumberTest(const clsRow* row, const Step& s, T constant) const {
    const clsField* f = FieldOfRow(row, s.field);
    if (!f) return false;
    const T* v = ExactValue<T>(f);
    if (!v) return General(row, s);
    const bool holds = OrderHolds(s.options, s.constantLeft ? fieldvalue::FieldOrder(constant, *v)
                                                            : fieldvalue::FieldOrder(*v, constant));
    return (s.options & where::Negate) ? !holds : holds;
}

inline bool WhereSteps::Test(const clsRow* row, const Step& s) const {
    switch (s.kind) {
        case Kind::Int: return NumberTest(row, s, s.intValue);
        case Kind::Double: return NumberTest(row, s, s.doubleValue);
        default: return TextOrGeneral(row, s);
    }
}

inline void WhereSteps::Prefetch(clsRow* const* rows, int i, int n) const {
    if (i + 16 < n && rows[i + 16]) PrefetchRow(rows[i + 16]);
    if (i + 8 < n && rows[i + 8] && typeid(*rows[i + 8]) == typeid(clsRowData))
        static_cast<const clsRowData*>(rows[i + 8])->PrefetchFields();
    if (i + 4 < n && rows[i + 4] && typeid(*rows[i + 4]) == typeid(clsRowData)) {
        const auto* row = static_cast<const clsRowData*>(rows[i + 4]);
        for (const int field : m_prefetched) __builtin_prefetch(row->clsRowData::FieldAt(field));
    }
}

inline bool WhereSteps::Matches(const clsRow* row) const {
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
