// clsTFormulaField: the cell of a column whose type letter is "=". It keeps
// the column's formula text instead of a stored value and is a text field to
// every reader. Reading its value first asks its row to publish the fields of
// its row set's current row as parser variables; the result text that the
// getters read stays empty.
#pragma once

#include "orvalle/fields/clstfield.h"

namespace orvalle {

// The row a formula field belongs to.
class clsFormulaOwner {
public:
    virtual ~clsFormulaOwner() = default;
    // Publishes the non-formula fields of the row set's current row as
    // variables of the parser that computes formulas.
    virtual void PublishRowVariables() const = 0;
};

template <class T>
class clsTFormulaField;

template <>
class clsTFormulaField<clsString> : public clsTField<clsString> {
public:
    // The field of a row (owner may be null) for the formula.
    clsTFormulaField(const clsFormulaOwner* owner, const clsString& formula);
    clsTFormulaField(const clsTFormulaField&) = delete;
    clsTFormulaField& operator=(const clsTFormulaField&) = delete;
    ~clsTFormulaField() override;

    const clsString& Formula() const { return m_formula; }
    // The value text that the text setters wrote (getters do not read it).
    const clsString& StoredText() const { return m_value; }

    // The file form is the formula as a stored string.
    void ReadBinary(int key, clsFile& file) override;
    void WriteBinary(int key, clsFile& file) const override;
    // Publishes the row's variables, then gives the (empty) result text.
    const clsString* ValuePtr() const override;
    // The typed setters leave a formula field unchanged.
    void SetValue(const clsString* value) override;

private:
    const clsFormulaOwner* m_owner;
    clsString m_formula;
    clsString* m_result;
};

}  // namespace orvalle
