// A small owner for parser tests, the fuzz target and the benchmark: global
// variables, a log, canned statement results with a cursor each, and file
// access confined to one folder when a folder is set.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orvalle/parser/parser.h"

namespace orvalle::testing {

// Plays the application behind the parser from memory: it supplies globals, records logged texts
// and executed statements, and serves prepared rows. A test fills Results; Execute looks up the
// exact statement and returns a handle, an index into m_open, which the cursor methods move and
// GetFieldTextByName reads. Handles on the same statement have separate cursors but point into
// Results, so an entry must stay there while a handle on it is open. A cursor of -2 means there is
// no current row.
class TestOwner : public clsParserOwner {
public:
    using Row = std::map<std::string, std::string>;

    std::vector<std::pair<std::string, std::string>> Globals;  // loaded into scope 0
    bool LogFormulasOn = false;
    std::vector<std::string> Logged;
    std::map<std::string, std::vector<Row>> Results;  // statement -> rows
    std::vector<std::string> Executed;
    std::string Folder;  // when not empty, files are opened by name inside it only
    int LoadCount = 0;

    void LoadVariables(clsParser& parser) override {
        ++LoadCount;
        for (const auto& [name, text] : Globals) parser.SetGlobalVariable(name.c_str(), text.c_str());
    }
    bool LogsFormulas() const override { return LogFormulasOn; }
    void Log(const clsString& text) override { Logged.emplace_back(Chars(text)); }
    void SetModified() override {}
    // Without a folder the path passes unchanged. Otherwise everything up to the last slash of
    // either kind is cut, so with Folder "d" the path "a/../b.txt" becomes "d/b.txt". A name that
    // is empty, "." or ".." gives an empty text.
    clsString FilePath(const clsString& path) override {
        if (Folder.empty()) return path;
        std::string name = Chars(path);
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") return clsString();
        return clsString((Folder + "/" + name).c_str());
    }

    int Execute(const clsString& statement, int) override {
        // Recorded before the lookup, so statements without a prepared result show up as well.
        Executed.emplace_back(Chars(statement));
        const auto it = Results.find(Chars(statement));
        if (it == Results.end()) return -1;
        // An empty result still gets a valid handle, with its cursor already at the end; only an
        // unknown statement gives -1.
        m_open.push_back({&it->second, it->second.empty() ? -2 : 0});
        return static_cast<int>(m_open.size()) - 1;
    }
    int QueryInt(const clsString&) override { return 0; }
    bool CloseHandle(int h) override {
        if (!Valid(h)) return false;
        // The slot stays in place because erasing it would shift the handles after it. Closing the
        // same handle again returns false.
        m_open[static_cast<size_t>(h)].rows = nullptr;
        return true;
    }
    clsParserRows* GetRows(int) override { return nullptr; }
    int GetRowCount(int h) override { return Valid(h) ? static_cast<int>(Open(h).rows->size()) : -1; }
    // A closed or unknown handle counts as at the end, so a loop that waits for the end stops.
    bool IsEof(int h) override { return !Valid(h) || Open(h).rows->empty() || Open(h).current == -2; }
    int GetCurrentRow(int h) override { return Valid(h) ? Open(h).current : -1; }
    int MoveFirst(int h) override { return Valid(h) ? (Open(h).current = Open(h).rows->empty() ? -2 : 0) : -1; }
    int MoveNext(int h) override {
        if (!Valid(h)) return -1;
        OpenResult& r = Open(h);
        // Once past the end the cursor stays there. With two rows it goes 0, 1, -2, -2.
        if (r.current < 0) return r.current;
        r.current = r.current + 1 < static_cast<int>(r.rows->size()) ? r.current + 1 : -2;
        return r.current;
    }
    int MoveTo(int h, int row) override { return Valid(h) ? (Open(h).current = row) : -1; }
    int AddRow(int) override { return -1; }
    int InsertRow(int, int) override { return -1; }
    int GetFieldIndex(int, const clsString&) override { return -1; }
    clsString GetFieldText(int, int) override { return clsString(); }
    // A column missing from the row reads as empty text, the same as having no current row.
    clsString GetFieldTextByName(int h, const clsString& name) override {
        if (!Valid(h) || Open(h).current < 0) return clsString();
        const Row& row = (*Open(h).rows)[static_cast<size_t>(Open(h).current)];
        const auto it = row.find(Chars(name));
        return it == row.end() ? clsString() : clsString(it->second.c_str());
    }
    int SetRowVariables(int, const clsString&) override { return -1; }
    int FindRowInRange(int, const clsString&, const clsString&, const clsString&) override { return -1; }
    clsParserRows* FindTable(const clsString&) override { return nullptr; }
    void ListTables(clsStrings&) override {}
    int SearchTables(const clsString&, const clsStrings&, clsStrings&, clsCInts&, int) override { return 0; }
    clsString GetFolderPath(const clsString&) override { return clsString(); }

    // Forgets the executed statements and the closed handles.
    void ClearRecords() {
        Executed.clear();
        Logged.clear();
        // Open handles are indexes into m_open, so it is emptied only when none is left; numbering
        // then starts at 0 again.
        if (OpenCount() == 0) m_open.clear();
    }

    // Handles still open.
    int OpenCount() const {
        int n = 0;
        for (const auto& r : m_open) n += r.rows != nullptr;
        return n;
    }

private:
    struct OpenResult {
        // Points into Results and owns nothing; null marks a closed handle.
        const std::vector<Row>* rows;
        int current;
    };
    static const char* Chars(const clsString& s) { return s.GetText() ? s.GetText() : ""; }
    // The sign and range tests come first because the last test indexes the vector. Open does no
    // check of its own, so Valid must hold before it is called.
    bool Valid(int h) const { return h >= 0 && h < static_cast<int>(m_open.size()) && m_open[static_cast<size_t>(h)].rows; }
    OpenResult& Open(int h) { return m_open[static_cast<size_t>(h)]; }

    std::vector<OpenResult> m_open;
};

}  // namespace orvalle::testing
