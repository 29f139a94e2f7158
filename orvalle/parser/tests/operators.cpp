// The evaluator's operators on both value kinds.
#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

class Operators : public ParserTest {
protected:
    // The text tests below count on t being "Hello"; a test that needs another value sets t again
    // itself.
    void SetUp() override { Set("t", "Hello"); }

    // Compute hands back only text, so the formula is wrapped in FSET and the kind is read from
    // the stored variable. A formula with a comma outside brackets would become extra FSET
    // arguments. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    int KindOf(const char* formula) {
        clsString text("FSET('probe', ");
        text += formula;
        text += ")";
        clsString result;
        EXPECT_EQ(parser->Compute(text, result, false), 0) << formula;
        clsParserValue value;
        EXPECT_TRUE(parser->GetVariable("probe", value));
        return value.GetType();
    }
};

// The left operand decides how the two are compared: 10 > '9' compares numbers and holds, while
// '10' > 9 compares texts, where "1" sorts before "9". An error value on either side makes every
// comparison here 0, even <> and equality with itself, without raising an error code.
TEST_F(Operators, Comparisons) {
    Check({
        {"3 = 3", 0, "1"},
        {"3 <> 3", 0, "0"},
        {"2 < 3", 0, "1"},
        {"2 > 3", 0, "0"},
        {"3 <= 3", 0, "1"},
        {"4 >= 3", 0, "1"},
        {"'abc' = 'ABC'", 0, "1"},
        {"'abc' < 'abcd'", 0, "1"},
        {"10 > '9'", 0, "1"},
        {"'10' > 9", 0, "0"},
        {"0x10 > 0xF", 0, "1"},
        {"5/0 = 5/0", 0, "0"},
        {"5/0 <> 1", 0, "0"},
        {"1 < 5/0", 0, "0"},
    });
    EXPECT_EQ(KindOf("3 = 3"), clsParserValue::KindUnsigned);
}

// An empty right side is contained in any text, so # gives 1 and #! gives 0, yet #< and #> give 0
// for it. The pattern of #% must cover the whole text, with % standing for any run of characters:
// 'hell' does not match Hello.
TEST_F(Operators, TextTestsIgnoreCase) {
    Check({
        {"t # 'ELL'", 0, "1"},
        {"t # 'xyz'", 0, "0"},
        {"t #! 'xyz'", 0, "1"},
        {"t #! 'ell'", 0, "0"},
        {"t #< 'he'", 0, "1"},
        {"t #> 'LO'", 0, "1"},
        {"t #% 'h%o'", 0, "1"},
        {"t #% 'h%x%o'", 0, "0"},
        {"t #% 'hello'", 0, "1"},
        {"t #% 'hell'", 0, "0"},
        {"t # ''", 0, "1"},
        {"t #! ''", 0, "0"},
        {"t #< ''", 0, "0"},
        {"t #> ''", 0, "0"},
        {"'' #% ''", 0, "1"},
        {"t #% ''", 0, "0"},
        {"123 # 2", 0, "1"},
    });
}

// In binary 12 is 1100 and 10 is 1010, so and gives 1000, 8, and exclusive or gives 0110, 6. The
// last row needs true 64-bit integers, since a double cannot hold 9223372036854775809 exactly.
TEST_F(Operators, BitOperatorsWorkOnUnsignedIntegers) {
    Check({
        {"12 #& 10", 0, "8"},
        {"12 #^ 10", 0, "6"},
        {"12 #| 3", 0, "15"},
        {"~0", 0, "18446744073709551615"},
        {"'0xF0' #& 0x3C", 0, "48"},
        {"9223372036854775808 #| 1", 0, "9223372036854775809"},
    });
    EXPECT_EQ(KindOf("12 #& 10"), clsParserValue::KindUnsigned);
}

// Hex literals are unsigned and decimal ones are floating point, so 7/2 is 3.5 but 0x7/0x2 is 3.
// The backslash rounds down rather than towards zero: -3.5 becomes -4. Unsigned results wrap at 2
// to the 64th, and a text that is no number counts as 0.
TEST_F(Operators, ArithmeticInBothKinds) {
    Check({
        {"7/2", 0, "3.5"},
        {"0x7/0x2", 0, "3"},
        {"7\\2", 0, "3"},
        {"-7\\2", 0, "-4"},
        {"0x7\\0x2", 0, "3"},
        {"2^10", 0, "1024"},
        {"4-1", 0, "3"},
        {"0x2 + 0x3", 0, "5"},
        {"2 + 3.5", 0, "5.5"},
        {"'2' + '3'", 0, "5"},
        {"'abc' + 1", 0, "1"},
        {"0xFFFFFFFFFFFFFFFF + 0x1", 0, "0"},
        {"0x0 - 0x1", 0, "18446744073709551615"},
        {"0x10 * 0x10", 0, "256"},
        {"5/0", ErrFunction, "Error in Function: 5/0"},
        {"0x5/0x0", ErrFunction, "Error in Function: 0x5/0x0"},
        {"1 >> 2", 0, "?"},
        {"5-", 0, "-5"},
    });
    EXPECT_EQ(KindOf("0x2 + 0x3"), clsParserValue::KindUnsigned);
    // One floating operand is enough to make the sum floating.
    EXPECT_EQ(KindOf("0x2 + 3"), clsParserValue::KindNumber);
}

