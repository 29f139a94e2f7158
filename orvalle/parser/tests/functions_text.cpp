// Text and list functions.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

using TextFunctions = ParserTest;

// Checks the functions that select, cut, pad, search and convert texts, those that work on
// separated lists, and FTEXT, which reads files. The tables go through the fixture's Check, with
// the result expected for code 0 and the error text for any other code. Rows of one test share a
// parser, so a function that leaves something behind can disturb the next row; some tests are
// built to catch just that. The file tests make their own folder under the temporary directory and
// remove it at the end.
TEST_F(TextFunctions, SelectingAndJoining) {
    // FP counts from 1 and gives an empty text for an index outside its values. FSELECT and FEQ
    // compare without regard to case. A FSELECT key with no value after it gives an empty text,
    // but fewer than four arguments are an error. FQ doubles the quotes inside the text it
    // encloses.
    Check({
        {"FP(2, 'a', 'b', 'c')", 0, "b"},
        {"FP(0, 'a', 'b', 'c')", 0, ""},
        {"FP(4, 'a', 'b', 'c')", 0, ""},
        {"FP(1, 2.5)", 0, "2.5"},
        {"FP(1, 5/0)", ErrFunction, "Error in Function: FP(1, 5/0)"},
        {"FN('12abc', 1)", 0, "12"},
        {"FQ('it''s')", 0, "'it''s'"},
        {"FQ('a', 'b')", ErrFEParameters, "Bad parameters for FE: FQ('a', 'b')"},
        {"FS('a', 1, 0x2)", 0, "a12"},
        {"FS('a', 5/0)", ErrFunction, "Error in Function: FS('a', 5/0)"},
        {"FSS('-', 'a', 'b', 'c')", 0, "a-b-c"},
        {"FSS('-')", ErrParameters, "Too many or missing parameters: FSS('-')"},
        {"FNE('', '', 'x', 'y')", 0, "x"},
        {"FNE('', '')", 0, ""},
        {"FSELECT('b', 'a', 1, 'B', 2)", 0, "2"},
        {"FSELECT('z', 'a', 1, 'b', 2)", 0, ""},
        {"FSELECT('b', 'a', 1, 'b')", 0, ""},
        {"FSELECT('b', 'a', 1)", ErrParameters, "Too many or missing parameters: FSELECT('b', 'a', 1)"},
        {"FEQ('x', 'a', 'X')", 0, "1"},
        {"FEQ('x', 'a', 'b')", 0, "0"},
    });
}

TEST_F(TextFunctions, CuttingTrimmingAndPadding) {
    // FMID counts from 1. A positive FFILL width pads or cuts on the left, so 123456 to width 3 is
    // 456; a negative one does so on the right. FTOKENL and FTOKENR split at the first separator.
    // FREVERSE swaps groups from both ends inward: in abcdefg with size 2, ab and fg change places
    // and the middle cde stays.
    Check({
        {"FMID('abcdef', 2, 3)", 0, "bcd"},
        {"FMID('abcdef', 3)", 0, "cdef"},
        {"FMID('abcdef', 0, 2)", 0, ""},
        {"FMID('abcdef', 7)", 0, ""},
        {"FMID('abcdef', 5, 10)", 0, "ef"},
        {"FMID('abc')", ErrParameters, "Too many or missing parameters: FMID('abc')"},
        {"FSUBST('aXbxc', 'x', '--')", 0, "a--b--c"},
        {"FSUBST('abc', '', 'z')", 0, "abc"},
        {"FONLYONE('a--b---c', '-')", 0, "a-b-c"},
        {"FONLYONE('a--b', '')", 0, "a--b"},
        {"FTRIM('xxaxx', 'x')", 0, "a"},
        {"FTRIML('xxaxx', 'x')", 0, "axx"},
        {"FTRIMR('xxaxx', 'x')", 0, "xxa"},
        {"FTRIM('xxaxx', 'xy')", ErrParameter2, "Bad parameter 2 for Function: FTRIM('xxaxx', 'xy')"},
        {"FTRIM('xxaxx', '')", ErrParameter2, "Bad parameter 2 for Function: FTRIM('xxaxx', '')"},
        {"FFILL(42, 5, 0)", 0, "00042"},
        {"FFILL(123456, 3, 0)", 0, "456"},
        {"FFILL('ab', -4, '.')", 0, "ab.."},
        {"FFILL('abcdef', -2, '.')", 0, "ab"},
        {"FFILL('ab', 2000000000, '.')", ErrFunction, "Error in Function: FFILL('ab', 2000000000, '.')"},
        {"FTOKENL('key=value', '=')", 0, "key"},
        {"FTOKENL('key', '=')", 0, "key"},
        {"FTOKENR('key=value=2', '=')", 0, "value=2"},
        {"FTOKENR('key', '=')", 0, ""},
        {"FREVERSE('abcdef', 2)", 0, "efcdab"},
        {"FREVERSE('abcdef', 0)", 0, "abcdef"},
        {"FREVERSE('abcdefg', 2)", 0, "fgcdeab"},
        {"FREVERSE('abc', 1)", 0, "cba"},
    });
}

