// Text functions: selecting and joining parameters, cutting, trimming,
// padding, case, quoting, number-to-text forms, the digest and file reading.
#include <cstring>
#include <string>
#include <vector>

#include "orvalle/parser/text_helpers.h"
#include "torvbase/platform/filesystem.h"

namespace orvalle::detail {

namespace {

// out := the texts of parameters from..to joined (with sep between them when
// given); false with the error's position when a parameter is an error value.
bool JoinParameters(FunctionCall& call, int from, int to, const clsString* sep, clsString& out, int& errorAt) {
    out.Clear(false, false);
    // Each parameter's text may be placed in Scratch(1), so callers must keep `out` and `sep` in
    // other slots; FS uses 0 and 2.
    clsString& scratch = call.Scratch(1);
    for (int k = from; k <= to; ++k) {
        const clsParserValue& v = call.P(k);
        if (v.IsError()) {
            errorAt = v.GetPosition();
            return false;
        }
        // Empty parameters still get their separator: "a", "" and "b" joined with "," give "a,,b".
        if (sep != nullptr && k > from) AppendGrow(out, *sep);
        AppendGrow(out, v.TextRef(scratch));
        // Tested after each append, so an endless-looking join stops at the first parameter that
        // passes the limit. The error then carries the position of the call itself, since no
        // single parameter is to blame.
        if (out.Length() > MaxBuiltText) {
            errorAt = call.Entry.Position;
            return false;
        }
    }
    return true;
}

// Ends the call with an error value that keeps the position of the parameter it came from, rather
// than the position of this call.
int ErrorAt(FunctionCall& call, int position) {
    call.Result().SetError(position);
    return call.Done();
}

// Picks one of the parameters after the first, counted from 1: with 2, "a", "b" the index k is 2
// and P(3), "b", is returned. An index below 1 or past the last choice gives an empty text, not an
// error.
int FP(FunctionCall& call) {
    const int k = call.N > 0 ? call.P(1).AsInt() : 0;
    if (k > 0 && k < call.N) {
        const clsParserValue& v = call.P(k + 1);
        // Only the chosen parameter is tested; error values among the other choices do not affect
        // the result.
        if (v.IsError()) return ErrorAt(call, v.GetPosition());
        clsString& out = call.Scratch(0);
        out = v.TextRef(call.Scratch(1));
        return call.DoneText(out);
    }
    return call.DoneText("", 0);
}

// Wraps the text in single quotes and doubles each quote inside it, so it's becomes 'it''s'. The
// table row accepts any number of parameters, so the count is checked here.
int FQ(FunctionCall& call) {
    if (call.N != 1) return call.Fail(ErrFEParameters);
    const clsString& s = call.Text(1, 1);
    clsString& out = call.Scratch(0);
    out.Clear(false, false);
    AppendGrow(out, "'", 1);
    const char* p = s.GetText();
    for (int i = 0; i < s.Length(); ++i) {
        AppendGrow(out, p + i, 1);
        if (p[i] == '\'') AppendGrow(out, "'", 1);
        // Checked for each character because doubling can make the result nearly twice as long as
        // the input.
        if (out.Length() > MaxBuiltText) return call.DoneError();
    }
    AppendGrow(out, "'", 1);
    return call.DoneText(out);
}

// Shared body of the FS and FSS rows. With a separator, parameter 1 is the separator and joining
// starts at parameter 2.
int FS(FunctionCall& call, bool withSeparator) {
    clsString& out = call.Scratch(0);
    int errorAt = 0;
    if (withSeparator) {
        // JoinParameters starts at parameter 2 here, so an error value in the separator has to be
        // caught separately.
        if (call.P(1).IsError()) return ErrorAt(call, call.P(1).GetPosition());
        clsString& sep = call.Scratch(2);
        // Copied into its own slot because JoinParameters reuses Scratch(1) for every parameter it
        // reads.
        sep = call.Text(1, 1);
        if (!JoinParameters(call, 2, call.N, &sep, out, errorAt)) return ErrorAt(call, errorAt);
    } else if (!JoinParameters(call, 1, call.N, nullptr, out, errorAt)) {
        return ErrorAt(call, errorAt);
    }
    return call.DoneText(out);
}

int FSUBST(FunctionCall& call) {
    // Slots 0 to 2 serve the three inputs, so the result needs a fourth to avoid overwriting a
    // text still being read.
    clsString& out = call.Scratch(3);
    if (!ReplaceAll(call.Text(1, 0), call.Text(2, 1), call.Text(3, 2), out, call.State.SearchTable)) return call.DoneError();
    return call.DoneText(out);
}

// Cuts from a start counted from 1: "abcdef" with 3 and 2 gives start = 2, take = 2 and so "cd". A
// missing or negative count takes everything to the end, and a start outside the text gives an
// empty text.
int FMID(FunctionCall& call) {
    const clsString& s = call.Text(1, 0);
    // Widened before subtracting, since the smallest int minus 1 would overflow.
    const long long start = static_cast<long long>(call.P(2).AsInt()) - 1;
    const long long count = call.N == 3 ? call.P(3).AsInt() : -1;
    const long long len = s.Length();
    if (start < 0 || start >= len) return call.DoneText("", 0);
    const long long rest = len - start;
    const long long take = (count < 0 || count > rest) ? rest : count;
    clsString& out = call.Scratch(1);
    out.Assign(static_cast<int>(take), s.GetText() + start, 0);
    return call.DoneText(out);
}

// Collapses runs of the second text into a single one by replacing doubled copies until nothing
// changes. With "-", "a----b" becomes "a--b", then "a-b". An empty second text leaves the input as
// it is, as there is nothing to double.
int FONLYONE(FunctionCall& call) {
    clsString& text = call.Scratch(0);
    text = call.Text(1, 1);
    const clsString& r = call.Text(2, 2);
    if (!r.IsEmpty()) {
        clsString& twice = call.Scratch(3);
        twice = r;
        twice += r;
        clsString& next = call.Scratch(1);
        for (;;) {
            const int before = text.Length();
            ReplaceAll(text, twice, r, next, call.State.SearchTable);
            text = next;
            // Each replacement shortens the text by the length of r, so an equal length means no
            // doubled copy was found and the loop can end.
            if (text.Length() == before) break;
        }
    }
    return call.DoneText(text);
}

// Serves three table rows; the function id selects the flags passed to TrimChar. Parameter 2 must
// be exactly one character and not NUL, otherwise the call fails with ErrParameter2.
int FTRIM(FunctionCall& call) {
    const clsString& c = call.Text(2, 1);
    if (c.Length() != 1 || c.GetText()[0] == '\0') return call.Fail(ErrParameter2);
    clsString& out = call.Scratch(0);
    // Uses slot 2 because `c` may still refer to slot 1 and is read on the next line.
    out = call.Text(1, 2);
    const char ch = c.GetText()[0];
    switch (call.Id()) {
        case clsParser::FnFTRIM:
            out.TrimChar(ch, true, false);
            break;
        case clsParser::FnFTRIML:
            out.TrimChar(ch, false, false);
            break;
        default:
            out.TrimChar(ch, false, true);
            break;
    }
    return call.DoneText(out);
}

// Changes case in place, so the length stays the same. Mode 2 touches only the first character and
// leaves the rest alone, while mode 3 also lowers the rest of each word. An unknown mode returns
// the text unchanged.
int FCASE(FunctionCall& call) {
    clsString& out = call.Scratch(0);
    out = call.Text(1, 1);
    char* p = out.GetText();
    const int len = out.Length();
    switch (call.P(2).AsInt()) {
        case 0:
            for (int i = 0; i < len; ++i) p[i] = torvbase::ascii::ToUpper(p[i]);
            break;
        case 1:
            for (int i = 0; i < len; ++i) p[i] = torvbase::ascii::ToLower(p[i]);
            break;
        case 2:
            if (len > 0) p[0] = torvbase::ascii::ToUpper(p[0]);
            break;
        case 3: {
            bool wordStart = true;
            for (int i = 0; i < len; ++i) {
                const bool inWord = torvbase::ascii::IsAlnum(p[i]);
                p[i] = (inWord && wordStart) ? torvbase::ascii::ToUpper(p[i]) : torvbase::ascii::ToLower(p[i]);
                // Any character that is not alphanumeric starts a new word, the apostrophe
                // included: "it's 2ND" becomes "It'S 2nd". A digit counts as the word's first
                // character, so the letters after it are lowered.
                wordStart = !inWord;
            }
            break;
        }
        default:
            break;
    }
    return call.DoneText(out);
}

int FTEXT(FunctionCall& call) {
    const clsString path = call.Parser.GetOwner()->FilePath(call.Text(1, 0));
    std::vector<std::uint8_t> bytes;
    using torvbase::platform::FileRead;
    // An empty path is treated as a file that could not be opened, without a read being tried.
    const FileRead read =
        path.IsEmpty() ? FileRead::NotOpened : torvbase::platform::ReadFileNow(path.GetText(), bytes, MaxBuiltText);
    if (read == FileRead::NotOpened || read == FileRead::Unreadable) return call.Fail(ErrFileNotFound);
    if (read == FileRead::TooLarge) {
        // A device or pipe without end, or a file too large to hold: refused.
        call.Parser.SetErrorDetail(ErrParameter1, "refused: a device or pipe giving more than " +
                                                      clsString(MaxBuiltText) + " bytes, or a file too large to hold");
        return call.Fail(ErrParameter1);
    }
    // Handled before memchr, because an empty vector may have a null data pointer.
    if (bytes.empty()) return call.DoneText("", 0);
    // The text ends at the first NUL byte, if there is one; whatever follows it in the file is
    // dropped.
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    const size_t len = nul ? static_cast<size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data()) : bytes.size();
    if (len > static_cast<size_t>(INT32_MAX - 3)) return call.Fail(ErrGeneric);
    return call.DoneText(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(len));
}

// Only the low eight bits count: 321 gives the same character as 65, "A". A zero byte, as from
// 256, gives an empty text.
int FCHAR(FunctionCall& call) {
    const char c = static_cast<char>(call.P(1).AsInt() & 0xFF);
    if (c == '\0') return call.DoneText("", 0);
    return call.DoneText(&c, 1);
}

int FMD5(FunctionCall& call) {
    return call.DoneText(call.Text(1, 0).MD5());
}

int FNumberBase(FunctionCall& call) {
    const uint64_t v = call.P(1).AsUInt64();
    // The longest form needs 72 characters: 64 binary digits plus 8 line breaks.
    char text[80];
    int len = 0;
    if (call.Id() == clsParser::FnFHEX) {
        static constexpr char hex[] = "0123456789ABCDEF";
        // Fixed width of 16 digits, highest first, so 255 gives 00000000000000FF.
        for (int i = 15; i >= 0; --i) text[len++] = hex[(v >> (4 * i)) & 0xF];
    } else if (call.Id() == clsParser::FnFBIN) {
        // Skips leading zeros but stops at bit 0, so 5 gives "101" and 0 still gives "0".
        int top = 63;
        while (top > 0 && ((v >> top) & 1) == 0) --top;
        for (int i = top; i >= 0; --i) text[len++] = static_cast<char>('0' + ((v >> i) & 1));
    } else {
        // All 64 bits in eight rows of eight, each row ended by a line break, the last one too.
        for (int i = 63; i >= 0; --i) {
            text[len++] = static_cast<char>('0' + ((v >> i) & 1));
            if (i % 8 == 0) text[len++] = '\n';
        }
    }
    return call.DoneText(text, len);
}

// Whole blocks swap from both ends inward; a middle shorter than two blocks stays.
int FREVERSE(FunctionCall& call) {
    clsString& out = call.Scratch(0);
    out = call.Text(1, 1);
    // The order inside a block is kept: "abcdefg" with unit 2 swaps "ab" and "fg" to give
    // "fgcdeab", and the middle "cde" stays. A unit below 1 changes nothing.
    const int unit = call.P(2).AsInt();
    if (unit >= 1) {
        char* p = out.GetText();
        long long a = 0;
        long long b = static_cast<long long>(out.Length()) - unit;
        // Holds only while the two blocks do not overlap. A unit longer than the text makes b
        // negative, so the loop never runs; the wide type keeps a + unit from overflowing.
        while (a + unit <= b) {
            for (int j = 0; j < unit; ++j) std::swap(p[a + j], p[b + j]);
            a += unit;
            b -= unit;
        }
    }
    return call.DoneText(out);
}

// Returns a position counted from 0, unlike the start of FMID, or -1 when nothing is found or the
// start lies outside the text.
int FINSTR(FunctionCall& call) {
    const clsString& find = call.Text(1, 0);
    const clsString& s = call.Text(2, 1);
    const int from = call.N == 3 ? call.P(3).AsInt() : 0;
    int at = -1;
    if (from >= 0 && from <= s.Length()) {
        const int r = CaseFind(Chars(s) + from, s.Length() - from, Chars(find), find.Length(), call.State.SearchTable);
        // CaseFind counts from the shifted start, so the offset is added back: "lo" in "hello lo"
        // from 4 is found at 2 and reported as 6.
        if (r >= 0) at = r + from;
    }
    return call.DoneDouble(at);
}

// Returns the first parameter whose text is not empty, or an empty text when there is none.
int FNE(FunctionCall& call) {
    for (int k = 1; k <= call.N; ++k) {
        const clsString& t = call.Text(k, 1);
        if (!t.IsEmpty()) {
            clsString& out = call.Scratch(0);
            out = t;
            return call.DoneText(out);
        }
    }
    return call.DoneText("", 0);
}

// Compares the key with the first of each following pair, ignoring case, and returns the second:
// "b", "a", "1", "B", "2" gives "2". The first match wins, and no match gives an empty text.
int FSELECT(FunctionCall& call) {
    clsString& key = call.Scratch(2);
    // Copied to slot 2 so that it survives the loop, where every candidate is read through slot 1.
    key = call.Text(1, 1);
    // The bound k + 1 leaves out a last parameter that has no partner; it does not act as a
    // default.
    for (int k = 2; k + 1 <= call.N; k += 2) {
        if (torvbase::text::EqualsNoCase(torvbase::text::View(key), torvbase::text::View(call.Text(k, 1)))) {
            clsString& out = call.Scratch(0);
            out = call.Text(k + 1, 1);
            return call.DoneText(out);
        }
    }
    return call.DoneText("", 0);
}

// Gives "1" when the first parameter equals at least one of the others, ignoring case, else "0".
int FEQ(FunctionCall& call) {
    clsString& key = call.Scratch(2);
    key = call.Text(1, 1);
    for (int k = 2; k <= call.N; ++k)
        if (torvbase::text::EqualsNoCase(torvbase::text::View(key), torvbase::text::View(call.Text(k, 1)))) return call.DoneText("1", 1);
    return call.DoneText("0", 1);
}

// Splits at the first occurrence of the character: "a=b=c" at "=" gives "a" for FTOKENL and "b=c"
// for FTOKENR. The character itself is in neither part.
int FTOKENLR(FunctionCall& call) {
    const clsString& s = call.Text(1, 0);
    const char c = call.Char(2);
    const char* p = s.GetText();
    const int len = s.Length();
    const void* hit = (c != '\0' && len > 0) ? std::memchr(p, c, static_cast<size_t>(len)) : nullptr;
    clsString& out = call.Scratch(1);
    // Without a hit the whole text counts as the left part and the right part is empty.
    if (hit == nullptr) {
        if (call.Id() == clsParser::FnFTOKENL)
            out = s;
        else
            out.Clear(false, false);
    } else {
        const int at = static_cast<int>(static_cast<const char*>(hit) - p);
        if (call.Id() == clsParser::FnFTOKENL)
            out.Assign(at, p, 0);
        else
            out.Assign(len - at - 1, p + at + 1, 0);
    }
    return call.DoneText(out);
}

// Appends in blocks rather than one character at a time: a count of 600 goes out as 256, 256 and
// 88. A count of zero or less appends nothing.
void AppendFill(clsString& out, char c, int count) {
    char block[256];
    std::memset(block, static_cast<unsigned char>(c), sizeof(block));
    for (; count > 0; count -= static_cast<int>(sizeof(block)))
        out.Append(block, count < static_cast<int>(sizeof(block)) ? count : static_cast<int>(sizeof(block)));
}

// The sign of the width chooses the side. "abc" filled with "0" gives "00abc" for 5 and "abc00"
// for -5; when too long it is cut to "bc" for 2 and "ab" for -2. Width 0 gives an empty text.
int FFILL(FunctionCall& call) {
    const int width = call.P(2).AsInt();
    // Widened before negating, since the smallest int has no positive counterpart in int.
    const long long target = width >= 1 ? width : -static_cast<long long>(width);
    if (target > MaxBuiltText) return call.DoneError();
    const char c = call.Char(3);
    const clsString& s = call.Text(1, 1);
    const int len = s.Length();
    const int keep = static_cast<int>(len < target ? len : target);
    // Built here rather than with clsString's padding, which leaves a text
    // without buffer (an empty one, say) unpadded.
    clsString& out = call.Scratch(0);
    out.Clear(false, false);
    out.Reserve(static_cast<int>(target));
    const int fill = static_cast<int>(target) - keep;
    if (width >= 1) {
        AppendFill(out, c, fill);
        // Keeps the end of the text, so cutting removes characters on the same side where filling
        // would add them.
        out.Append(Chars(s) + len - keep, keep);
    } else {
        out.Append(Chars(s), keep);
        AppendFill(out, c, fill);
    }
    return call.DoneText(out);
}

// Only the first parameter is used, as a number; with none the call ends without setting a result
// here.
int FN(FunctionCall& call) { return call.N > 0 ? call.DoneDouble(call.P(1).AsDouble()) : call.Done(); }
// The table needs handlers taking just the call, so these two bind the flag of FS.
int FSPlain(FunctionCall& call) { return FS(call, false); }
int FSSeparated(FunctionCall& call) { return FS(call, true); }
int FLEN(FunctionCall& call) { return call.DoneUInt64(static_cast<uint64_t>(call.P(1).Length())); }

using F = clsParser::Function;
constexpr FunctionGroup Text = FunctionGroup::Text;

// The two numbers are the fewest and most parameters accepted, which handlers rely on when they
// read P(1) or P(2) unchecked. Rows that share a handler are told apart by their id, so a new row
// for FTRIM, FNumberBase or FTOKENLR also needs a matching branch there.
constexpr FunctionEntry Rows[] = {
    {"FP", F::FnFP, Text, 0, AnyCount, FP},
    {"FN", F::FnFN, Text, 0, AnyCount, FN},
    {"FQ", F::FnFQ, Text, 0, AnyCount, FQ},
    {"FS", F::FnFS, Text, 1, AnyCount, FSPlain},
    {"FSS", F::FnFSS, Text, 2, AnyCount, FSSeparated},
    {"FSUBST", F::FnFSUBST, Text, 3, 3, FSUBST},
    {"FMID", F::FnFMID, Text, 2, 3, FMID},
    {"FONLYONE", F::FnFONLYONE, Text, 2, 2, FONLYONE},
    {"FTRIM", F::FnFTRIM, Text, 2, 2, FTRIM},
    {"FTRIML", F::FnFTRIML, Text, 2, 2, FTRIM},
    {"FTRIMR", F::FnFTRIMR, Text, 2, 2, FTRIM},
    {"FLEN", F::FnFLEN, Text, 1, 1, FLEN},
    {"FCASE", F::FnFCASE, Text, 2, 2, FCASE},
    {"FTEXT", F::FnFTEXT, Text, 1, 1, FTEXT},
    {"FCHAR", F::FnFCHAR, Text, 1, 1, FCHAR},
    {"FMD5", F::FnFMD5, Text, 1, 1, FMD5},
    {"FHEX", F::FnFHEX, Text, 1, 1, FNumberBase},
    {"FBIN", F::FnFBIN, Text, 1, 1, FNumberBase},
    {"F64", F::FnF64, Text, 1, 1, FNumberBase},
    {"FREVERSE", F::FnFREVERSE, Text, 2, 2, FREVERSE},
    {"FINSTR", F::FnFINSTR, Text, 2, 3, FINSTR},
    {"FNE", F::FnFNE, Text, 1, AnyCount, FNE},
    {"FSELECT", F::FnFSELECT, Text, 4, AnyCount, FSELECT},
    {"FEQ", F::FnFEQ, Text, 2, AnyCount, FEQ},
    {"FTOKENL", F::FnFTOKENL, Text, 2, 2, FTOKENLR},
    {"FTOKENR", F::FnFTOKENR, Text, 2, 2, FTOKENLR},
    {"FFILL", F::FnFFILL, Text, 3, 3, FFILL},
};

}  // namespace

// A view of Rows, not a copy; Rows has static storage, so the view stays valid for the whole run.
const std::span<const FunctionEntry> TextFunctions{Rows};

}  // namespace orvalle::detail