// Numbers are joined in decimal form, so 0x2 adds "2". An error value on either side survives the
// join and becomes the error code of the formula.
TEST_F(Operators, ConcatenationPassesErrorValuesOn) {
    Check({
        {"'a' & 'b'", 0, "ab"},
        {"1.5 & 0x2", 0, "1.52"},
        {"(5/0) & 'x'", ErrFunction, "Error in Function: (5/0) & 'x'"},
        {"'x' & 5/0", ErrFunction, "Error in Function: 'x' & 5/0"},
    });
    EXPECT_EQ(KindOf("1 & 2"), clsParserValue::KindText);
}

// "&" builds texts up to the bound the text functions keep (1 MiB); a longer
// one is the same error value they give.
TEST_F(Operators, ConcatenationIsBoundedLikeBuiltTexts) {
    // The first text is exactly at the bound of 1048576 and the second is half of it, so h & h
    // just fits, joining an empty text changes nothing, and one more character fails.
    Set("m", std::string(1 << 20, 'a').c_str());
    Set("h", std::string(1 << 19, 'a').c_str());
    Check({
        {"FLEN(h & h)", 0, "1048576"},
        {"FLEN(m & '')", 0, "1048576"},
        {"FLEN('' & m)", 0, "1048576"},
        {"m & 'b'", ErrFunction, "Error in Function: m & 'b'"},
        {"7 & m", ErrFunction, "Error in Function: & m"},
        {"FS(m, 'b')", ErrFunction, "Error in Function: FS(m, 'b')"},
    });
    // Doubling at the console: each line doubles t until the bound; then t
    // holds the error value (whose length is 0) and stays so.
    Set("t", "x");
    for (int line = 1; line <= 24; ++line) {
        SCOPED_TRACE(line);
        const Outcome out = Run("FLEN(FSET('t', t & t))");
        EXPECT_EQ(out.code, 0);
        EXPECT_EQ(out.result, line <= 20 ? std::to_string(1 << line) : "0");
    }
    EXPECT_EQ(Run("t").code, ErrFunction);
}

// Without brackets an error operand gives 0, so NOT 5/0 is 0; the function form treats the error
// as false and gives 1. The kinds differ as well, unsigned against floating. AND tests truth and
// not bits, which makes 2 AND 3 equal 1, and NEG with several parameters negates the last.
TEST_F(Operators, KeywordAndFunctionFormsDiffer) {
    Check({
        {"NOT 0", 0, "1"},
        {"NOT(0)", 0, "1"},
        {"NOT 5/0", 0, "0"},
        {"NOT(5/0)", 0, "1"},
        {"1 AND 0", 0, "0"},
        {"2 AND 3", 0, "1"},
        {"0 OR 0x2", 0, "1"},
        {"5/0 OR 1", 0, "0"},
        {"NEG 3", 0, "-3"},
        {"NEG(1, 2, 3)", 0, "-3"},
        {"1 AND", ErrParameters, "Too many or missing parameters: AND"},
    });
    EXPECT_EQ(KindOf("NOT 0"), clsParserValue::KindUnsigned);
    EXPECT_EQ(KindOf("NOT(0)"), clsParserValue::KindNumber);
}

// A missing operand gets its code from the operator: ErrMissingParameter for *, ErrParameters for
// =.
TEST_F(Operators, CountErrors) {
    Check({
        {"*3", ErrMissingParameter, "Missing some parameter or bad )(: *3"},
        {"3 =", ErrParameters, "Too many or missing parameters: ="},
        {"= 3", ErrParameters, "Too many or missing parameters: = 3"},
    });
}

// FRMED(1, 2, 3) + 1 is 1 + 1, so the value left for the rest of the formula is the first
// parameter, not the average, which would give 3.
TEST_F(Operators, RowFunctionsLeaveTheirFirstParameter) {
    Check({
        {"FRADD(5, 6)", 0, "5"},
        {"FRZERO('a')", 0, "a"},
        {"FRMED(1, 2, 3) + 1", 0, "2"},
    });
}

// Table functions reach the owner's statements; a statement the owner cannot
// run makes the lookup an error value, not an error code.
TEST_F(Operators, TableFunctionsGoThroughTheOwner) {
    // The second row uses # so that it checks only that the result contains Rates, whatever stands
    // around it.
    Check({
        {"FT('Rates', 5)", ErrFunction, "Error in Function: FT('Rates', 5)"},
        {"FT('Rates?', 5) # 'Rates'", 0, "1"},
    });
    // The errors above could also arise without asking the owner; this proves that statements did
    // reach it, and the next line that none stays open.
    EXPECT_FALSE(owner.Executed.empty());
    EXPECT_EQ(owner.OpenCount(), 0);
}