// An empty text pads like any other, first thing in a parser and after
// formulas that leave the function's work texts in use.
TEST_F(TextFunctions, FillPadsAnEmptyTextWhateverRanBefore) {
    Set("NULL", "");
    const FormulaCase fills[] = {
        {"FFILL('', 3, 'x')", 0, "xxx"},
        {"FFILL(NULL, 2, '0')", 0, "00"},
        {"FFILL(FMID('abc', 9), 2, 'y')", 0, "yy"},
        {"FFILL('', -2, 'z')", 0, "zz"},
        {"FFILL('', 0, 'z')", 0, ""},
    };
    for (const FormulaCase& c : fills) {
        // A fresh parser for each fill makes the first Check the first formula it computes.
        parser = std::make_unique<clsParser>(&owner);
        Set("NULL", "");
        Check({c});
        // FS('abcd') puts a four-letter text through the same function first; if any of it stayed
        // behind, the repeated fill would come out with the wrong length or letters.
        Check({{"FS('abc')", 0, "abc"}, {"FFILL(FS('abcd'), 6, '.')", 0, "..abcd"}, c});
    }
}

TEST_F(TextFunctions, CaseLengthAndSearch) {
    // FINSTR takes the sought text first and counts from 0; the search for BC from position 2 of
    // abcabc finds it at 4. A start outside the text gives -1, as does no match. FCASE mode 2
    // raises only the first letter and leaves the rest, mode 3 also lowers the rest of each word,
    // and an unknown mode changes nothing. FLEN measures the text form, so 2.5 has length 3.
    Check({
        {"FCASE('hello WORLD', 0)", 0, "HELLO WORLD"},
        {"FCASE('hello WORLD', 1)", 0, "hello world"},
        {"FCASE('hello WORLD', 2)", 0, "Hello WORLD"},
        {"FCASE('hello wORLD 2nd', 3)", 0, "Hello World 2nd"},
        {"FCASE('ab', 9)", 0, "ab"},
        {"FLEN('abc')", 0, "3"},
        {"FLEN(2.5)", 0, "3"},
        {"FLEN(5/0)", 0, "0"},
        {"FINSTR('bc', 'abcabc')", 0, "1"},
        {"FINSTR('BC', 'abcabc', 2)", 0, "4"},
        {"FINSTR('bc', 'abcabc', -1)", 0, "-1"},
        {"FINSTR('x', 'abc')", 0, "-1"},
        {"FINSTR('bc', 'abcabc', 99)", 0, "-1"},
    });
}

