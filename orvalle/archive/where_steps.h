// The comparisons of a compiled where clause made ready for one run over a
// table: a constant is read once, and a field of the common classes is
// compared in place, without a virtual call or a copy of its text.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/whereprogram.h"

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
    bool Test(const clsRow* row, const Step& step) const;
    bool General(const clsRow* row, const Step& step) const {
        return row->TestCondition(step.a, step.b, step.options, &m_constants);
    }

    std::vector<Step> m_steps;
    std::vector<int> m_connectives;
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

}  // namespace orvalle
