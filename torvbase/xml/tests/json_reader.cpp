// The JSON reader: JSON text to XML tree, bad tokens, limits and files.
#include <gtest/gtest.h>

#include <string>

#include "torvbase/xml/clsjson.h"
#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::Dump;
using xmltest::S;

namespace {

// The way LoadJSON goes, from text: JSON values, XML text, XML tree.
std::string Convert(const std::string& json, int* bad = nullptr, std::string* xml = nullptr) {
    clsJSON root;
    clsString text;
    text.Assign(static_cast<int>(json.size()), json.data());
    // A bad token makes the reader print a message; it is captured and dropped here to keep the
    // test output readable.
    testing::internal::CaptureStdout();
    // The result is -1 when every token was good, otherwise the index of the bad token.
    const int r = root.ParseText(text);
    testing::internal::GetCapturedStdout();
    if (bad) *bad = r;
    clsString out, indent;
    // Written even after a bad token, so the dump shows what was read up to that point.
    root.WriteXML(out, indent);
    if (xml) *xml = S(out);
    clsXML doc(clsXML::kDocument, nullptr);
    // The XML must parse for bad JSON too, and for keys that contain markup.
    EXPECT_EQ(doc.Parse(out, ""), -1) << json;
    return Dump(doc);
}

// The tree of one top-level value: below the root's and the value's "_object_".
std::string Members(const std::string& inner) { return "0:(1:_object_(1:_object_(" + inner + ")))"; }

}  // namespace

// The trees are compared after the trip through XML text. A null becomes kind 2, while "" and {}
// both become a bare kind 1 and can no longer be told apart. Literals and numbers keep their
// spelling, so True stays "True" and 12abc passes as text.
TEST(JsonReader, ValueTable) {
    struct Case {
        const char* json;
        std::string tree;
    } cases[] = {
        {"{\"a\":1}", Members("3:a{1}")},
        {"[\"x\",\"y\"]", Members("3:_object_{x} 3:_object_{y}")},
        {"{\"n\":null,\"e\":{},\"s\":\"\"}", Members("2:n 1:e 1:s")},
        {"[NULL, True, false]", Members("2:_object_ 3:_object_{True} 3:_object_{false}")},
        {"[-1.5e3, 0, 12abc, 1E+2]", Members("3:_object_{-1.5e3} 3:_object_{0} 3:_object_{12abc} 3:_object_{1E+2}")},
        {"{\"k\":\"a<b&c>\\\"q\\\"\"}", Members("3:k{a<b&c>\"q\"}")},
        {"{\"o\":{\"p\":[1,{\"q\":true}]}}", Members("1:o(1:p(3:_object_{1} 1:_object_(3:q{true})))")},
        {"[\"a\\u0041\\\\\\/\\u00e9\\ud83d\\ude00\"]", Members("3:_object_{aA\\/\xC3\xA9\xF0\x9F\x98\x80}")},
        {"\xEF\xBB\xBF{\r\n\t\"a\" :\t[1 ,2]\r\n}", Members("1:a(3:_object_{1} 3:_object_{2})")},
        {"{\"s\":\"null\"}", Members("3:s{null}")},  // the string, not the literal
        {"2", "0:(1:_object_(3:_object_{2}))"},
        {"", "0:(1:_object_)"},
        // keys that are no element names are carried in an attribute
        {"{\"a b\":1}", Members("3:_key_[key=a b]{1}")},
        {"{\"\":0}", Members("3:_key_[key=]{0}")},
        {"{\"x\\\" vx:include=\\\"/etc/passwd\":1}", Members("3:_key_[key=x\" vx:include=\"/etc/passwd]{1}")},
        {"{\"</_object_><vx:x vx:include='a'>\":{\"a--b\":1}}",
         Members("1:_key_[key=</_object_><vx:x vx:include='a'>](3:_key_[key=a--b]{1})")},
        // tolerated structure: commas optional, any closer closes
        {"[1 2}", Members("3:_object_{1} 3:_object_{2}")},
    };
    for (const Case& c : cases) {
        // Starts at a value that fails the check below, so the test also notices if Convert never
        // sets it.
        int bad = 0;
        EXPECT_EQ(Convert(c.json, &bad), c.tree) << c.json;
        EXPECT_EQ(bad, -1) << c.json;
    }
}

