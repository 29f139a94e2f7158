// A parser under a test owner, and one call that computes a formula and
// reports its code, its result and the error text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orvalle/parser/tests/test_owner.h"
#include "torvbase/tests/test_text.h"

namespace orvalle::testing {

struct Outcome {
    int code = 0;
    std::string result;
    std::string error;
};

using torvbase::testing::Str;

// One row of a formula table: the formula, the code and the result, or the
// error text when the code is not 0.
struct FormulaCase {
    const char* formula;
    int code;
    const char* expected;
};

class ParserTest : public ::testing::Test {
protected:
    TestOwner owner;
    std::unique_ptr<clsParser> parser = std::make_unique<clsParser>(&owner);

    Outcome Run(const std::string& formula) {
        Outcome out;
        clsString result;
        const clsString text(formula.c_str());
        out.code = parser->Compute(text, result, false);
        out.result = Str(result);
        clsString error;
        parser->GetErrorText(error);
        out.error = Str(error);
        return out;
    }
    // Checks each row: the code, and the result (code 0) or the error text.
    void Check(std::initializer_list<FormulaCase> cases);

    void Set(const char* name, const char* text) { parser->SetVariable(name, clsParserValue(text)); }
    void SetNumber(const char* name, double value) { parser->SetVariable(name, clsParserValue(value)); }
};

inline void ParserTest::Check(std::initializer_list<FormulaCase> cases) {
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const Outcome out = Run(c.formula);
        EXPECT_EQ(out.code, c.code);
        if (c.code == 0)
            EXPECT_EQ(out.result, c.expected);
        else
            EXPECT_EQ(out.error, c.expected);
    }
}

}  // namespace orvalle::testing
