/*
 * Builds and edits the description of one table from compact texts. Define parses the column list,
 * merges the letters and descriptors written inside it with those passed separately, and keeps the
 * result if letters and names agree in number. The other methods look up, add, rename or write out
 * what is stored. An index into FieldNames also selects the type letter and the width, so code
 * that changes one list must keep the others in step.
 */
#include "orvalle/archive/clstabledefinition.h"

#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle {

using torvbase::text::Trimmed;

namespace {

// The quote character of a piece: its first character when that is a
// quote, otherwise the single quote.
char QuoteOf(const char* p, int n) { return (n > 0 && (p[0] == '\'' || p[0] == '"')) ? p[0] : '\''; }

// Index of the first `stop` character at or after `from` that stands outside
// quotes (toggled at every quote character); a stop that is the piece's last
// character ends the search even inside quotes. -1 when there is none.
int FindOutsideQuotes(const char* p, int n, int from, char stop, char quote) {
    bool inside = false;
    for (int i = from; i < n; ++i) {
        if (p[i] == quote) {
            // A doubled quote toggles twice and leaves the state unchanged, so the text around it
            // stays quoted.
            inside = !inside;
            continue;
        }
        // With stop ')' the piece 'ab) returns 3: the unclosed quote would hide the bracket, but
        // the last position overrides it.
        if (p[i] == stop && (!inside || i == n - 1)) return i;
    }
    return -1;
}

}  // namespace

clsTableDefinition::clsTableDefinition(const char* tableName, const char* columns, const char* letters,
                                       const char* keyFields, const char* orderText, const clsString& filter,
                                       int folder, int autoField, int autoCounter, const clsString& database,
                                       const char* descriptors) {
    Define(tableName, columns, letters, keyFields, orderText, filter, folder, autoField, autoCounter, database,
           descriptors);
}

// The copy constructor and the reset in Define both go through here, so a member added to the
// class must be copied here too.
clsTableDefinition& clsTableDefinition::operator=(const clsTableDefinition& other) {
    if (this == &other) return *this;
    FolderCode = other.FolderCode;
    AutoNumberCounter = other.AutoNumberCounter;
    AutoNumberField = other.AutoNumberField;
    TableName = other.TableName;
    FilterFormula = other.FilterFormula;
    FilterOn = other.FilterOn;
    RemoveFlag = other.RemoveFlag;
    DatabaseName = other.DatabaseName;
    PassThrough = other.PassThrough;
    Descriptors = other.Descriptors;
    Formulas = other.Formulas;
    FieldNames = other.FieldNames;
    TypeLetters = other.TypeLetters;
    OrderText = other.OrderText;
    // Widths keep their positions: a missing entry stays missing (80).
    FieldWidths = other.FieldWidths;
    KeyFields = other.KeyFields;
    LookupFields = other.LookupFields;
    return *this;
}

void clsTableDefinition::Define(const char* tableName, const char* columns, const char* letters,
                                const char* keyFields, const char* orderText, const clsString& filter, int folder,
                                int autoField, int autoCounter, const clsString& database,
                                const char* descriptors) {
    FolderCode = folder;
    TableName = tableName ? tableName : "";
    LookupFields.Clear();

    // Columns, each possibly carrying an inline "(letter=descriptor)".
    FieldNames.Clear(true);
    const clsString columnText(columns ? columns : "");
    clsStrings pieces;
    pieces.Split(columnText, ',', 0, false, false);
    TypeLetters = letters ? letters : "";
    clsString descriptorText(descriptors ? descriptors : "");
    // Held back until the letter count is known to match; an inline + replaces the passed values,
    // and the last one wins.
    int pendingAutoField = autoField;
    int pendingAutoCounter = autoCounter;
    for (int i = 0; i < pieces.GetCount(); ++i) {
        const clsString piece = Trimmed(pieces.GetAt(i));
        clsString name = piece;
        const char* p = piece.CharPtr(0);
        const int n = piece.Length();
        const char quote = QuoteOf(p, n);
        const int open = FindOutsideQuotes(p, n, 0, '(', quote);
        if (open >= 0) {
            int close = FindOutsideQuotes(p, n, open + 1, ')', quote);
            if (close < 0) close = n;
            const clsString inner = piece.Mid(open + 1, close - open - 1);
            if (!inner.IsEmpty()) {
                name = Trimmed(piece.Left(open));
                const int eq = inner.IndexOf('=');
                clsString letterPart = eq < 0 ? inner : inner.Left(eq);
                const clsString descriptorPart = eq < 0 ? clsString() : inner.MidToEnd(eq + 1);
                // Id(+=x) has the letter part +, which becomes L; this column becomes the
                // auto-number field with its counter at 0, and Id=x joins the descriptors.
                if (letterPart == "+") {
                    letterPart = "L";
                    pendingAutoField = i;
                    pendingAutoCounter = 0;
                }
                // Inline letters follow those passed in, so columns that rely on the passed
                // letters must come before columns that carry their own: A,B(N) with T gives TN.
                TypeLetters += letterPart;
                if (!descriptorPart.IsEmpty()) {
                    if (!descriptorText.IsEmpty()) descriptorText += ",";
                    descriptorText += name + "=" + descriptorPart;
                }
            }
        }
        FieldNames.Add(name, new clsString(name));
    }

    // Descriptor items: name "=" descriptor, up to a comma outside quotes.
    const char* d = descriptorText.CharPtr(0);
    const int dn = descriptorText.Length();
    int at = 0;
    // A=1,B='x,y' gives 1 for A, then 'x,y' with its quotes for B, since the comma at index 8 is
    // quoted.
    while (at < dn) {
        int eq = at;
        while (eq < dn && d[eq] != '=') ++eq;
        if (eq >= dn) break;
        const int start = eq + 1;
        const char quote = QuoteOf(d + start, dn - start);
        int end = FindOutsideQuotes(d, dn, start, ',', quote);
        if (end < 0) end = dn;
        const clsString name = Trimmed(descriptorText.Mid(at, eq - at));
        const clsString text = descriptorText.Mid(start, end - start);
        if (!name.IsEmpty() && !text.IsEmpty()) Descriptors.Add(name, new clsString(text));
        at = end + 1;
    }

    // The steps above have already changed the record, so a mismatch resets all of it, TableName
    // included. IsConsistent holds after the reset too, with 0 letters for 0 names, so it does not
    // reveal the failure.
    if (TypeLetters.Length() == FieldNames.GetCount()) {
        KeyFields = keyFields ? keyFields : "";
        OrderText = orderText ? orderText : "";
        AutoNumberCounter = pendingAutoCounter;
        AutoNumberField = pendingAutoField;
        FilterFormula = filter;
        FilterOn = 0;
        RemoveFlag = 0;
        DatabaseName = database;
        PassThrough = 0;
    } else {
        *this = clsTableDefinition();
    }
}

