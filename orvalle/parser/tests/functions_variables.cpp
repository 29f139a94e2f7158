// Variable, option, macro and execution functions.
#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

using VariableFunctions = ParserTest;

// The fixtures are FE_rate and NOTA_b, so FE('rate') finds its variable by putting FE_ before the
// name, while FV takes the full name in any letter case. A missing name is an error only for FE:
// FV gives an empty text, and FVAR and FVARN give 0. FVARN also gives 0 for NOTA_b, whose text
// "yes" is no number.
TEST_F(VariableFunctions, ReadingVariables) {
    SetNumber("FE_rate", 0.2);
    Set("NOTA_b", "yes");
    Check({
        {"FE('rate')", 0, "0.2"},
        {"FE('missing')", ErrFE, "Error in FE: FE('missing')"},
        {"FE('rate', 1)", ErrFEParameters, "Bad parameters for FE: FE('rate', 1)"},
        {"FNOTA('a,b', 'c')", 0, "1"},
        {"FNOTA('a', 'c,d')", 0, "0"},
        {"FNOTA()", ErrParameters, "Too many or missing parameters: FNOTA()"},
        {"FV('fe_RATE')", 0, "0.2"},
        {"FV('none')", 0, ""},
        {"FVAR('none')", 0, "0"},
        {"FVARN('none')", 0, "0"},
        {"FVARN('NOTA_b')", 0, "0"},
        {"FVAROK('none')", 0, "0"},
        {"FVARKO('none')", 0, "1"},
        {"FVAROK('FE_rate')", 0, "1"},
        {"FV()", ErrParameters, "Too many or missing parameters: FV()"},
    });
}

// The rows run in order on one parser, so a + b reads what the first row stored. FSWAP returns the
// previous value: c was unset, hence 0; the next call returns 7 and c then reads 8, joined as
// "78". FSETVARS returns the number of items in its list, and an empty list or a nameless item
// such as =1 still counts as one. Quotes around x;y keep the separator inside them from splitting
// the item.
TEST_F(VariableFunctions, SettingVariables) {
    Check({
        {"FSET('a', 1, 'b', 2)", 0, "2"},
        {"a + b", 0, "3"},
        {"FSET('', 5)", 0, "5"},
        {"FSET('a', 1, 'b')", ErrParameters, "Too many or missing parameters: FSET('a', 1, 'b')"},
        {"FSWAP('c', 7)", 0, "0"},
        {"FSWAP('c', 8) & c", 0, "78"},
        {"FSETVARS('p=1;q=''x;y''', ';', 1)", 0, "2"},
        {"p & q", 0, "1'x;y'"},
        {"FSETVARS('', ';', 1)", 0, "1"},
        {"FSETVARS('=1;r=2', ';', 1)", 0, "2"},
        {"FSETVARS('a=1', ';')", ErrParameters, "Too many or missing parameters: FSETVARS('a=1', ';')"},
    });
    // The swap was given the literal 8, yet c is held as text, which the printed results above
    // cannot show.
    clsParserValue v;
    ASSERT_TRUE(parser->GetVariable("c", v));
    EXPECT_EQ(v.GetType(), clsParserValue::KindText);
}

TEST_F(VariableFunctions, SetVarsWithKeepZeroResetsFirst) {
    owner.Globals = {{"g", "global"}};
    Run("FSET('old', 1)");
    // A last argument of 0 clears the variables set so far before the list is stored, so old is
    // gone. The owner's globals were filled in after the fixture had built its parser, so reading
    // g afterwards shows that the reset takes them from the owner again. The scope index must end
    // at 1, as in a new parser.
    EXPECT_EQ(Run("FSETVARS('n=5', ';', 0)").result, "1");
    EXPECT_EQ(Run("FVAROK('old')").result, "0");
    EXPECT_EQ(Run("n & g").result, "5global");
    EXPECT_EQ(parser->GetScopeIndex(), 1);
}