// Values before the bad token stay and nothing after it is read: in {"a":,"b":1} the element for
// "a" is already there, but "b" never appears.
TEST(JsonReader, BadTokensStopReading) {
    // The root and the opened array or object, both empty.
    const std::string nothing = "0:(1:_object_(1:_object_))";
    struct Case {
        const char* json;
        std::string tree;  // what was read before the bad token
    } cases[] = {
        {"[1, 2, abc, 3]", Members("3:_object_{1} 3:_object_{2}")},
        {"[-]", nothing},
        {"{\"a\":}", Members("1:a")},
        {"{\"a\":,\"b\":1}", Members("1:a")},
        {"[\"open", nothing},
        {"{\"a\":\"open}", Members("1:a")},
        {"[:]", nothing},
        {"[\x0c 1]", nothing},
        {"[.5]", nothing},
    };
    for (const Case& c : cases) {
        // Starts as "good", the opposite of ValueTable, so that only a reported failure passes.
        int bad = -1;
        EXPECT_EQ(Convert(c.json, &bad), c.tree) << c.json;
        EXPECT_NE(bad, -1) << c.json;
    }
}

TEST(JsonReader, BadTokenMessage) {
    clsJSON root;
    testing::internal::CaptureStdout();
    // Tokens count from zero: "[" is 0, "1" is 1, "," is 2 and it's is 3.
    EXPECT_EQ(root.ParseText("[1,it's]"), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    // the tokens around it (from 32 before the next position), then the token quoted
    EXPECT_NE(out.find("[\n1\n,\nit's\n]\n"), std::string::npos) << out;
    // The message wraps the token in single quotes and doubles the one inside it.
    EXPECT_NE(out.find("# bad JSON token: 'it''s'"), std::string::npos) << out;
}

TEST(JsonReader, NestingDepthIsLimited) {
    // nested(2) is "[[]]", so n is the exact depth and the brackets balance; depth is then the
    // only reason to reject.
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    int bad = 0;
    // The limit is inclusive: kMaxDepth levels are read, one more is refused.
    Convert(nested(clsJSON::kMaxDepth), &bad);
    EXPECT_EQ(bad, -1);
    Convert(nested(clsJSON::kMaxDepth + 1), &bad);
    EXPECT_NE(bad, -1);
    clsJSON root;
    testing::internal::CaptureStdout();
    // Far beyond the limit and never closed: the reader has to come back with an error rather than
    // crash.
    EXPECT_NE(root.ParseText(std::string(100000, '[').c_str()), -1);
    testing::internal::GetCapturedStdout();
}

TEST(JsonReader, XmlTextLayout) {
    std::string xml;
    Convert("{\"a\":[1]}", nullptr, &xml);
    // Every line starts with its line break, so the text has none at the end. Each level adds two
    // TABs, giving 1, 3, 5 and 7, and a plain value shares the line with its tags.
    EXPECT_EQ(xml,
              "\r\n\t<_object_>"
              "\r\n\t\t\t<_object_>"
              "\r\n\t\t\t\t\t<a>"
              "\r\n\t\t\t\t\t\t\t<_object_>1</_object_>"
              "\r\n\t\t\t\t\t</a>"
              "\r\n\t\t\t</_object_>"
              "\r\n\t</_object_>");
}

TEST(JsonReader, TokenDumpOnlyWhenNamed) {
    EXPECT_EQ(clsJSON::TokenDumpFile.Length(), 0);
    const std::string path = xmltest::TempDir("json") + "/tokens.txt";
    // Old content shows that the dump replaces the file instead of adding to it.
    xmltest::WriteAll(path, "old");
    clsJSON::TokenDumpFile = path.c_str();
    clsJSON root;
    EXPECT_EQ(root.ParseText("{\"a\" : [1, \"x y\"]}"), -1);
    // The name is shared by all readers, so it is cleared again before other tests parse anything.
    clsJSON::TokenDumpFile = "";
    // One token per line, blanks between tokens dropped; a string keeps its quotes and inner
    // blank.
    EXPECT_EQ(xmltest::ReadAll(path), "{\r\n\"a\"\r\n:\r\n[\r\n1\r\n,\r\n\"x y\"\r\n]\r\n}\r\n");
}

TEST(JsonReader, LoadJSONFiles) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.LoadJSON(xmltest::DataPath("json_engines.json").c_str()), -1);
    clsXMLCollection list;
    ASSERT_EQ(doc.FindAll("name", list), 2);  // an array is one element holding its values
    EXPECT_EQ(S(list.GetAt(1)->Text), "Stockfish");
    // A path follows the first match, so it gives the first engine; the second one is reached
    // through the list above.
    EXPECT_EQ(S(doc.GetText("engine/name", "")), "Velmora");
    EXPECT_EQ(doc.FindPath("settings/book", "", "")->Kind, clsXML::kEmptyElement);
    EXPECT_EQ(S(doc.GetText("settings/hash", "")), "64");

    testing::internal::CaptureStdout();
    EXPECT_NE(doc.LoadJSON("/nonexistent/x.json"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# file not found: /nonexistent/x.json\n");

    testing::internal::CaptureStdout();
    EXPECT_NE(doc.LoadJSON(xmltest::DataPath("json_bad.json").c_str()), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(S(doc.GetText("first", "")), "1");  // read before the bad token
}
