/*
 * Keeps a formula text beside a result text the field owns: the file methods move only the
 * formula, while ValuePtr publishes the row's variables and hands out the emptied result.
 */
#include "orvalle/fields/clsformulafield.h"

namespace orvalle {

clsTFormulaField<clsString>::clsTFormulaField(const clsFormulaOwner* owner, const clsString& formula)
    : m_owner(owner), m_formula(formula), m_result(new clsString()) {}

clsTFormulaField<clsString>::~clsTFormulaField() { delete m_result; }

void clsTFormulaField<clsString>::ReadBinary(int key, clsFile& file) {
    // A closed file leaves an empty formula, not the old one.
    if (!file.IsOpen()) {
        m_formula.Clear();
        return;
    }
    clsString text;
    text.ReadFromFile(file);  // throws on an overlong length, the formula unchanged
    if (!text.IsEmpty()) torvbase::UnscrambleBuffer(key, text.GetText(), text.Length());
    m_formula = text;
}

void clsTFormulaField<clsString>::WriteBinary(int key, clsFile& file) const { file.WriteText(key, m_formula); }

const clsString* clsTFormulaField<clsString>::ValuePtr() const {
    if (m_owner) m_owner->PublishRowVariables();
    // Callers get the field's own text, not a copy, so the pointer is good only while the field
    // lives.
    m_result->Clear();
    return m_result;
}

void clsTFormulaField<clsString>::SetValue(const clsString*) {}

}  // namespace orvalle