// A statement holds the scope it pushed while its formulas run; a reset from
// inside such a formula leaves that scope in place.
TEST_F(VariableFunctions, SetVarsNeverDeletesAScopeAStatementHolds) {
    parser->PushScope();
    clsVariabili* held = parser->GetCurrentScope();
    held->SetVariable("row", clsParserValue("r1"));
    // The text 1r15 is three results in a row: 1 item set, row still r1, and n equal to 5. The
    // pointer comparison below matters because a replaced scope could have the same index and
    // still leave the holder with a dangling pointer.
    EXPECT_EQ(Run("FSETVARS('n=5', ';', 0) & row & n").result, "1r15");
    EXPECT_EQ(parser->GetScopeIndex(), 2);
    EXPECT_EQ(parser->GetCurrentScope(), held);
    // Once the held scope is popped n is unknown, so the reset stored it in that scope and not in
    // the one below.
    EXPECT_TRUE(parser->PopScope());
    EXPECT_EQ(Run("FVAROK('n')").result, "0");
}

// The first argument selects names that contain it in any letter case, and an empty one selects
// all. A second argument switches the output to name=value pairs joined by it. Globals come first,
// and a comma follows them even when no name of the current scope matches, which is why 'g' gives
// "g1,".
TEST_F(VariableFunctions, VariableNamesOfAllScopes) {
    parser->SetGlobalVariable("g1", "x");
    Set("a1", "1");
    Set("b", "2");
    Check({
        {"FVARNAMES('')", 0, "g1,a1,b"},
        {"FVARNAMES('1')", 0, "g1,a1"},
        {"FVARNAMES('B', ';')", 0, "b=2"},
        {"FVARNAMES('g')", 0, "g1,"},
        {"FVARNAMES('', ';')", 0, "g1=x;a1=1;b=2"},
        {"FVARNAMES()", ErrParameters, "Too many or missing parameters: FVARNAMES()"},
    });
}

TEST_F(VariableFunctions, Options) {
    Check({
        {"FSETOPT('Mode', 'fast')", 0, "fast"},
        {"FGETOPT('MODE')", 0, "fast"},
        {"FGETOPT('none')", 0, ""},
        {"FSETOPT('ft_field', 'Price') & FGETOPT('FT_FIELD')", 0, "PricePrice"},
        {"FGETOPT()", ErrParameters, "Too many or missing parameters: FGETOPT()"},
    });
    // Setting the option in lower case also has to update the field the parser keeps for it, not
    // just the value FGETOPT reads.
    EXPECT_EQ(Str(parser->GetFTField()), "Price");
}

// Operands come out once each in order of first use, and literals such as 2 are listed too.
// FE('total') is reported under the variable name it reads, FE_total. A minus sign belongs to a
// number only after an exponent letter that follows digits: 2.5e-3 stays whole, but e-b splits
// into e and b.
TEST_F(VariableFunctions, ParseReportsTheNamesOfAFormula) {
    Check({
        {"FPARSE('P', 'a+b*c')", 0, "a,b,c"},
        {"FPARSE('parameters', 'a+b+a')", 0, "a,b"},
        {"FPARSE('P', 'FE(''total'', a+b*2)')", 0, "FE_total,a,b,2"},
        {"FPARSE('P', 'a-2.5e-3*b')", 0, "a,2.5e-3,b"},
        {"FPARSE('P', 'e-b')", 0, "e,b"},
        {"FPARSE('P', '')", 0, ""},
        {"FPARSE('X', 'a')", ErrParameters, "Too many or missing parameters: FPARSE('X', 'a')"},
        {"FPARSE('P')", ErrParameters, "Too many or missing parameters: FPARSE('P')"},
    });
}

// Arguments are pairs of condition and value, with $ standing for the value of the pair being
// tested. In the third row $=2 fails for 1 and holds for 2, so 2 is returned and the last pair is
// not chosen. A condition that cannot be computed, such as bad+, counts as not holding, and if
// none holds the result is empty.
TEST_F(VariableFunctions, ValidateChoosesTheFirstHoldingCondition) {
    Check({
        {"FVALIDATE('$>10', 5, '$>1', 5)", 0, "5"},
        {"FVALIDATE('$>8', 5, '$>7', 5)", 0, ""},
        {"FVALIDATE('$=2', 1, '$=2', 2, '1', 3)", 0, "2"},
        {"FVALIDATE('bad+', 5, '1', 'ok')", 0, "ok"},
        {"FVALIDATE('$>10', 5, '$>1')", ErrParameters, "Too many or missing parameters: FVALIDATE('$>10', 5, '$>1')"},
    });
    // The variable $ outlives the call and keeps the value of the last successful row; the refused
    // call after it leaves $ alone. The conditions are formulas of their own, so their expression
    // states must all be popped by now.
    EXPECT_EQ(Run("$").result, "ok");
    EXPECT_EQ(parser->GetStateIndex(), 0);
}

