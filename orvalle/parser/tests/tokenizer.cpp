// Tokenizing, operator priorities, operands and the tokenizer's errors.
#include <string>

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

// Sends whole formulas through the parser and checks error code, result and error text together.
// SetUp gives the formulas four numeric variables. In the tables given to Check, the third column
// is the expected result when the code is 0 and the expected error text otherwise. Tests of
// limits, exceptions, translations and a missing owner call Run or Compute directly, because they
// need a prepared state or check more than one table row can hold.
class Tokenizer : public ParserTest {
protected:
    void SetUp() override {
        SetNumber("x", 1);
        SetNumber("y", 3);
        SetNumber("a", 1);
        SetNumber("m", -2);
    }
};

TEST_F(Tokenizer, PrioritiesOrderTheOperators) {
    // Several cases come out differently if the order changes. "1 < 2 = 1" is (1 < 2) = 1; with
    // "=" first it would be 0. "NOT 1 = 2" negates the comparison, and "NEG 1 + 2" negates the
    // sum. In "1 = 1 OR 2 = 3 AND 0" the AND goes first, otherwise the result would be 0. Equal
    // priorities run from left to right: 10-4-3 is 3.
    Check({
        {"1+2*3", 0, "7"},
        {"(1+2)*3", 0, "9"},
        {"2*3+1", 0, "7"},
        {"2^3*2", 0, "16"},
        {"10-4-3", 0, "3"},
        {"1+2 = 3", 0, "1"},
        {"'a' & 1+2", 0, "a3"},
        {"1 < 2 = 1", 0, "1"},
        {"'Hello' # 'l' = 1", 0, "1"},  // "#" ranks above "=": ('Hello' # 'l') = 1
        {"NOT 1 = 2", 0, "1"},
        {"1 = 1 AND 2 = 3", 0, "0"},
        {"1 = 1 OR 2 = 3 AND 0", 0, "1"},
        {"NEG 1 + 2", 0, "-3"},
        {"((2))", 0, "2"},
        {"FSUM(',', '1,2,3') * 2", 0, "12"},
        {"fsum(',', '1,2')", 0, "3"},
        {"FSS('-', 'a', FS('b', 'c'), 'd')", 0, "a-bc-d"},
    });
}

// A unary minus follows an operator, a comma, "(" or the start, and negates
// the one operand after it.
TEST_F(Tokenizer, UnaryMinusNegatesOneOperand) {
    // The sign binds tighter than "^", so -2^2 is (-2)^2 = 4, unlike NEG, which takes in a whole
    // sum. In "3 -1" the minus follows an operand and subtracts, whatever the blanks. ROUNDDOWN
    // goes towards minus infinity, hence -2.35.
    Check({
        {"-3+4", 0, "1"},
        {"2*-1+3", 0, "1"},
        {"2*-1", 0, "-2"},
        {"3 = -1", 0, "0"},
        {"m < -1", 0, "1"},
        {"2^-1", 0, "0.5"},
        {"-2^2", 0, "4"},
        {"1+(-3)^2", 0, "10"},
        {"x+(-y)^2", 0, "10"},
        {"-(1+2)*3", 0, "-9"},
        {"-FSUM(',', '1,2')*2", 0, "-6"},
        {"IF(x>=-1, 'yes', 'no')", 0, "yes"},
        {"ROUNDDOWN(-2.341, 2)", 0, "-2.35"},
        {"FSS(',', -1, -x)", 0, "-1,-1"},
        {"- -3", 0, "3"},
        {"3 -1", 0, "2"},
        {"3 - -1", 0, "4"},
        {"NEG-2", 0, "2"},
        {"-(5/0)", ErrFunction, "Error in Function: -(5/0)"},
        {"2*-", ErrParameters, "Too many or missing parameters: -"},
    });
}

TEST_F(Tokenizer, OperandsOfEachForm) {
    // A doubled quote stands for one quote of the same kind, while the other kind needs no
    // doubling. Characters after a closing quote are dropped: 'ab'cd is ab. Leading zeros do not
    // mean octal. A range such as Sheet1.A1:B2 is its own text and is not looked up as a variable.
    Check({
        {"''", 0, ""},
        {"'it''s'", 0, "it's"},
        {"\"say \"\"hi\"\"\"", 0, "say \"hi\""},
        {"\"a'b\"", 0, "a'b"},
        {"'a\"b'", 0, "a\"b"},
        {"'ab'cd", 0, "ab"},
        {"0x1F", 0, "31"},
        {"0b101", 0, "5"},
        {"1e3", 0, "1000"},
        {"1.5", 0, "1.5"},
        {"007", 0, "7"},
        {"abc", ErrUnknownVariable, "Unknown variable: abc"},
        {"Sheet1.A1:B2", 0, "Sheet1.A1:B2"},
        {"X", 0, "1"},
        {"  7  \r\n", 0, "7"},
        {"not 0", 0, "1"},
        {"NoT 2", 0, "0"},
    });
}

