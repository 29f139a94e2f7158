// Math and logic functions.
#include <string>

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

using MathFunctions = ParserTest;

// Checks the logic, arithmetic, rounding and currency functions by computing whole formulas. Most
// tests hand a table to Check, which compares the result when the expected code is 0 and otherwise
// the error text, which quotes the failing call. Each test has its own parser, but the rows within
// a test share it, so a setting such as the decimal comma carries over to the rows after it.
TEST_F(MathFunctions, ConditionAndLogic) {
    // An error value as a condition counts as false, so IF(5/0, 'a', 'b') gives b. A text that is
    // no number counts as 0 for OR. NOT gives 1 when its arguments are all 0, and NEG negates the
    // last of them.
    Check({
        {"IF(0, 'a', 'b')", 0, "b"},
        {"IF('0', 'a', 'b')", 0, "b"},
        {"IF(1, 'a', 'b')", 0, "a"},
        {"IF(5/0, 'a', 'b')", 0, "b"},
        {"IF(1, 2)", ErrParameters, "Too many or missing parameters: IF(1, 2)"},
        {"AND(1, 2, 0)", 0, "0"},
        {"AND(1, 2)", 0, "1"},
        {"OR(0, 0, 3)", 0, "1"},
        {"OR(0, 'x')", 0, "0"},
        {"NOT(0, 0)", 0, "1"},
        {"NOT(0, 5)", 0, "0"},
        {"NEG(1, 2, 3)", 0, "-3"},
        {"AND()", ErrParameters, "Too many or missing parameters: AND()"},
    });
}

// The chosen branch is passed on as a value, not as its text: 0x5 must reach the variable as an
// unsigned integer. GetVariable is used because the result text would not show the kind.
TEST_F(MathFunctions, IfKeepsTheKindOfTheChosenValue) {
    EXPECT_EQ(Run("FSET('v', IF(1, 'text', 2))").result, "text");
    clsParserValue v;
    ASSERT_TRUE(parser->GetVariable("v", v));
    EXPECT_EQ(v.GetType(), clsParserValue::KindText);
    Run("FSET('v', IF(1, 0x5, 2))");
    ASSERT_TRUE(parser->GetVariable("v", v));
    EXPECT_EQ(v.GetType(), clsParserValue::KindUnsigned);
}

TEST_F(MathFunctions, ExtremesAndAverage) {
    // MIN without arguments gives an empty text instead of an error, so FS('x', MIN()) is just x.
    Check({
        {"MIN(3, 1.5, 2)", 0, "1.5"},
        {"MAX(3, 1.5, 2)", 0, "3"},
        {"AVG(1, 2)", 0, "1.5"},
        {"MIN('a', -1)", 0, "-1"},
        {"FS('x', MIN())", 0, "x"},
    });
}

TEST_F(MathFunctions, ElementaryFunctions) {
    // Results are shown with at most ten decimals. A negative square root has an error code of its
    // own, whereas FASIN(2) succeeds with the text nan. FDIST takes two points of three
    // coordinates each; here the sides 3 and 4 give 5.
    Check({
        {"FABS(-2.5)", 0, "2.5"},
        {"FSIN(0)", 0, "0"},
        {"FCOS(0)", 0, "1"},
        {"FTAN(0)", 0, "0"},
        {"FASIN(1)*2", 0, "3.1415926536"},
        {"FACOS(1)", 0, "0"},
        {"FATAN(1)*4", 0, "3.1415926536"},
        {"FRAD(180)", 0, "3.1415926536"},
        {"FDEG(FRAD(90))", 0, "90"},
        {"FSQR(16)", 0, "4"},
        {"FSQR(-1)", ErrSqrt, "Value<0 in sqrt: FSQR(-1)"},
        {"FASIN(2)", 0, "nan"},
        {"FSQR(1, 2)", ErrParameters, "Too many or missing parameters: FSQR(1, 2)"},
        {"FDIST(0, 0, 0, 3, 4, 0)", 0, "5"},
        {"FDIST(0, 0, 0, 3, 4)", ErrParameters, "Too many or missing parameters: FDIST(0, 0, 0, 3, 4)"},
    });
}

