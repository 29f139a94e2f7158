// Form files read into element trees.
#include <gtest/gtest.h>

#include <string>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::DataPath;
using xmltest::Dump;
using xmltest::S;

TEST(FormImport, ObjectsPropertiesListsAndCollections) {
    clsXML doc(clsXML::kDocument, nullptr);
    // An element already in the document must survive: the form is added after it, not in its
    // place.
    doc.AddChild(clsXML::kElement, "before");
    ASSERT_EQ(doc.LoadFormFile(DataPath("form_main.dfm").c_str(), false), -1);
    // Each node reads kind:name[attributes]{text}(children). List items keep their quotes, even
    // the unclosed one, while Caption loses them; Blob stays empty because data blocks were not
    // asked for.
    EXPECT_EQ(Dump(doc),
              "0:(1:before "
              "1:TMainForm[Name=MainForm]("
              "3:Caption{Games & Players} "
              "3:Hint{fsBold} "
              "1:TPanel[Name=Panel1,Inherited=true] "
              "1:TDBGrid[Name=Grid](1:Columns("
              "1:Columns.item(3:FieldName{White} 3:Title.Caption{White player}) "
              "1:Columns.item(3:FieldName{Black}))) "
              "1:TListBox[Name=List](1:Items.Strings(1:item{'one'} 1:item{'two} 1:item{'three'}) "
              "1:Empty 1:Blob) "
              "1:TLabel))");
}

TEST(FormImport, DataBlocksOnRequest) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.LoadFormFile(DataPath("form_main.dfm").c_str(), true), -1);
    // The path can leave out TMainForm because a segment matches at any depth.
    clsXML* blob = doc.FindPath("TListBox/Blob", "", "");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(Dump(*blob), "1:Blob(6:{0A0B0C} 6:{0D0E0F})");
}

TEST(FormImport, QuotedValuesWriteEscapedOnce) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.LoadFormFile(DataPath("form_main.dfm").c_str(), false), -1);
    const std::string text = S(doc.FindPath("TMainForm/Caption", "", "")->ToString());
    // The tree holds a plain "&" and only the writer escapes it. Had the import escaped it as
    // well, this would read "&amp;amp;".
    EXPECT_EQ(text, "<Caption>Games &amp; Players</Caption>\r\n");
}

TEST(FormImport, MissingFile) {
    clsXML doc(clsXML::kDocument, nullptr);
    testing::internal::CaptureStdout();
    // A failed load must return something other than -1, print one line and leave the document
    // without children.
    EXPECT_NE(doc.LoadFormFile("/nonexistent/form.dfm", false), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# file not found: /nonexistent/form.dfm\n");
    EXPECT_EQ(doc.ChildCount(), 0);
}