TEST_F(TextFunctions, NumberFormsAndDigest) {
    // FHEX gives 16 digits, with negative numbers in two's complement, and F64 all 64 bits in
    // eight lines of eight. FCHAR uses the low byte: 321 - 256 = 65, which is A. Code 0 gives an
    // empty text.
    Check({
        {"FHEX(255)", 0, "00000000000000FF"},
        {"FHEX(-1)", 0, "FFFFFFFFFFFFFFFF"},
        {"FBIN(5)", 0, "101"},
        {"FBIN(0)", 0, "0"},
        {"F64(1)", 0, "00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000001\n"},
        {"FCHAR(65)", 0, "A"},
        {"FCHAR(321)", 0, "A"},
        {"FCHAR(0)", 0, ""},
        {"FMD5('')", 0, "D41D8CD98F00B204E9800998ECF8427E"},
        {"FMD5('abc')", 0, "900150983CD24FB0D6963F7D28E17F72"},
    });
}

// With two separators FSUM and FMUL work by position across the lists: 1+10 and 2+20 give 11;22;
// and the 3, having no partner, leaves an empty place. In the FMUL row 1*2*5 is 10, the gap in the
// second list empties the middle, and 3*2*5 is 30.
TEST_F(TextFunctions, Lists) {
    // FSORT ignores quotes and splits 'c,b' at its comma, whereas FTOKEN keeps 'x,y' as one item.
    // FNOREP blanks a repeated item but keeps its separator; with a factor sign it adds the
    // factors, so 2*x and 4*x become 6*x. FTOKEN counts from 0, and its fourth argument names the
    // item to use when the wanted one is empty; it may not exceed the index.
    Check({
        {"FSORT('b,A,c', ',')", 0, "A,b,c"},
        {"FSORT('b,ab,a', ',')", 0, "a,ab,b"},
        {"FSORT('''c,b'',a', ',')", 0, "'c,a,b'"},
        {"FSUM(',', '1,2,3')", 0, "6"},
        {"FSUM(',', '1,,3')", 0, "0"},
        {"FSUM(',', '1.5,2  ')", 0, "3.5"},
        {"FMUL(';', '2;3;4')", 0, "24"},
        {"FSUM(',', ';', '1,2,3', '10,20')", 0, "11;22;"},
        {"FMUL(',', '|', '1,2,3', '2,,2', '5,5,5')", 0, "10||30"},
        {"FSUM(',')", 0, ""},
        {"FSUM(',', '  ')", ErrEmptyList, "Empty list/item: FSUM(',', '  ')"},
        {"FNOREP('a,b,A,c', ',')", 0, "a,b,,c"},
        {"FNOREP('2*x,3*y,4*x', ',', '*')", 0, "6*x,3*y,"},
        {"FNOREP('', ',')", 0, ""},
        {"FNOREP('a,b', ',,')", ErrParameter2, "Bad parameter 2 for Function: FNOREP('a,b', ',,')"},
        {"FNOREP('a,b', ',', '')", ErrParameter3, "Bad parameter 3 for Function: FNOREP('a,b', ',', '')"},
        {"FMIX('a,b', ',', '1,2,3', ',', '=', ';')", 0, "a=1;b=2;=3"},
        {"FMIX('', ',', '', ',', '=', ';')", 0, ""},
        {"FMIX('a', '', 'b', ',', '=', ';')", ErrParameters, "Too many or missing parameters: FMIX('a', '', 'b', ',', '=', ';')"},
        {"FTOKEN('a,b,c', ',', 1)", 0, "b"},
        {"FTOKENLW('a,b,c', ',', 1)", 0, "a,b"},
        {"FTOKENRW('a,b,c', ',', 1)", 0, "c"},
        {"FTOKENRW('a,b,c', ',', 2)", 0, ""},
        {"FTOKEN('a,b,c', ',', 5)", 0, ""},
        {"FTOKEN('a,,c', ',', 1, 0)", 0, "a"},
        {"FTOKEN('''x,y'',z', ',', 0)", 0, "'x,y'"},
        {"FTOKEN('a,b,c', ',', 1, 2)", ErrTokenIndex, "DefaultIndex>Index in FTOKEN: FTOKEN('a,b,c', ',', 1, 2)"},
        {"FTOKEN('a,b')", ErrParameters, "Too many or missing parameters: FTOKEN('a,b')"},
    });
}