// A sign right after the e or E of a decimal number, with a digit after it,
// belongs to the number; everywhere else "+" and "-" stay operators.
TEST_F(Tokenizer, NumberFormsWithExponents) {
    // A variable named e shows that the letter counts as an exponent only inside a number: e-1 is
    // 7 - 1 = 6, and 2*e-1 is 13.
    Set("e", "7");
    // Where the sign stays an operator, the text before it is read as far as it makes a number.
    // "1e-x" is 1 - 1 = 0, and "0x1e-1" is 30 - 1 = 29 because e is a hexadecimal digit there.
    // "1e2e-3" is 100 - 3 = 97, since the number already has its exponent.
    Check({
        {"1e3", 0, "1000"},
        {"1E-2*3", 0, "0.03"},
        {"2.5e-3", 0, "0.0025"},
        {"1.5E+2", 0, "150"},
        {".5e-1", 0, "0.05"},
        {"1.e-1", 0, "0.1"},
        {"-1E-2", 0, "-0.01"},
        {"2*-1e-1", 0, "-0.2"},
        {"1e-2-1e-2", 0, "0"},
        {"FSS(';', 1e-1, 2E+1, MIN(3e-1, 1))", 0, "0.1;20;0.3"},
        {"(1e-3)*1000", 0, "1"},
        {"1e-400", 0, "0"},
        {"1e400", 0, "inf"},
        {"2e", 0, "2"},
        // Not a number before the sign: the operators keep it.
        {"1e-x", 0, "0"},
        {"1e+y", 0, "4"},
        {"1e- 2", 0, "-1"},
        {"1e-(2)", 0, "-1"},
        {"x-1", 0, "0"},
        {"3-1", 0, "2"},
        {"e-1", 0, "6"},
        {"2*e-1", 0, "13"},
        {"e+1", 0, "8"},
        {"0x1e-1", 0, "29"},
        {"0x1E+1", 0, "31"},
        {"1e2e-3", 0, "97"},
        {"'1e'-1", 0, "0"},
        // An exponent sign without digits is refused, not read as an operator.
        {"1e+", ErrMissingParameter, "Missing some parameter or bad )(: 1e+ (no digits after the exponent's sign)"},
        {"2*1E-", ErrMissingParameter, "Missing some parameter or bad )(: 1E- (no digits after the exponent's sign)"},
        {"FSUM(',', 1e-)", ErrMissingParameter,
         "Missing some parameter or bad )(: 1e-) (no digits after the exponent's sign)"},
        {"FSUM(',', 1e+, 2)", ErrMissingParameter,
         "Missing some parameter or bad )(: 1e+, 2) (no digits after the exponent's sign)"},
    });
}

TEST_F(Tokenizer, ErrorsCarryTheirTextAndPosition) {
    // The text after the colon starts at the place of the error, so "a+bb" reports only bb. A
    // function name needs its bracket directly after it: with a blank between, FSUM is looked up
    // as a variable. NOTE is one name and not NOT followed by E.
    Check({
        {"a+bb", ErrUnknownVariable, "Unknown variable: bb"},
        {"NOTE", ErrUnknownVariable, "Unknown variable: NOTE"},
        {"1+XYZ(2)", ErrUnknownFunction, "Unknown function: XYZ(2)"},
        {"FSUM (',', '1')", ErrUnknownVariable, "Unknown variable: FSUM (',', '1')"},
        {"'abc", ErrMissingQuote, "Missing last \": 'abc"},
        {"1 2", ErrMissingOperator, "Missing operator or too many parameters: 1 2"},
        {"   ", ErrMissingOperator, "Missing operator or too many parameters:    "},
        {"(1+2", ErrParentheses, "Bad (((...))): (1+2"},
        {"1+2)", ErrParentheses, "Bad (((...))): )"},
        {")(1+2", ErrParentheses, "Bad (((...))): )(1+2"},
        {"1 =", ErrParameters, "Too many or missing parameters: ="},
        {"*3", ErrMissingParameter, "Missing some parameter or bad )(: *3"},
        {"5/0", ErrFunction, "Error in Function: 5/0"},
    });
}

TEST_F(Tokenizer, EmptyFormulaGivesEmptyResultAndACleanState) {
    // Fails first on purpose, so that "Ok" below proves the empty formula clears the earlier
    // error.
    EXPECT_EQ(Run("a+bb").code, ErrUnknownVariable);
    const Outcome out = Run("");
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.error, "Ok");
}

