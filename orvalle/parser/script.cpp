// The script interpreter (clsParser::RunScript) and FSCRIPT, which runs a
// text as script lines over the owner's tables.
//
// A script names queries, loops over their rows, reads fields as variables,
// copies, adds and changes rows and prints computed texts. Every formula of
// a line is computed in a pushed expression state, so a failing formula
// leaves the script going. A query runs its statement once; its second
// handle (the one rows are written through) shows the same rows.
#include <vector>

#include "orvalle/parser/function_call.h"
#include "orvalle/parser/parser_owner.h"
#include "orvalle/parser/script_owner.h"
#include "torvbase/text.h"

namespace orvalle {

using torvbase::text::Trimmed;

namespace {

// A jump back to a loop line that does not move its query past the row of
// its previous jump is a repeat; a script with the scripts that run inside
// its formulas may repeat so often. Scripts nest so deep.
constexpr int MaxRepeats = 1000;
constexpr int MaxScriptDepth = 16;
// Counts running scripts per thread, not per parser, so a script started by a formula of another
// script on the same thread adds to the same depth.
thread_local int ScriptDepth = 0;
// Only the outermost RunScript refills this, so an inner script draws on what the scripts around
// it have left.
thread_local int RepeatsLeft = 0;

// A query named by a script line. Handles of -1 mean none. LastJumpRow starts below row 0, so a
// first jump from any row counts as progress. A closed entry stays in the list with Open false and
// is skipped by Find.
struct ScriptQuery {
    clsString Name;
    int Read = -1;
    int Write = -1;
    int LastJumpRow = -1;
    bool Open = true;
};

struct ScriptLoop {
    clsString Name;
    int Line;
};

// The state of one script run. It owns the handles of its queries, and the destructor closes those
// the script left open; a copy would close them a second time, so copying is deleted.
class ScriptRun {
public:
    ScriptRun(clsParser& parser, clsParserOwner* owner) : m_parser(parser), m_owner(owner) {}
    ~ScriptRun() {
        for (ScriptQuery& q : m_queries) Close(q);
    }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    int Run(const clsStrings& script, clsStrings& output);

private:
    // The pointer goes into m_queries and is valid only until the next query line adds an entry,
    // so it is fetched afresh for each line. Of two open queries with one name the earlier is
    // found.
    ScriptQuery* Find(const clsString& name) {
        for (ScriptQuery& q : m_queries)
            if (q.Open && q.Name == name) return &q;
        return nullptr;
    }
    void Close(ScriptQuery& q) {
        if (!q.Open) return;
        if (m_owner) {
            m_owner->CloseHandle(q.Read);
            m_owner->CloseHandle(q.Write);
        }
        q.Open = false;
    }
    int LoopLine(const clsString& name) const {
        for (const ScriptLoop& l : m_loops)
            if (l.Name == name) return l.Line;
        return -1;
    }
    // A failed formula gives an empty text and leaves its code in m_code; the next formula that
    // computes overwrites it with 0. An empty formula computes nothing and leaves m_code as it
    // was.
    clsString Compute(const clsString& formula) {
        clsString result;
        if (formula.IsEmpty()) return result;
        m_code = m_parser.ComputeNested(formula, result, false, true);
        if (m_code != 0) result.Clear();
        return result;
    }
    // Moves the counter back to the query's loop line; false when there is
    // no open loop or the run has used up its repeats.
    bool JumpBack(ScriptQuery& q, int& line) {
        const int loop = LoopLine(q.Name);
        if (loop < 0) return false;
        const int row = m_owner->GetCurrentRow(q.Read);
        // The order matters: a jump from a higher row than last time never touches the counter.
        // Going over rows 1, 2, 3 is free, while jumping again from row 3 costs one; of 1000
        // repeats the 1000th still jumps and the next one does not.
        if (row <= q.LastJumpRow && --RepeatsLeft < 0) return false;
        q.LastJumpRow = row;
        // The for loop in Run adds one after this, so the script goes on with the line below the
        // loop line. The loop line itself is not run again and does not move the query back to its
        // first row.
        line = loop;
        return true;
    }
    bool ReadyForWrite(ScriptQuery* q) const {
        return q && q->Read >= 0 && q->Write >= 0 && m_owner->GetCurrentRow(q->Read) >= 0;
    }

