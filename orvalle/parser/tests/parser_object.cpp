// The parser object: construction, the function table, expression states,
// error messages, options and the value stack.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "orvalle/parser/function_call.h"

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

// The current scope starts at 1 because scope 0 is kept for the owner's variables, which are
// loaded exactly once during construction.
TEST_F(ParserTest, ConstructionState) {
    EXPECT_EQ(parser->GetStateIndex(), 0);
    EXPECT_EQ(parser->GetScopeIndex(), 1);
    EXPECT_EQ(Str(parser->GetOption("FT_FIELD")), "@0");
    EXPECT_EQ(Str(parser->GetFTField()), "@0");
    clsString text;
    EXPECT_EQ(parser->GetErrorText(text), 0);
    EXPECT_EQ(Str(text), "Ok");
    EXPECT_FALSE(parser->GetDecimalComma());
    EXPECT_EQ(owner.LoadCount, 1);
}

// The fixture's parser has already loaded its owner's variables, so this test fills a second owner
// first and then builds a parser on it. The owner is declared before the parser and is therefore
// destroyed after it.
TEST_F(ParserTest, OwnerVariablesLandInScopeZero) {
    TestOwner withGlobals;
    withGlobals.Globals = {{"rate", "0.2"}};
    clsParser p(&withGlobals);
    int index = -1;
    // The lookup starts from scope 1 and must fall through to scope 0, in any letter case. The
    // returned pointer tells which scope holds the variable.
    EXPECT_EQ(p.FindVariable(clsString("RATE"), index), p.GetScope(0));
    clsString result;
    EXPECT_EQ(p.Compute(clsString("rate*10"), result, false), 0);
    EXPECT_EQ(Str(result), "2");
}

// Some ids are compared with plain numbers, so renumbering the enumeration shows up here even if
// names and constants still agree. Empty, unknown and null names all give a null pointer, which is
// why the pointer is checked before it is read.
TEST_F(ParserTest, FunctionTableFindsNamesInAnyCase) {
    ASSERT_NE(parser->FindFunction("fSuM"), nullptr);
    EXPECT_EQ(*parser->FindFunction("fSuM"), clsParser::FnFSUM);
    EXPECT_EQ(*parser->FindFunction("FSUM"), 280);
    ASSERT_NE(parser->FindFunction("AND"), nullptr);
    EXPECT_EQ(*parser->FindFunction("AND"), 289);
    EXPECT_EQ(*parser->FindFunction("ROUNDDOWN"), 368);
    EXPECT_EQ(*parser->FindFunction("FT"), 257);
    EXPECT_EQ(parser->FindFunction(""), nullptr);
    EXPECT_EQ(parser->FindFunction("FSUMX"), nullptr);
    EXPECT_EQ(parser->FindFunction(nullptr), nullptr);
}