TEST_F(Tokenizer, TooManyOperandsOrOperatorsAreRefused) {
    // Builds 601 arguments, which is too many; the 510 built further down still fit. FS joins its
    // arguments without a separator, so that result is 510 ones.
    std::string call = "FS(1";
    for (int i = 0; i < 600; ++i) call += ",1";
    call += ")";
    EXPECT_EQ(Run(call).code, ErrParameters);

    std::string fits = "FS(1";
    for (int i = 0; i < 509; ++i) fits += ",1";
    fits += ")";
    EXPECT_EQ(Run(fits).result, std::string(510, '1'));

    // Balanced but deeper than the operator stack: an error of its own, not
    // the one of unbalanced brackets.
    for (const std::string& deep : {std::string(600, '(') + "1" + std::string(600, ')'), std::string(600, '-') + "1",
                                    "1" + std::string(600, '-') + "1"}) {
        const Outcome out = Run(deep);
        EXPECT_EQ(out.code, ErrParser) << deep.substr(0, 20);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(out.error.rfind("clsParser error: ", 0), 0u) << out.error.substr(0, 40);
    }
    // This formula is both too deep and unbalanced. The depth error wins, because the stack is
    // full before the missing bracket could be noticed; at depth 100 the bracket error is
    // reported.
    EXPECT_EQ(Run(std::string(600, '(') + "1" + std::string(599, ')')).code, ErrParser);
    EXPECT_EQ(Run(std::string(100, '(') + "1" + std::string(100, ')')).result, "1");
    EXPECT_EQ(Run(std::string(100, '(') + "1" + std::string(99, ')')).code, ErrParentheses);
}

TEST_F(Tokenizer, ResultAndFormulaTheSameObjectFails) {
    clsString text("1+1");
    // Formula and result share one object, so writing the result would destroy the formula; the
    // call is refused with -1.
    EXPECT_EQ(parser->Compute(text, text, false), -1);
    clsString error;
    EXPECT_EQ(parser->GetErrorText(error), ErrGeneric);
}

TEST_F(Tokenizer, ExceptionGivesMinusOneAndGenericError) {
    // Log is called during the computation, so an exception from it has to be caught inside
    // Compute. LogFormulasOn must be set, or Log would not be reached.
    struct ThrowingOwner : TestOwner {
        void Log(const clsString&) override { throw std::runtime_error("log failed"); }
    } throwing;
    throwing.LogFormulasOn = true;
    clsParser p(&throwing);
    // The old content proves that a failed computation empties the result.
    clsString result("stale");
    EXPECT_EQ(p.Compute(clsString("1+1"), result, false), -1);
    EXPECT_TRUE(result.IsEmpty());
    clsString error;
    EXPECT_EQ(p.GetErrorText(error), ErrGeneric);
    EXPECT_EQ(Str(error), "Generic error: 1+1");
}

TEST_F(Tokenizer, FormulasAreLoggedWhenTheOwnerAsks) {
    owner.LogFormulasOn = true;
    Run("1+1");
    ASSERT_EQ(owner.Logged.size(), 1u);
    EXPECT_EQ(owner.Logged[0], "1+1");
}

TEST_F(Tokenizer, ResultTranslationsApplyOnlyWhenAsked) {
    // Maps the finished result "2" to "two". Compute applies the mapping only when its third
    // argument is true.
    parser->GetResultTranslations().Set("2", "two", true);
    clsString result;
    EXPECT_EQ(parser->Compute(clsString("1+1"), result, true), 0);
    EXPECT_EQ(Str(result), "two");
    EXPECT_EQ(parser->Compute(clsString("1+1"), result, false), 0);
    EXPECT_EQ(Str(result), "2");
}

TEST(TokenizerWithoutOwner, OnlyASingleOperandComputes) {
    clsParser p(nullptr);
    clsString result;
    // A lone operand needs no owner; an operator or a function call without one gives
    // ErrArchiveClosed.
    EXPECT_EQ(p.Compute(clsString("5"), result, false), 0);
    EXPECT_EQ(Str(result), "5");
    EXPECT_EQ(p.Compute(clsString("1+1"), result, false), ErrArchiveClosed);
    clsString error;
    p.GetErrorText(error);
    EXPECT_EQ(Str(error), "Archive is closed: 1+1");
    EXPECT_EQ(p.Compute(clsString("FLEN('a')"), result, false), ErrArchiveClosed);
}

TEST_F(Tokenizer, NestedComputationsLeaveTheOuterStateAlone) {
    clsString inner = parser->ComputeText(clsString("2*3"), true);
    EXPECT_EQ(Str(inner), "6");
    // The nested computation has given back its state, so the index is 0 again.
    EXPECT_EQ(parser->GetStateIndex(), 0);
    // A failed nested computation gives an empty text, which a valid formula can give too. The
    // error stays readable afterwards, and GetErrorText tells the two apart.
    EXPECT_TRUE(parser->ComputeText(clsString("1+"), false).IsEmpty());
    clsString error;
    EXPECT_NE(parser->GetErrorText(error), 0);
}