// FMACROGET only fills #1# and #2# with the arguments, giving 2+3, while FMACRO also computes the
// result, 5. In a macro's text ^^ becomes a double quote and the degree sign, the bytes C2 B0, a
// single quote. An unknown macro yields its own name, which is why deleting m and then calling it
// gives "mm", and one that fails to compute yields an empty text.
TEST_F(VariableFunctions, Macros) {
    Check({
        {"FMACROADD('m', '#1#+#2#')", 0, "m"},
        {"FMACROGET('m', 2, 3)", 0, "2+3"},
        {"FMACRO('M', 2, 3)", 0, "5"},
        {"FMACRO('absent', 1)", 0, "absent"},
        {"FMACROADD('q', '^^x^^ & \xC2\xB0y\xC2\xB0')", 0, "q"},
        {"FMACROGET('q')", 0, "\"x\" & 'y'"},
        {"FMACRO('q')", 0, "xy"},
        {"FMACROADD('bad', '1+')", 0, "bad"},
        {"FMACRO('bad') & 'z'", 0, "z"},
        {"FMACRODEL('m') & FMACRO('m')", 0, "mm"},
        {"FMACRO()", ErrMacro, "Error in macro: FMACRO()"},
        {"FMACROADD('m')", ErrMacro, "Error in macro: FMACROADD('m')"},
        {"FMACROCLEAR(1)", ErrMacro, "Error in macro: FMACROCLEAR(1)"},
    });
    EXPECT_GT(parser->GetMacroCount(), 0);
    // The macros are gone even though the formula as a whole ends in ErrParameters.
    EXPECT_EQ(Run("FMACROCLEAR() & 'x'").code, ErrParameters);
    EXPECT_EQ(parser->GetMacroCount(), 0);
}

// A computation refused by a limit says which limit it was.
TEST_F(VariableFunctions, NestingIsBounded) {
    // The recursion goes through FMACRO, FEXECUTE and FANY in turn. In the fan macro each level
    // starts three more, yet the depth message is expected, so the first branch reaches the depth
    // limit before the budget is spent and the error stops the rest. The literals are split after
    // \xB0 because a hex escape would otherwise swallow a following F or e as further digits.
    Check({
        {"FMACROADD('loop', 'FMACRO(''loop'')')", 0, "loop"},
        {"FMACRO('loop')", ErrMacro, "Error in macro: FMACRO('loop') (limit reached: formulas nested more than 47 deep)"},
        {"FMACROADD('exe', 'FEXECUTE(\xC2\xB0"
         "FMACRO(\xC2\xB0\xC2\xB0"
         "exe\xC2\xB0\xC2\xB0)\xC2\xB0)')",
         0, "exe"},
        {"FMACRO('exe')", ErrMacro, "Error in macro: FMACRO('exe') (limit reached: formulas nested more than 47 deep)"},
        {"FMACROADD('any', 'FANY(''1'', '','', ''FMACRO(|any|)'', '','')')", 0, "any"},
        {"FMACRO('any')", ErrMacro, "Error in macro: FMACRO('any') (limit reached: formulas nested more than 47 deep)"},
        {"FMACROADD('fan', 'FANY(''1,1,1'', '','', ''FMACRO(|fan|)'', '','')')", 0, "fan"},
        {"FMACRO('fan')", ErrMacro, "Error in macro: FMACRO('fan') (limit reached: formulas nested more than 47 deep)"},
        {"1+1", 0, "2"},
    });
    // Every level must have popped its state, including those left through an error. In the checks
    // below, 400 lists of 250 make exactly 100000 nested computations and pass, so the 400 outer
    // items are not counted; 1000 lists of 101 make 101000.
    EXPECT_EQ(parser->GetStateIndex(), 0);
    // Shallow but wide: what nested computations start is counted; 400 lists
    // of 250 empty items pass the budget, 1000 lists of 101 do not.
    Check({{"FANY(FFILL('', 1000, ','), ',', 'FANY(FFILL(||, 101, |,|), |,|, |#ANY#|, ||)', '')", ErrMacro,
            "Error in macro: FANY(FFILL('', 1000, ','), ',', 'FANY(FFILL(||, 101, |,|), |,|, |#ANY#|, ||)', '') "
            "(limit reached: more than 100000 computations started by nested ones)"},
           {"FANY(FFILL('', 400, ','), ',', 'FANY(FFILL(||, 250, |,|), |,|, |#ANY#|, ||)', '')", 0, ""}});
}