namespace {

// Every function name with its id, in the order the names are registered.
struct NamedId {
    const char* name;
    int id;
};
// The order counts, because the table test below compares names index by index. Ids rise by one
// except for gaps at 276 and at 352 to 355, which that test accounts for as the nameless alias row
// and the keyword operators. A new function needs an entry here as well as a table row.
constexpr NamedId Registered[] = {
    {"FT", 257},
    {"FTY", 258},
    {"FMIN", 259},
    {"FMAX", 260},
    {"FINTER", 261},
    {"FP", 262},
    {"FN", 263},
    {"FE", 264},
    {"FQ", 265},
    {"FS", 266},
    {"FSS", 267},
    {"FGET", 268},
    {"FGETX", 269},
    {"FGETF", 270},
    {"FGETV", 271},
    {"FLIST", 272},
    {"FSORT", 273},
    {"FSEARCH", 274},
    {"FTSEARCH", 275},
    {"FSUBST", 277},
    {"FMID", 278},
    {"FMUL", 279},
    {"FSUM", 280},
    {"FNOREP", 281},
    {"FANY", 282},
    {"FONLYONE", 283},
    {"FMIX", 284},
    {"FTRIM", 285},
    {"FTRIML", 286},
    {"FTRIMR", 287},
    {"IF", 288},
    {"AND", 289},
    {"OR", 290},
    {"NOT", 291},
    {"NEG", 292},
    {"MIN", 293},
    {"MAX", 294},
    {"AVG", 295},
    {"FLEN", 296},
    {"FCASE", 297},
    {"FTEXT", 298},
    {"FCHAR", 299},
    {"FMD5", 300},
    {"FHEX", 301},
    {"FBIN", 302},
    {"F64", 303},
    {"FREVERSE", 304},
    {"FNOTA", 305},
    {"FV", 306},
    {"FVAR", 307},
    {"FVARN", 308},
    {"FVARNAMES", 309},
    {"FVAROK", 310},
    {"FVARKO", 311},
    {"FSET", 312},
    {"FSETVARS", 313},
    {"FSWAP", 314},
    {"FSETOPT", 315},
    {"FGETOPT", 316},
    {"FPARSE", 317},
    {"FINSTR", 318},
    {"FNE", 319},
    {"FSELECT", 320},
    {"FVALIDATE", 321},
    {"FEQ", 322},
    {"FTOKEN", 323},
    {"FTOKENL", 324},
    {"FTOKENR", 325},
    {"FTOKENLW", 326},
    {"FTOKENRW", 327},
    {"FABS", 328},
    {"FSIN", 329},
    {"FCOS", 330},
    {"FTAN", 331},
    {"FASIN", 332},
    {"FACOS", 333},
    {"FATAN", 334},
    {"FRAD", 335},
    {"FDEG", 336},
    {"FSQR", 337},
    {"FINT", 338},
    {"FMOD", 339},
    {"FROUND", 340},
    {"FDIST", 341},
    {"FFILL", 342},
    {"FMACRO", 343},
    {"FMACROGET", 344},
    {"FMACROADD", 345},
    {"FMACRODEL", 346},
    {"FMACROCLEAR", 347},
    {"FEXECUTE", 348},
    {"FSCRIPT", 349},
    {"FDPIC", 350},
    {"FCURR", 351},
    {"FRADD", 356},
    {"FRADDM", 357},
    {"FRADDM2", 358},
    {"FRMAX", 359},
    {"FRMIN", 360},
    {"FRMED", 361},
    {"FRCOUNT", 362},
    {"FRNOZERO", 363},
    {"FRZERO", 364},
    {"SUM", 365},
    {"ROUND", 366},
    {"ROUNDUP", 367},
    {"ROUNDDOWN", 368},
};

}  // namespace

TEST_F(ParserTest, FunctionTableHoldsEveryNameWithItsId) {
    for (const NamedId& e : Registered) {
        const clsParser::Function* id = parser->FindFunction(e.name);
        ASSERT_NE(id, nullptr) << e.name;
        EXPECT_EQ(*id, e.id) << e.name;
    }
    // The second argument limits the name to its first 3 characters, so this looks up NEG inside a
    // longer text. The next line shows that a known name with something after it does not match.
    EXPECT_NE(parser->FindFunction("NEGATE", 3), nullptr);
    EXPECT_EQ(parser->FindFunction("FSEARCHX"), nullptr);
}