TEST_F(TextFunctions, AnyComputesTheFormulaPerItem) {
    // Each item replaces the marker #ANY#, in any letter case, and the text is then computed as a
    // formula. The bars stand for quotes, so |x|&|#any#| gives xa and then xb. One item that fails
    // makes the whole call fail, and the error quotes the FANY call rather than the inner formula.
    Check({
        {"FANY('1,2', ',', '#ANY#*2', ';')", 0, "2;4"},
        {"FANY('a,b', ',', '|x|&|#any#|', '')", 0, "xaxb"},
        {"FANY('', ',', '#ANY#', ';')", 0, ""},
        {"FANY('1,2', ',,', '#ANY#', ';')", ErrParameters, "Too many or missing parameters: FANY('1,2', ',,', '#ANY#', ';')"},
        {"FANY('1,x', ',', '#ANY#+1', ';')", ErrUnknownVariable, "Unknown variable: FANY('1,x', ',', '#ANY#+1', ';')"},
    });
    // The last row failed inside a nested formula; the expression states pushed for it must be
    // gone all the same.
    EXPECT_EQ(parser->GetStateIndex(), 0);
}

TEST_F(TextFunctions, FileTextReadsARegularFileUpToItsFirstNul) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parser_ftext_test";
    std::filesystem::create_directories(folder);
    {
        std::ofstream f(folder / "note.txt", std::ios::binary);
        f << "first line";
        f.put('\0');
        f << "hidden";
    }
    // While the owner has a folder, only the file name of the argument counts, so a path to
    // another directory still reads note.txt from here.
    owner.Folder = folder.string();
    Check({
        {"FTEXT('note.txt')", 0, "first line"},
        {"FTEXT('/somewhere/else/note.txt')", 0, "first line"},
        {"FTEXT('missing.txt')", ErrFileNotFound, "File not found: FTEXT('missing.txt')"},
        {"FTEXT('..')", ErrFileNotFound, "File not found: FTEXT('..')"},
    });
    // Without an owner folder the full path is used as given. A directory is reported as not
    // found.
    owner.Folder.clear();
    const std::string path = (folder / "note.txt").string();
    EXPECT_EQ(Run("FTEXT('" + path + "')").result, "first line");
    EXPECT_EQ(Run("FTEXT('" + folder.string() + "')").code, ErrFileNotFound);
    std::filesystem::remove_all(folder);
}

// Files that open are read, whatever they are; only reading what has no end
// is refused, in words of its own.
TEST_F(TextFunctions, FileTextOfFilesThatAreNotRegular) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parser_ftext_special";
    // A pipe left over from a run that was cut short would make mkfifo fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "empty.txt").close();
    const std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The formulas built from paths are temporary strings; they live until the Check call ends, so
    // their c_str() pointers stay valid while it runs. The FTRIM row comes after the refused
    // device on purpose of order: its message must not carry the extra words of the error before
    // it.
    Check({
        {"FTEXT('/dev/null')", 0, ""},
        {("FTEXT('" + (folder / "empty.txt").string() + "')").c_str(), 0, ""},
        {("FTEXT('" + fifo + "')").c_str(), 0, ""},  // no writer: nothing to read, no wait
        {"FTEXT('/dev/zero')", ErrParameter1,
         "Bad parameter 1 for Function: FTEXT('/dev/zero') (refused: a device or pipe giving more than 1048576 bytes, "
         "or a file too large to hold)"},
        {"FTRIM('a', '')", ErrParameter2, "Bad parameter 2 for Function: FTRIM('a', '')"},
    });
    std::filesystem::remove_all(folder);
}