    clsParser& m_parser;
    clsParserOwner* m_owner;
    std::vector<ScriptQuery> m_queries;
    std::vector<ScriptLoop> m_loops;
    int m_code = 0;
};

int ScriptRun::Run(const clsStrings& script, clsStrings& output) {
    for (int line = 0; line < script.GetCount(); ++line) {
        clsString text = script.GetAt(line);
        // Tabs become blanks in the whole line, quoted texts included, because the words below are
        // split at blanks only.
        for (int i = 0; i < text.Length(); ++i)
            if (text.GetText()[i] == '\t') text.GetText()[i] = ' ';
        text.TrimChar(' ', true, false);
        if (text.IsEmpty()) continue;
        const int blank = text.IndexOf(' ');
        const clsString word = blank < 0 ? text : text.Left(blank);
        const clsString rest = blank < 0 ? clsString() : text.MidToEnd(blank + 1);
        // For "next q 5" the word is "next", rest is "q 5", second is "q" and afterSecond is "5".
        // A negative pos means that nothing follows the token.
        int pos = 0;
        const clsString second = rest.NextToken(' ', pos, false, false);
        const clsString afterSecond = pos < 0 ? clsString() : rest.MidToEnd(pos);

        if (word == "print" || word == "printl") {
            const clsString value = Compute(rest);
            // printl extends the last output entry; with no output yet it adds one, as print does.
            // A failed formula adds an empty text.
            if (word == "printl" && output.GetCount() > 0) {
                clsString* last = output.GetItemAt(output.GetCount() - 1);
                if (last)
                    *last += value;
                else
                    output.AddText(value);
            } else {
                output.AddText(value);
            }
            continue;
        }
        if (word == "set") {
            // The first "=" splits the line, so "set a = b=c" has the target "a" and the formula
            // "b=c". Without "=" the target gets an empty text.
            const int eq = rest.IndexOf('=');
            const clsString target = Trimmed(eq < 0 ? rest : rest.Left(eq));
            const clsString formula = Trimmed(eq < 0 ? clsString() : rest.MidToEnd(eq + 1));
            const int dot = target.IndexOf('.');
            const clsString name = dot < 0 ? target : target.Left(dot);
            if (name.IsEmpty()) continue;
            // Computed before the target is looked up, so the formula's effects and its code stand
            // even when no row can take the value.
            const clsString value = Compute(formula);
            if (dot < 0) {
                // The variable holds the text form of the result, so 1+2 is stored as the text 3,
                // and the output gets it under the target's name.
                m_parser.SetVariable(target, clsParserValue(value));
                output.Add(target, new clsString(value));
                continue;
            }
            if (!m_owner) continue;
            ScriptQuery* q = Find(name);
            // A field is written at the write handle's cursor, which copy, update and new place;
            // the read cursor plays no part here.
            if (!q || q->Write < 0 || m_owner->IsEof(q->Write)) continue;
            m_owner->SetModified();
            if (clsParserRows* rows = m_owner->GetRows(q->Write)) {
                const int field = rows->FindField(target.MidToEnd(dot + 1));
                if (field >= 0) rows->SetFieldText(CurrentRow, field, value);
            }
            output.AddText(value);
            continue;
        }
        // From here on the words need tables. Without an owner a script can still print and set
        // plain variables.
        if (!m_owner) continue;
        if (word == "query") {
            int p = pos;
            const clsString as = p < 0 ? clsString() : rest.NextToken(' ', p, false, false);
            if (second.IsEmpty() || !(as == "as")) continue;
            const clsString formula = p < 0 ? clsString() : rest.MidToEnd(p);
            // What follows "as" is a formula whose text is the statement, so a script can put the
            // statement together from variables.
            const clsString statement = m_parser.ComputeText(formula, true);
            if (statement.IsEmpty()) continue;
            ScriptQuery q;
            q.Name = second;
            q.Read = m_owner->Execute(statement, 0);
            // With an owner that gives no second handle, Write stays -1: the query can be looped
            // over, but copy, update, new and field writes pass it by.
            auto* scripts = dynamic_cast<clsScriptOwner*>(m_owner);
            q.Write = scripts ? scripts->DuplicateHandle(q.Read) : -1;
            m_queries.push_back(q);
        } else if (word == "close") {
            if (ScriptQuery* q = Find(rest)) Close(*q);
        } else if (word == "loop") {
            if (!(second == "on")) continue;
            ScriptQuery* q = Find(afterSecond);
            if (!q) continue;
            m_owner->MoveFirst(q->Read);
            m_owner->SetRowVariables(q->Read, q->Name);
            bool known = false;
            // One entry per name: running another loop line for the same query moves its jump
            // target to that line.
            for (ScriptLoop& l : m_loops)
                if (l.Name == q->Name) {
                    l.Line = line;
                    known = true;
                }
            if (!known) m_loops.push_back({q->Name, line});
        } else if (word == "next" || word == "seek") {
            ScriptQuery* q = Find(second);
            if (!q) continue;
            if (!afterSecond.IsEmpty()) {
                const clsString at = Compute(afterSecond);
                // An empty result, as from a failed formula, or a negative number leaves the
                // cursor where it is.
                if (!at.IsEmpty() && at.ToInt() >= 0) m_owner->MoveTo(q->Read, at.ToInt());
            }
            // With a row number, next goes one beyond it and seek stays on it: "next q 5" tries
            // row 6, "seek q 5" row 5. When no row follows, next does not jump and the script runs
            // on below the loop.
            if (word == "next" && m_owner->MoveNext(q->Read) < 0) continue;
            if (JumpBack(*q, line)) m_owner->SetRowVariables(q->Read, q->Name);
        } else if (word == "copy" || word == "update" || word == "new") {
            ScriptQuery* q = Find(rest);
            if (!ReadyForWrite(q)) continue;
            const int readRow = m_owner->GetCurrentRow(q->Read);
            if (word == "update") {
                m_owner->MoveTo(q->Write, readRow);
            } else if (word == "copy") {
                // The source row's variables are set under the name with "$" before the insert,
                // and the new row's under the plain name after it, so later formulas have both.
                m_owner->SetRowVariables(q->Read, q->Name + "$");
                const int added = m_owner->InsertRow(q->Write, readRow);
                m_owner->MoveTo(q->Write, added);
                m_owner->SetRowVariables(q->Write, q->Name);
            } else {
                m_owner->SetRowVariables(q->Write, q->Name + "$");
                // Unlike copy, no MoveTo follows: the variables set next come from the row on
                // which AddRow leaves the write cursor.
                m_owner->AddRow(q->Write);
                m_owner->SetRowVariables(q->Write, q->Name);
            }
        }
    }
    // The code of the last formula that Compute ran, so an earlier failure does not show once a
    // later formula succeeds.
    return m_code;
}

}  // namespace

// Runs the script over this parser's owner and variables. A script nested too deep returns
// ErrMacro before any of its lines run.
int clsParser::RunScript(const clsStrings& script, clsStrings& output) {
    if (ScriptDepth >= MaxScriptDepth) return ErrMacro;
    if (ScriptDepth == 0) RepeatsLeft = MaxRepeats;
    ++ScriptDepth;
    int code = 0;
    {
        // The inner block closes the run's handles before the depth is lowered.
        ScriptRun run(*this, m_owner);
        code = run.Run(script, output);
    }
    --ScriptDepth;
    return code;
}

namespace detail {

namespace {

// Lines are split at carriage returns. The value is the run's code; the printed texts are dropped
// with output, while variables set by the script stay in the parser. Any other number of arguments
// gives 0 and runs nothing.
int FSCRIPT(FunctionCall& call) {
    if (call.N != 1) return call.DoneDouble(0);
    const clsStrings lines(call.P(1).AsText(), '\r');
    clsStrings output;
    const int code = call.Parser.RunScript(lines, output);
    return call.DoneDouble(code);
}

constexpr FunctionEntry Rows[] = {
    {"FSCRIPT", clsParser::FnFSCRIPT, FunctionGroup::Variable, 0, AnyCount, FSCRIPT},
};

}  // namespace

const std::span<const FunctionEntry> ScriptFunctions{Rows};

}  // namespace detail

}  // namespace orvalle