// The function tables: each row's name once (letter case ignored), the
// rows of every table in the order the names are registered, together every
// registered name with its id, and every id from FT to ROUNDDOWN (but the
// keyword operators) computed by a row: a call reaches its row's count check
// and function, never "Unknown function" or an escaped exception.
TEST_F(ParserTest, FunctionTablesHoldEachFunctionOnce) {
    // The rows are collected as pointers into the tables, so checks on them read the very entries
    // the parser uses.
    std::vector<const detail::FunctionEntry*> rows;
    for (const std::span<const detail::FunctionEntry>* table : detail::FunctionTables) {
        // Ids must rise strictly inside each table; starting at 1 gives every row a predecessor to
        // compare with.
        for (size_t i = 1; i < table->size(); ++i) EXPECT_LT((*table)[i - 1].Id, (*table)[i].Id) << (*table)[i].Name;
        for (const detail::FunctionEntry& row : *table) rows.push_back(&row);
    }
    // The tables may cover interleaving id ranges, so the rows are sorted by id before they are
    // matched against the full range.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->Id < b->Id; });
    std::vector<std::string> names;
    size_t next = 0;
    // The loop walks ids and rows side by side, and next moves on only when a row is consumed. A
    // missing id or a duplicate one therefore fails at the id comparison, since the next row then
    // carries a different number.
    for (int id = clsParser::FnFT; id <= clsParser::FnROUNDDOWN; ++id) {
        SCOPED_TRACE(id);
        if (id >= clsParser::KwAnd && id <= clsParser::KwNeg) {
            // Keyword operators must have no row; next stays where it is, so a stray row is
            // reported here.
            EXPECT_TRUE(next >= rows.size() || rows[next]->Id != id);
            continue;
        }
        // This has to stop the test, because the next line would index past the end.
        ASSERT_LT(next, rows.size());
        const detail::FunctionEntry& row = *rows[next++];
        ASSERT_EQ(row.Id, id);
        EXPECT_LE(row.MinCount, row.MaxCount);
        // A row without a name cannot be called from a formula, so only its id is checked, and
        // only the search alias may be one.
        if (row.Name == nullptr) {
            EXPECT_EQ(id, clsParser::FnSearchAlias);
            continue;
        }
        names.emplace_back(row.Name);
        // An empty call is tried for each name. Its result may be a value or some error, but the
        // two codes below would mean that the call never reached its function or that an exception
        // escaped.
        const Outcome none = Run(std::string(row.Name) + "()");
        EXPECT_NE(none.code, ErrUnknownFunction);
        EXPECT_NE(none.code, ErrGeneric);
        // A function that answers an empty call with a code of its own, as FMACRO() does with
        // ErrMacro, must therefore have a MinCount of 0 in its row.
        if (row.MinCount > 0) {
            EXPECT_EQ(none.code, ErrParameters) << row.Name;
        }
        // The call gets one parameter more than allowed: with a MaxCount of 2 the loop builds
        // NAME(1,1,1). Rows with AnyCount have no upper bound to exceed.
        if (row.MaxCount < detail::AnyCount) {
            std::string call = std::string(row.Name) + "(1";
            for (int k = 1; k <= row.MaxCount; ++k) call += ",1";
            EXPECT_EQ(Run(call + ")").code, ErrParameters) << call;
        }
        // Refused calls must leave no expression state behind, or later names would start from a
        // deeper one.
        EXPECT_EQ(parser->GetStateIndex(), 0);
    }
    // Rows left over here would have ids beyond ROUNDDOWN, which the loop never visits.
    EXPECT_EQ(next, rows.size());
    ASSERT_EQ(names.size(), std::size(Registered));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], Registered[i].name);
        EXPECT_EQ(*parser->FindFunction(names[i].c_str()), Registered[i].id);
    }
    // Lookup ignores letter case, so two names differing only in case would clash. Folding and
    // sorting puts such a pair side by side, where adjacent_find sees it. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    std::vector<std::string> folded = names;
    for (std::string& n : folded)
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::sort(folded.begin(), folded.end());
    EXPECT_EQ(std::adjacent_find(folded.begin(), folded.end()), folded.end());
}

TEST_F(ParserTest, StatesAreReusedAndNeverPoppedBelowZero) {
    clsExpressionState* zero = parser->GetState();
    // Popping at index 0 does nothing, so the parser always has a current state.
    parser->PopState();
    EXPECT_EQ(parser->GetStateIndex(), 0);
    EXPECT_EQ(parser->GetState(), zero);
    EXPECT_EQ(parser->PushState(), 1);
    clsExpressionState* one = parser->GetState();
    parser->PopState();
    EXPECT_EQ(parser->PushState(), 1);
    // The same address after a pop and a new push shows that the state object is kept and used
    // again, not allocated anew. Content left in it must therefore not be relied on as fresh.
    EXPECT_EQ(parser->GetState(), one);
    parser->PopState();
    EXPECT_EQ(parser->GetState(), zero);
}

TEST(ParserErrors, MessageTable) {
    // The position in the array is the error code, so the order is part of the test. With too few
    // texts the rest are null and fail the comparison; with too many the array does not compile.
    const char* expected[ParserErrorCount] = {"Ok",
                                              "Generic error",
                                              "clsParser error",
                                              "Unknown function",
                                              "Unknown variable",
                                              "Bad (((...)))",
                                              "Missing operator or too many parameters",
                                              "Archive is closed",
                                              "Too many or missing parameters",
                                              "Error in FE",
                                              "Bad parameters for FE",
                                              "Bad parameter 1 for Function",
                                              "Bad parameter 2 for Function",
                                              "Bad parameter 3 for Function",
                                              "Error in Function",
                                              "Error in FINTER",
                                              "Missing some parameter or bad )(",
                                              "Missing last \"",
                                              "Error in macro",
                                              "Value<0 in sqrt",
                                              "Division by zero",
                                              "Bad key option",
                                              "File not found",
                                              "DefaultIndex>Index in FTOKEN",
                                              "Empty list/item",
                                              "Bad use of = and #"};
    for (int code = 0; code < ParserErrorCount; ++code) EXPECT_STREQ(clsParser::GetErrorMessage(code), expected[code]);
    // The codes just past the table and below zero must give the fallback text instead of reading
    // outside it.
    EXPECT_STREQ(clsParser::GetErrorMessage(26), "Unknown error");
    EXPECT_STREQ(clsParser::GetErrorMessage(-1), "Unknown error");
}

