// clsTableDefinition: the plain record that describes one table of the
// archive: field names and type letters in order, key and order lists,
// widths, the auto-number field, the filter formula, the database binding and
// the per-field descriptor and formula texts.
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"

namespace orvalle {

using torvbase::clsCInts;
using torvbase::clsString;
using torvbase::clsStrings;

class clsTableDefinition {
public:
    int FolderCode = 0;
    int AutoNumberCounter = 0;  // the last number given
    int AutoNumberField = -1;   // -1: no auto-number
    clsString TableName;
    clsString FilterFormula;
    int FilterOn = 0;
    unsigned char RemoveFlag = 0;  // deleting a row removes it instead of marking it
    clsString DatabaseName;        // non-empty: bound to that database
    unsigned char PassThrough = 0;
    clsStrings Descriptors;  // field name -> descriptor text
    clsStrings Formulas;     // field name -> formula text
    clsStrings FieldNames;   // key and item both the name
    clsString TypeLetters;   // one per field
    clsString OrderText;
    clsCInts FieldWidths;  // a missing entry or one below 1 stands for 80
    clsString KeyFields;
    clsString LookupFields;

    clsTableDefinition() = default;
    clsTableDefinition(const char* tableName, const char* columns, const char* letters, const char* keyFields,
                       const char* orderText, const clsString& filter, int folder, int autoField,
                       int autoCounter, const clsString& database, const char* descriptors);
    clsTableDefinition(const clsTableDefinition& other) { *this = other; }
    clsTableDefinition& operator=(const clsTableDefinition& other);

    // Fills the whole definition from texts; a definition whose letters do
    // not match its columns is reset to the default state.
    void Define(const char* tableName, const char* columns, const char* letters, const char* keyFields,
                const char* orderText, const clsString& filter, int folder, int autoField, int autoCounter,
                const clsString& database, const char* descriptors);

    int FieldCount() const { return FieldNames.GetCount(); }
    // The name of field i; empty outside the list.
    clsString FieldName(int i) const { return FieldNames.GetAt(i); }
    // The type letter of field i: 'T' outside the fields, NUL when the
    // letters are too short.
    char FieldType(int i) const;

    // The new field's index, or -1 when a field of that name exists.
    int AddField(const clsString& name, char letter);
    // The index of the first field of that name (case ignored), with the
    // "@" aliases; -1 when absent.
    int FindField(const clsString& name) const;
    void AddPrefix(const clsString& prefix);

    clsString& GetFieldList(clsString& out) const;
    clsString& GetDescriptorsText(clsString& out) const;
    clsString& GetFormulasText(clsString& out) const;

    // The width of field i (80 for a missing entry or one below 1).
    int FieldWidth(int i) const;
    // True when the letters match the field names one for one.
    bool IsConsistent() const { return TypeLetters.Length() == FieldNames.GetCount(); }

private:
    int FindExact(const clsString& name) const;
};

}  // namespace orvalle