// Nothing nested: a flat list is computed item by item however long it is.
TEST_F(VariableFunctions, FlatListsOfAMillionItemsAreComputed) {
    // Both lists are far above the nested budget of 100000. The second gives 500000 digits with
    // 499999 line feeds between them, 999999 characters, so the line feed after the last line adds
    // nothing.
    Check({
        {"FLEN(FANY(FFILL('', 1000000, ','), ',', '#ANY#1', ''))", 0, "1000000"},
        {"FLEN(FEXECUTE(FSUBST(FFILL('', 500000, 'x'), 'x', '1' & FCHAR(10))))", 0, "999999"},
    });
    // A million empty lines and one more: the results joined by line feeds.
    Set("lines", std::string(1000000, '\n').append("6+1").c_str());
    const Outcome out = Run("FEXECUTE(lines)");
    EXPECT_EQ(out.code, 0);
    // Comparing inside EXPECT_TRUE and printing only the size keeps a failure from dumping a
    // million lines.
    EXPECT_TRUE(out.result == std::string(1000000, '\n').append("7")) << out.result.size();
}

// A line that fails before the last one is dropped together with its line feed, so the second row
// is "6" and not "\n6". If the last line fails, the whole call fails.
TEST_F(VariableFunctions, ExecuteComputesLineByLine) {
    Check({
        {"FEXECUTE('1+1' & FCHAR(10) & '2*3')", 0, "2\n6"},
        {"FEXECUTE('1+' & FCHAR(10) & '2*3')", 0, "6"},
        {"FEXECUTE('1+1' & FCHAR(10) & '2*')", ErrMacro, "Error in macro: FEXECUTE('1+1' & FCHAR(10) & '2*')"},
        {"FEXECUTE('')", 0, ""},
        {"FEXECUTE()", ErrMacro, "Error in macro: FEXECUTE()"},
    });
}

TEST_F(VariableFunctions, ExecutePatchReturnsThePatchItBuilt) {
    // Rows with Tipo 2 add their Testo after a separator byte A6, and the row with 9 is passed
    // over. The rows of R, 0 followed by 1, end with the plain result 2, as does a statement the
    // owner does not know. The expected text is split after \xA6 because the e of "extra" would be
    // read as another hex digit.
    owner.Results["select * from P"] = {{{"Tipo", "2"}, {"Testo", "extra"}},
                                        {{"Tipo", "9"}, {"Testo", "ignored"}},
                                        {{"Tipo", "2"}, {"Testo", "more"}}};
    owner.Results["select * from R"] = {{{"Tipo", "0"}, {"Testo", "replaced"}}, {{"Tipo", "1"}}};
    Check({
        {"FEXECUTE('1+1', 'patch', 'select * from P')", 0,
         "2\xA6"
         "extra\xA6more"},
        {"FEXECUTE('1+1', 'PATCH', 'select * from R')", 0, "2"},
        {"FEXECUTE('1+1', 'PATCH', 'select * from missing')", 0, "2"},
        {"FEXECUTE('2*', 'PATCH', 'select * from P')", ErrMacro, "Error in macro: FEXECUTE('2*', 'PATCH', 'select * from P')"},
    });
    // Statements must be closed on every path above, including the one where the formula itself
    // fails.
    EXPECT_EQ(owner.OpenCount(), 0);
}
