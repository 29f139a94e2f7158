// The nineteen system tables every archive carries, their default rows, the
// loading of ZSYSVARS into the current user's parser and the folder path of
// a table.
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsuser.h"

namespace orvalle {

namespace {

// One row of the table below, handed field by field to clsTableDefinition in CreateSystemTables.
// The columns and letters lists run in parallel, one type letter for each column name, so a column
// added to one needs its letter at the same place in the other.
struct SystemTable {
    const char* name;
    const char* columns;
    const char* letters;
    const char* keys;
    const char* order;
    // Code of a row in ZSYSFOLDERS, which GetFolderPath follows upwards. ZSYSMODULI has 3
    // (Application), the other system tables 4 (System).
    int folder;
    int autoField;
    int autoCounter;
    const char* descriptors;
};

// Each entry maps the stored values of one column to labels, as in Align, where '2' stands for
// 'center'.
constexpr const char* StyleDescriptors =
    "Align=|'0':'predefined'|'1':'left'|'2':'center'|'3':'right',Bold=|'0':'normal'|'1':'bold',"
    "Italic=|'0':'normal'|'1':'italic',Strikethrough=|'0':'normal'|'1':'strikethrough',"
    "Underline=|'0':'normal'|'1':'underline'";
// Besides value lists, an entry can tie a column to another table: idSheet points at ZSYST_SHEETS
// by its idSheet and names the column Name after the colon.
constexpr const char* CellDescriptors =
    "idSheet=ZSYST_SHEETS.idSheet:Name,idStyle=ZSYST_STYLES.idStyle:Name,"
    "Protection=|'0':'locked'|'1':'unlocked'|'2':'hidden',"
    "Type=|'0':'text'|'1':'currency'|'2':'date'|'3':'decimal'|'4':'integer'";
constexpr const char* ModuleLink = "idModulo=Moduli.idModulo:Nome";

// The order of the rows matters beyond this file: in a new archive the tables take handles 0 to 18
// in this order, so ZSYSFOLDERS, the second, answers to handle 1.
constexpr SystemTable SystemTables[] = {
    {"ZSYSOPTIONS", "Name,Value", "TT", "Name", "Name", 4, -1, -1, ""},
    {"ZSYSFOLDERS", "Code,Name,Parent,Type", "LTLL", "Parent,Code", "Parent,Code", 4, 0, 0, ""},
    {"ZSYSARIANNA", "Table,Fields,KeyField,DescField", "TTTT", "Table", "Table", 4, -1, -1, ""},
    {"ZSYSSUBSTS", "Order,Macro,Value", "LTT", "Macro", "Order,Macro", 4, -1, -1, ""},
    {"ZSYSRULES", "idRule,Name,Entry,Text", "LTTT", "idRule", "Name,Entry", 4, 0, 0, ""},
    {"ZSYSPARS", "idPar,Key,Order,Name,Values,Note", "LTLTTT", "idPar", "Key,Order,Name", 4, 0, 0, ""},
    {"ZSYSVARS", "Name,Value", "TT", "Name", "Name", 4, 0, 0, ""},
    {"ZSYSUPDATES", "Batch,Table,Expression,ExpField,CopyField", "TTTTT", "Batch,Table", "Batch,Table", 4, -1, -1,
     ""},
    {"ZSYSODBC", "idODBC,Name,Driver,Server,Options,DSN,User,Password,Database,Status", "LTTTTTTTTL", "idODBC",
     "Name", 4, 0, 0, ""},
    {"ZSYSBLOBS", "idBlob,Type,FileName,CryptCode,BlobID", "LLTLU", "idBlob", "idBlob", 4, 0, 0, ""},
    {"ZSYSMAILS", "idMail,idUser,Type,Date,To,CC,CCN,Subject,Text,Extra", "LLLDTTTTTT", "idMail", "idMail", 4, 0, 0,
     ""},
    {"ZSYSMAILATT", "idMailAtt,idMail,idBlob", "LLL", "idMailAtt", "idMailAtt", 4, 0, 0, ""},
    {"ZSYST_STYLES",
     "idStyle,Name,Font,Size,Color,BackColor,Bold,Italic,Strikethrough,Underline,Margins,Align,DrawFormula",
     "LTTFLLLLLLLLT", "idStyle", "Name", 4, 0, 0, StyleDescriptors},
    {"ZSYST_SHEETS", "idSheet,idStyle,Name,Code,Order,ColumnWidths,RowWidths", "LLTTLll", "idSheet", "Order,Name", 4,
     0, 0, "idStyle=ZSYST_STYLES.idStyle:Name"},
    {"ZSYST_CELLS",
     "idCell,idSheet,Row,Column,Protection,Type,Format,idStyle,Formula,Value,Validation,Reference,Error,Width,Height",
     "LLLLLLLTTTTTTLL", "idCell", "idSheet,Row,Column", 4, 0, 0, CellDescriptors},
    {"ZSYSMODULI", "idModulo,idSubKey,Nome,Note,Configurazione,Sistema,Sql,Rotture,Titolo", "LLTTTLTTT", "idModulo",
     "Nome", 3, 0, 0, ""},
    {"ZSYSCELLEMODULO", "idCellaModulo,idModulo,X,Y,W,H,Stile,Ordine,Testo,Caratteri,Sfondo", "LLLLLLTLTLT",
     "idCellaModulo", "idModulo,Ordine,Y,X,idCellaModulo", 4, 0, 0, ModuleLink},
    {"ZSYSPAGINEMODULO", "idPaginaModulo,idModulo,Pagina,W,H,DX,DY,Rotazione", "LLLLLLLF", "idPaginaModulo",
     "idModulo,Pagina", 4, 0, 0, ModuleLink},
    {"ZSYSFILES", "idFile,Key,Name,Source,Data,Size,UserId,Note", "LTTTTLLT", "idFile", "Key,Name", 4, 0, 0, ""},
};

struct DefaultFolder {
    const char* name;
    int code;
    int parent;
};

// A parent of 0 marks the top, since no folder has that code and GetFolderPath stops below 1.
constexpr DefaultFolder DefaultFolders[] = {
    {"Tables", 1, 0},
    {"User", 2, 1},
    {"Application", 3, 1},
    {"System", 4, 1},
    {"ZSYSCOPY", 5, 4},
    {"ZSYSTRASH", 6, 4},
};

}  // namespace

// Can be called again on an archive that has its tables: CreateTable refuses a name already there,
// and the loop then skips the default rows too, so ZSYSFOLDERS stays at six rows instead of
// twelve.
void clsArchivio::CreateSystemTables() {
    for (const SystemTable& t : SystemTables) {
        const clsTableDefinition definition(t.name, t.columns, t.letters, t.keys, t.order, clsString(), t.folder,
                                            t.autoField, t.autoCounter, clsString(), t.descriptors);
        if (!CreateTable(definition)) continue;
        const clsString name(t.name);
        if (name == "ZSYSOPTIONS") BuildInsert("ZSYSOPTIONS", "Name,Value", "'BACKUP_ON_SAVING', 'true'");
        if (name == "ZSYSFOLDERS")
            for (const DefaultFolder& f : DefaultFolders) InsertFolder(f.name, f.code, f.parent);
    }
}

// Columns and values go into the statement as they are, so the caller must already have quoted
// text values, as InsertFolder does.
bool clsArchivio::BuildInsert(const clsString& table, const clsString& columns, const clsString& values) {
    m_modified = 1;
    return ExecuteOnce("insert into " + table + "(" + columns + ") values(" + values + ")");
}

// Quotes the name so that one with an apostrophe, such as O'Neil, stays a single value. The code
// comes back whether or not the insert succeeded.
int clsArchivio::InsertFolder(const clsString& name, int code, int parent) {
    m_modified = 1;
    BuildInsert("ZSYSFOLDERS", "Name,Code,Parent",
                name.Quote('\'') + "," + clsString(code) + "," + clsString(parent));
    return code;
}

// Returns false only when there is no current user. The constants are set before the rows of
// ZSYSVARS are read.
bool clsArchivio::LoadVariables() {
    clsUser* user = m_currentUser;
    if (!user) return false;
    clsVariabili* scope = user->GetScope(0);
    if (scope) {
        const struct {
            const char* name;
            const char* value;
        } fixed[] = {{"CR", "\r"}, {"LF", "\n"}, {"CRLF", "\r\n"}, {"TAB", "\t"}, {"NULL", ""}};
        for (const auto& v : fixed) scope->SetVariable(v.name, clsParserValue(v.value));
    }
    // Fields 0 and 1 below are Name and Value by the column order of ZSYSVARS, so reordering its
    // columns would break this loop.
    const int handle = Execute("select * from ZSYSVARS order by Name", 0);
    while (!IsEof(handle)) {
        user->SetGlobalVariable(GetFieldText(handle, 0), GetFieldText(handle, 1));
        // IsEof looks at this cursor; without the move the loop would never end.
        GetRows(handle)->MoveNext();
    }
    CloseHandle(handle);
    return true;
}

// The parser passed in is not used: the variables go to the current user.
void clsArchivio::LoadVariables(clsParser&) { LoadVariables(); }

// Builds the path from the innermost folder outwards. For ZSYSVARS, code 4 gives "System", its
// parent 1 gives "Tables.System", and parent 0 ends the walk. A table that is not found gives an
// empty path.
clsString clsArchivio::GetFolderPath(const clsString& table) {
    clsString path;
    const clsRowSet* rows = LookupTable(table);
    if (!rows) return path;
    int code = rows->Definition().FolderCode;
    const int handle = Execute("select * from ZSYSFOLDERS", 0);
    clsRowSet* folders = GetRows(handle);
    if (!folders) return path;
    const int codeField = folders->GetFieldIndex("Code");
    const int nameField = folders->GetFieldIndex("Name");
    const int parentField = folders->GetFieldIndex("Parent");
    std::vector<int> seen;
    while (code >= 1) {
        bool cycle = false;
        for (int s : seen) cycle = cycle || s == code;
        if (cycle) break;  // a folder that is its own ancestor
        seen.push_back(code);
        // The search also makes the found row current, and the two reads below rely on that. With
        // no such folder, the part of the path gathered so far is returned.
        if (folders->FindRowByInt(codeField, code) < 0) break;
        const clsString name = folders->FieldText(nameField, CurrentRow);
        path = path.IsEmpty() ? name : name + "." + path;
        // The fallback of -1 is below 1, so it ends the loop as a top folder does.
        code = folders->GetFieldInt(parentField, CurrentRow, -1);
    }
    CloseHandle(handle);
    return path;
}

}  // namespace orvalle