TEST_F(ParserTest, ErrorTextShowsTheFormulaFromThePosition) {
    // The run leaves its formula in the state, and the error text is cut from that. The position
    // is a character offset: 2 in "1+2" leaves "2", 3 is the end and leaves nothing, and offsets
    // past the end or below zero also leave nothing.
    Run("1+2");
    struct Case {
        int position;
        const char* text;
    } cases[] = {{0, "Error in Function: 1+2"}, {2, "Error in Function: 2"}, {3, "Error in Function: "}, {9, "Error in Function: "}, {-4, "Error in Function: "}};
    for (const Case& c : cases) {
        parser->SetError(ErrFunction, c.position);
        clsString text;
        EXPECT_EQ(parser->GetErrorText(text), ErrFunction);
        EXPECT_EQ(Str(text), c.text) << c.position;
    }
}

TEST_F(ParserTest, OptionsAreSortedAndFtFieldFollowsInAnyCase) {
    parser->SetOption("zeta", "1");
    parser->SetOption("Alpha", "2");
    parser->SetOption("ft_field", "Price");
    EXPECT_EQ(Str(parser->GetFTField()), "Price");
    EXPECT_EQ(Str(parser->GetOption("FT_FIELD")), "Price");
    // Writing ALPHA replaces the entry stored as Alpha, so reading it in a third spelling gives 3.
    parser->SetOption("ALPHA", "3");
    EXPECT_EQ(Str(parser->GetOption("alpha")), "3");
    EXPECT_TRUE(parser->GetOption("missing").IsEmpty());
}

TEST(ParserStack, PopOnEmptyGivesQuestionMarkAndPushRefusesPastTheEnd) {
    clsStack stack;
    // An empty stack still returns a usable value, the text "?", so callers need no null check,
    // and Count stays at 0 instead of going negative.
    clsParserValue* v = stack.Pop();
    EXPECT_EQ(Str(v->GetText()), "?");
    EXPECT_EQ(v->GetType(), clsParserValue::KindText);
    EXPECT_EQ(stack.Count, 0);
    // The values pushed are 0 to Size - 1, so the top identifies itself. After the refused push
    // the pop must give Size - 1, which shows that the extra value overwrote nothing.
    for (int i = 0; i < clsStack::Size; ++i) ASSERT_TRUE(stack.Push(clsParserValue(double(i))));
    EXPECT_FALSE(stack.Push(clsParserValue(1.0)));
    EXPECT_EQ(stack.Count, clsStack::Size);
    EXPECT_EQ(stack.Pop()->AsDouble(), clsStack::Size - 1);
}

TEST_F(ParserTest, StatesKeepNoLargeBuffersAfterAComputation) {
    // Each side of the join is 500000 long, the second because 250000 letters are each replaced by
    // two. The total of 1000000 stays under the 1048576 bound, so the buffers really grow large
    // before they are checked.
    EXPECT_EQ(Run("FLEN(FFILL('x', 500000, 'y') & FSUBST(FFILL('a', 250000, 'a'), 'a', 'bb'))").result, "1000000");
    const clsExpressionState* state = parser->GetState();
    // All slots are examined and not just those below Count, since a popped value stays in its
    // slot together with its buffer.
    for (int i = 0; i < clsStack::Size; ++i)
        ASSERT_LE(state->Stack.Values[i].GetText().Capacity(), clsExpressionState::KeptBufferSize) << i;
    for (const clsString& s : state->Scratch) EXPECT_LE(s.Capacity(), clsExpressionState::KeptBufferSize);
    // A small computation afterwards shows that the state still works once its buffers have been
    // released.
    EXPECT_EQ(Run("FLEN(FFILL('x', 20, 'y'))").result, "20");
}