// With three fields and letters TN, index 2 gives NUL and index 3 gives T, so the field range has
// to be tested first.
char clsTableDefinition::FieldType(int i) const {
    if (i < 0 || i >= FieldCount()) return 'T';
    if (i >= TypeLetters.Length()) return '\0';
    return *TypeLetters.CharPtr(i);
}

int clsTableDefinition::FindExact(const clsString& name) const {
    for (int i = 0; i < FieldNames.GetCount(); ++i) {
        const clsString* item = FieldNames.GetItemAt(i);
        if (item && *item == name) return i;
    }
    return -1;
}

int clsTableDefinition::AddField(const clsString& name, char letter) {
    if (FindExact(name) >= 0) return -1;
    const int index = FieldNames.Add(name, new clsString(name));
    // A NUL letter adds nothing, so a consistent definition stops being consistent.
    if (letter != '\0') TypeLetters.Append(&letter, 1);
    FieldWidths.Add(80);
    return index;
}

int clsTableDefinition::FindField(const clsString& name) const {
    const int at = FindExact(name);
    if (at >= 0) return at;
    // A field really named with @ was found above. Aliases starting @1 prefer NuovoValore and fall
    // back to Valore; the rest go straight to Valore.
    if (*name.CharPtr(0) != '@') return -1;
    if (*name.CharPtr(1) == '1') {
        const int newValue = FindExact("NuovoValore");
        if (newValue >= 0) return newValue;
    }
    return FindExact("Valore");
}

void clsTableDefinition::AddPrefix(const clsString& prefix) {
    for (int i = 0; i < FieldNames.GetCount(); ++i) {
        auto* node = FieldNames.GetNodeAt(i);
        if (!node || !node->Item) continue;
        const clsString named = prefix + *node->Item;
        *node->Item = named;
        // Key and item must both carry the new name, as they do when Define and AddField add a
        // field.
        node->SetKey(torvbase::clsVariantString(named));
    }
    // Prefix t. turns A,B into t.A,t.B: the replacement covers names after a comma and the leading
    // prefix the first. An empty list stays empty instead of becoming a bare prefix.
    const clsString separator = clsString(",") + prefix;
    if (!KeyFields.IsEmpty()) KeyFields = prefix + KeyFields.Replaced(",", separator);
    if (!OrderText.IsEmpty()) OrderText = prefix + OrderText.Replaced(",", separator);
}

clsString& clsTableDefinition::GetFieldList(clsString& out) const {
    out = FieldNames.Join(",");
    return out;
}

// Writes the name=text form that Define reads; missing nodes leave no stray comma.
clsString& clsTableDefinition::GetDescriptorsText(clsString& out) const {
    out.Clear();
    for (int i = 0; i < Descriptors.GetCount(); ++i) {
        if (!Descriptors.GetNodeAt(i)) continue;
        if (!out.IsEmpty()) out += ",";
        out += Descriptors.GetKeyText(i) + "=" + Descriptors.GetAt(i);
    }
    return out;
}

clsString& clsTableDefinition::GetFormulasText(clsString& out) const {
    out.Clear();
    for (int i = 0; i < Formulas.GetCount(); ++i) {
        if (!Formulas.GetNodeAt(i)) continue;
        if (!out.IsEmpty()) out += "\r";
        out += Formulas.GetKeyText(i) + "=" + Formulas.GetAt(i);
    }
    return out;
}

int clsTableDefinition::FieldWidth(int i) const {
    // The qualified call yields a pointer, so a missing entry can be tested before it is read.
    const int* w = FieldWidths.clsPCollection<int>::GetAt(i);
    return (w && *w >= 1) ? *w : 80;
}

}  // namespace orvalle
