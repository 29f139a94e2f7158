// The script interpreter over the test owner's canned rows.
#include <string>

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

using Script = ParserTest;

// A text doubled once per row stops growing at the bound of built texts:
// the line that would pass it fails, stores an empty text, and the rows
// after it double nothing.
TEST_F(Script, DoublingInALoopStopsAtTheBoundOfBuiltTexts) {
    owner.Results["select * from R"] = std::vector<TestOwner::Row>(40, TestOwner::Row{{"n", "1"}});
    const torvbase::clsStrings lines(clsString("set dd = 'x'\nquery q as 'select * from R'\nloop on q\n"
                                               "set dd = dd & dd\nnext q"),
                                     '\n');
    torvbase::clsStrings output;
    parser->RunScript(lines, output);
    ASSERT_EQ(output.GetCount(), 41);
    for (int row = 1; row <= 20; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(output.GetAt(row).Length(), 1 << row);
    }
    for (int row = 21; row <= 40; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(output.GetAt(row).IsEmpty());
    }
    EXPECT_EQ(Run("dd").result, "");
}