TEST_F(MathFunctions, Rounding) {
    // Plain rounding takes halves away from zero, so -2.5 gives -3. A second argument of -1 makes
    // FINT round down and 1 up. FROUND goes to a multiple: 17/5 is 3.4, rounded 3, times 5 is 15.
    // ROUNDDOWN goes toward minus infinity, not toward zero: -2.341 becomes -2.35. FMOD keeps the
    // sign of the left operand.
    Check({
        {"FINT(2.5)", 0, "3"},
        {"FINT(-2.5)", 0, "-3"},
        {"FINT(2.4)", 0, "2"},
        {"FINT(2.7, -1)", 0, "2"},
        {"FINT(2.1, 1)", 0, "3"},
        {"FINT(2.1, 7)", 0, "0"},
        {"FINT(2.5, 1, 9)", 0, "3"},
        {"FINT(3e10)", 0, "-2147483648"},
        {"FROUND(2.5)", 0, "3"},
        {"FROUND(17, 5)", 0, "15"},
        {"FROUND(-17, 5)", 0, "-15"},
        {"FROUND(17, 0)", ErrDivisionByZero, "Division by zero: FROUND(17, 0)"},
        {"FMOD(-7, 3)", 0, "-1"},
        {"FMOD(7.5, 2)", 0, "1.5"},
        {"FMOD(7, 0)", ErrDivisionByZero, "Division by zero: FMOD(7, 0)"},
        {"ROUND(1.25, 1)", 0, "1.3"},
        {"ROUND(2.5, 0)", 0, "3"},
        {"ROUND(-2.5, 0)", 0, "-3"},
        {"ROUND(2.345, 2)", 0, "2.35"},
        {"ROUNDUP(2.341, 2)", 0, "2.35"},
        {"ROUNDDOWN(2.349, 2)", 0, "2.34"},
        {"ROUNDDOWN(-2.341, 2)", 0, "-2.35"},
        {"ROUND(1, 11)", ErrParameter2, "Bad parameter 2 for Function: ROUND(1, 11)"},
        {"ROUND(1, -1)", ErrParameter2, "Bad parameter 2 for Function: ROUND(1, -1)"},
        {"ROUND(1)", ErrParameters, "Too many or missing parameters: ROUND(1)"},
    });
}

// Amounts whose hundredths do not fit the 64-bit units are refused, and the
// error says the range, rather than the largest amount shown as Ok.
TEST_F(MathFunctions, MoneyOutsideItsRangeIsRefused) {
    // The limits are those of a signed 64-bit count of hundredths: 9,223,372,036,854,775,807
    // divided by 100 is the upper one.
    const std::string range =
        ": not an amount within the currency range -92,233,720,368,547,758.08 to 92,233,720,368,547,758.07";
    // errorFrom is the part the message quotes: for 1 + FCURR(1e20, 1) that is the call alone, not
    // the whole formula.
    const struct {
        const char* formula;
        const char* result;  // null: refused
        const char* errorFrom;
    } cases[] = {
        {"FCURR(9e16)", "90,000,000,000,000,000.00", nullptr},
        {"FCURR(-92233720368547758.08)", "-92,233,720,368,547,758.08", nullptr},
        {"FCURR(-9e16, 1, 1)", "-90000000000000000,00", nullptr},
        {"FCURR(1e20)", nullptr, "FCURR(1e20)"},
        {"FCURR(-1e20)", nullptr, "FCURR(-1e20)"},
        // The double nearest the top amount is just above it.
        {"FCURR(92233720368547758.07)", nullptr, "FCURR(92233720368547758.07)"},
        {"FCURR(1e400)", nullptr, "FCURR(1e400)"},
        {"FCURR('nan')", nullptr, "FCURR('nan')"},
        {"FCURR('-inf')", nullptr, "FCURR('-inf')"},
        {"FCURR('1e20')", nullptr, "FCURR('1e20')"},
        {"FCURR(0xFFFFFFFFFFFFFFFF)", nullptr, "FCURR(0xFFFFFFFFFFFFFFFF)"},
        {"1 + FCURR(1e20, 1)", nullptr, "FCURR(1e20, 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const Outcome out = Run(c.formula);
        if (c.result != nullptr) {
            EXPECT_EQ(out.code, 0);
            EXPECT_EQ(out.result, c.result);
        } else {
            EXPECT_EQ(out.code, ErrFunction);
            EXPECT_EQ(out.result, "");
            EXPECT_EQ(out.error, std::string("Error in Function: ") + c.errorFrom + range);
        }
    }
    // An error value stays an error, not an amount of 0.00.
    Check({{"FCURR(5/0)", ErrFunction, "Error in Function: FCURR(5/0)"}});
}

TEST_F(MathFunctions, MoneyTextAndTheDecimalComma) {
    // The second argument 1 leaves out the grouping marks, the third 1 asks for the decimal comma.
    // The half cent in -0.005 is rounded away from zero.
    Check({
        {"FCURR(1234567.891)", 0, "1,234,567.89"},
        {"FCURR(1234567.891, 1)", 0, "1234567.89"},
        {"FCURR(1234567.891, 0, 1)", 0, "1.234.567,89"},
        {"FCURR(-0.005)", 0, "-0.01"},
        {"FCURR(5)", 0, "5.00"},
        {"FCURR()", ErrParameters, "Too many or missing parameters: FCURR()"},
    });
    // FDPIC switches the parser to the decimal comma for the formulas that follow, so this has to
    // come after the table above.
    EXPECT_EQ(Run("FDPIC(1)").result, "1");
    EXPECT_TRUE(parser->GetDecimalComma());
    // A third argument of 2 forces the point although the comma is set. In the FDPIC(0) row the
    // left operand is computed first: it gives 0 and restores the point, and the amount joined to
    // it already uses that, hence 01,234.50.
    Check({
        {"FCURR(1234.5)", 0, "1.234,50"},
        {"FCURR(1234.5, 0, 2)", 0, "1,234.50"},
        {"FDPIC(0) & FCURR(1234.5)", 0, "01,234.50"},
        {"FDPIC()", ErrParameters, "Too many or missing parameters: FDPIC()"},
    });
}
