// Separated-list functions: sorting, sums and products of items, removing
// repeats, mapping a formula over the items, pairing two lists and tokens.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvalle/parser/text_helpers.h"
#include "torvbase/text.h"

namespace orvalle::detail {

namespace {

// A slice of a list's text, kept as offset and length. It copies nothing, so the text it points
// into must not change while slices of it are in use.
struct Piece {
    int Start;
    int Length;
};

// Sorts slices of the list in place of copied items; text is copied only when the output is built.
// The list stays in Scratch(2) and the output grows in Scratch(0), so t remains valid to the end.
int FSORT(FunctionCall& call) {
    clsString& list = call.Scratch(2);
    list = call.Text(1, 0);
    const char sep = call.Char(2);
    std::vector<Piece> items;
    ListReader reader(list, sep, false);
    while (!reader.AtEnd()) {
        int len = 0;
        const int start = reader.Next(len);
        items.push_back({start, len});
    }
    const char* t = reader.Text;
    // Compares the common length without regard to case, and on a tie puts the shorter item first:
    // "ab" comes before "ABC". Items that differ only in case count as equal, and the stable sort
    // leaves them in their input order.
    std::stable_sort(items.begin(), items.end(), [t](const Piece& a, const Piece& b) {
        const int n = a.Length < b.Length ? a.Length : b.Length;
        const int r = n > 0 ? torvbase::ascii::CaseCompareN(t + a.Start, t + b.Start, n) : 0;
        return r != 0 ? r < 0 : a.Length < b.Length;
    });
    clsString& out = call.Scratch(0);
    out.Clear(false, false);
    for (size_t i = 0; i < items.size(); ++i) {
        // A zero separator is not written, so the items then run together.
        if (i > 0 && sep != '\0') AppendGrow(out, &sep, 1);
        AppendGrow(out, t + items[i].Start, items[i].Length);
    }
    return call.DoneText(out);
}

// FSUM adds, FMUL multiplies.
int FSUMMUL(FunctionCall& call) {
    // Parameter 1 alone is just the separator: with no list the result is empty text, not an
    // error.
    if (call.N == 1) return call.DoneText("", 0);
    const bool product = call.Id() == clsParser::FnFMUL;
    const char sep = call.Char(1);
    clsString& scratch = call.Scratch(3);
    char buffer[NumberTextSize];
    auto combine = [product](double a, double b) { return product ? a * b : a + b; };

    // With two parameters the single list is folded into one number. With three or more, parameter
    // 2 is the output separator and the lists start at parameter 3.
    if (call.N == 2) {
        clsString& list = call.Scratch(0);
        list = call.Text(2, 1);
        list.SetLength(TrimmedRightLength(list.GetText(), list.Length()));
        if (list.IsEmpty()) return call.Fail(ErrEmptyList);
        // The start value must be neutral for the operation: 1 for a product, 0 for a sum.
        double acc = product ? 1.0 : 0.0;
        ListReader reader(list, sep);
        while (!reader.AtEnd()) {
            int len = 0;
            const int start = reader.Next(len);
            len = TrimmedRightLength(list.GetText() + start, len);
            // An empty item ends the loop with 0, in a sum as in a product: with ";" as separator,
            // 2;;3 gives 0 under both.
            if (len == 0) {
                acc = 0.0;
                break;
            }
            acc = combine(acc, ReadNumberN(list.GetText() + start, len, scratch));
        }
        const int n = FormatNumber(acc, buffer);
        return call.DoneText(buffer, n);
    }

    // These vectors belong to the shared state and are reused between calls, so they must be
    // cleared before use. They run in parallel: present[i] tells whether values[i] still counts.
    std::vector<double>& values = call.State.Numbers;
    std::vector<char>& present = call.State.Flags;
    values.clear();
    present.clear();
    clsString& list = call.Scratch(0);
    // Lists are combined position by position, and the first one fixes the number of elements.
    // FSUM with separator ";", output separator "," and the lists 1;2;3 and 10;20 holds 11 and 22,
    // marks the third element empty and returns "11,22,".
    for (int k = 3; k <= call.N; ++k) {
        list = call.Text(k, 1);
        list.SetLength(TrimmedRightLength(list.GetText(), list.Length()));
        if (list.IsEmpty()) return call.Fail(ErrEmptyList);
        ListReader reader(list, sep);
        size_t i = 0;
        // Only the first list may add elements. Items of later lists beyond that count are not
        // read, which also keeps i inside both vectors.
        for (; !reader.AtEnd() && (k == 3 || i < values.size()); ++i) {
            int len = 0;
            const int start = reader.Next(len);
            len = TrimmedRightLength(list.GetText() + start, len);
            const double v = len > 0 ? ReadNumberN(list.GetText() + start, len, scratch) : 0.0;
            if (k == 3) {
                values.push_back(v);
                present.push_back(len > 0 ? 1 : 0);
            } else if (len == 0) {
                // Once cleared, the flag is not set again by later lists, so one empty item
                // empties its element for good.
                present[i] = 0;
            } else if (present[i]) {
                values[i] = combine(values[i], v);
            }
        }
        for (; i < values.size(); ++i) present[i] = 0;  // missing items empty their elements
    }
    clsString& out = call.Scratch(2);
    out = call.Text(2, 1);  // the output separator, kept while the text is built
    clsString& joined = call.Scratch(1);
    joined.Clear(false, false);
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator is written for empty elements too, so each result keeps the position of
        // its source items.
        if (i > 0) AppendGrow(joined, out);
        // FormatNumber fills the buffer and returns its length before AppendGrow runs, so one
        // buffer serves all elements.
        if (present[i]) AppendGrow(joined, buffer, FormatNumber(values[i], buffer));
        if (joined.Length() > MaxBuiltText) return call.DoneError();
    }
    return call.DoneText(joined);
}

// Keeps the first item of each key, ignoring case, and blanks the later ones. With a count
// separator in parameter 3, items have the form count, separator, key, and the counts of equal
// keys are added up: "2*ab;3*AB" becomes "5*ab;".
int FNOREP(FunctionCall& call) {
    const clsString& sepText = call.Text(2, 1);
    if (sepText.Length() != 1) return call.Fail(ErrParameter2);
    const char sep = sepText.GetText()[0];
    char countSep = '\0';
    if (call.N == 3) {
        const clsString& c = call.Text(3, 1);
        if (c.Length() != 1) return call.Fail(ErrParameter3);
        countSep = c.GetText()[0];
    }
    clsString& list = call.Scratch(2);
    list = call.Text(1, 0);
    if (list.IsEmpty()) return call.DoneText("", 0);

    // KeyStart and KeyLength mark the part of Text that is compared, so they must be updated
    // whenever Text is replaced. Count has a use only when there is a count separator.
    struct Item {
        clsString Text;
        int KeyStart;
        int KeyLength;
        bool Kept;
        long long Count;
    };
    std::vector<Item> items;
    ListReader reader(list, sep);
    while (!reader.AtEnd()) {
        int len = 0;
        const int start = reader.Next(len);
        // Until a count separator says otherwise, the whole item is the key.
        Item item{clsString(), 0, len, true, 0};
        item.Text.Assign(len, list.GetText() + start, 0);
        const char* p = Chars(item.Text);
        // Splits at the first count separator: "3*ab" gives count 3, KeyStart 2 and KeyLength 2.
        // An item without that separator is read as a count with an empty key, so all such items
        // merge with one another.
        if (countSep != '\0') {
            const void* hit = len > 0 ? std::memchr(p, countSep, static_cast<size_t>(len)) : nullptr;
            const int at = hit ? static_cast<int>(static_cast<const char*>(hit) - p) : -1;
            item.KeyStart = at >= 0 ? at + 1 : len;
            item.KeyLength = at >= 0 ? len - at - 1 : 0;
            item.Count = torvbase::text::LeadingInt32(std::string_view(p, static_cast<size_t>(at >= 0 ? at : len)));
        }
        items.push_back(std::move(item));
    }
    // The first item of each key (folded to lower case) stays.
    std::unordered_map<std::string, size_t> firstOfKey;
    for (size_t i = 0; i < items.size(); ++i) {
        Item& later = items[i];
        std::string key(Chars(later.Text) + later.KeyStart, static_cast<size_t>(later.KeyLength));
        for (char& c : key) c = torvbase::ascii::ToLower(c);
        // The map holds indexes into items. emplace leaves an existing entry alone, so on a repeat
        // at->second is still the first item with that key.
        const auto [at, inserted] = firstOfKey.emplace(std::move(key), i);
        if (inserted) continue;
        Item& kept = items[at->second];
        later.Kept = false;
        if (countSep != '\0') {
            // Counts are summed in 64 bits, wider than the 32-bit values they are read from.
            kept.Count += later.Count;
            // The new text is built apart because the key is still being read from kept.Text. The
            // spelling of the first item's key survives.
            clsString text(static_cast<int64_t>(kept.Count));
            text.Append(&countSep, 1);
            text.Append(Chars(kept.Text) + kept.KeyStart, kept.KeyLength);
            kept.Text = text;
            // The key moves when the count gains digits: 9 plus 1 turns "9*ab" into "10*ab", and
            // KeyStart goes from 2 to 3.
            kept.KeyStart = kept.Text.Length() - kept.KeyLength;
        }
    }
    clsString& out = call.Scratch(0);
    out.Clear(false, false);
    for (size_t i = 0; i < items.size(); ++i) {
        // A dropped item still leaves its separator, so the list keeps its number of places:
        // "a;b;A" becomes "a;b;".
        if (i > 0) AppendGrow(out, &sep, 1);
        if (items[i].Kept) AppendGrow(out, items[i].Text);
        if (out.Length() > MaxBuiltText) return call.DoneError();
    }
    return call.DoneText(out);
}

// Computes the formula in parameter 3 once per item of the list, with #ANY# replaced by the item,
// and joins the results with parameter 4.
int FANY(FunctionCall& call) {
    const clsString& sepText = call.Text(2, 1);
    if (sepText.Length() != 1 || sepText.GetText()[0] == '\0') return call.Fail(ErrParameters);
    const char sep = sepText.GetText()[0];
    // Own copies: the nested computations reuse nothing of this state, but
    // the texts must outlive the parameter slots' scratch buffers.
    clsString list = call.Text(1, 0);
    clsString formula = call.Text(3, 1);
    const clsString joiner = call.Text(4, 2);
    // In the formula "|" stands for a double quote, which lets it hold quoted texts. This is done
    // before any item is inserted, so a "|" inside an item stays as it is.
    for (int i = 0; i < formula.Length(); ++i)
        if (formula.GetText()[i] == '|') formula.GetText()[i] = '"';
    clsString& out = call.Scratch(0);
    out.Clear(false, false);
    if (!list.IsEmpty()) {
        clsString item;
        clsString text;
        clsString result;
        const clsString marker("#ANY#");
        ListReader reader(list, sep);
        bool first = true;
        while (!reader.AtEnd()) {
            int len = 0;
            const int start = reader.Next(len);
            item.Assign(len, list.GetText() + start, 0);
            // Each round starts from the unchanged formula and writes to text, so nothing of one
            // item carries over to the next.
            if (!ReplaceAll(formula, marker, item, text, call.State.SearchTable)) return call.DoneError();
            const int code = call.ComputeNested(text, result);
            // The first failing item ends the whole function and the results gathered so far are
            // dropped. Negative codes become ErrGeneric, positive ones are passed on.
            if (code != 0) return call.Fail(code < 0 ? ErrGeneric : code);
            // A flag decides about the joiner, not the length of out, because the first result may
            // be empty.
            if (!first) AppendGrow(out, joiner);
            first = false;
            AppendGrow(out, result);
            if (out.Length() > MaxBuiltText) return call.DoneError();
        }
    }
    return call.DoneText(out);
}

// Pairs two lists item by item: 1;2 with separator ";" and x,y with separator ",", joined by "="
// and output separator "/", give 1=x/2=y.
int FMIX(FunctionCall& call) {
    const clsString& sa = call.Text(2, 1);
    if (sa.Length() != 1 || sa.GetText()[0] == '\0') return call.Fail(ErrParameters);
    // sa, sb and b all use slot 1, so each separator is taken out as a character before that slot
    // is asked for again.
    const char sepA = sa.GetText()[0];
    const clsString& sb = call.Text(4, 1);
    if (sb.Length() != 1 || sb.GetText()[0] == '\0') return call.Fail(ErrParameters);
    const char sepB = sb.GetText()[0];
    const clsString& a = call.Text(1, 0);
    const clsString& b = call.Text(3, 1);
    const clsString& joiner = call.Text(5, 2);
    const clsString& outSep = call.Text(6, 3);
    clsString built;
    if (!a.IsEmpty() || !b.IsEmpty()) {
        ListReader ra(a, sepA);
        ListReader rb(b, sepB);
        bool first = true;
        // Runs until both lists have ended, so the longer one sets the number of pairs and Next is
        // also called on the one that ended first. The lengths start at 0 for that case.
        while (!ra.AtEnd() || !rb.AtEnd()) {
            int la = 0;
            int lb = 0;
            const int pa = ra.Next(la);
            const int pb = rb.Next(lb);
            if (!first) AppendGrow(built, outSep);
            first = false;
            AppendGrow(built, ra.Text + pa, la);
            AppendGrow(built, joiner);
            AppendGrow(built, rb.Text + pb, lb);
            if (built.Length() > MaxBuiltText) return call.DoneError();
        }
    }
    return call.DoneText(built);
}

// FTOKEN, FTOKENLW and FTOKENRW.
int FTOKEN(FunctionCall& call) {
    // Indexes count from 0. A negative index never enters the loop and gives empty text.
    const int index = call.P(3).AsInt();
    const int defaultIndex = call.N == 4 ? call.P(4).AsInt() : index;
    // The loop walks forward once and stops at index, so a fallback item can be remembered only if
    // it does not lie behind that point.
    if (defaultIndex > index) return call.Fail(ErrTokenIndex);
    clsString& list = call.Scratch(0);
    list = call.Text(1, 1);
    const char sep = call.Char(2);
    ListReader reader(list, sep);
    const char* t = reader.Text;
    Piece remembered{0, 0};
    Piece found{0, 0};
    bool reached = false;
    int afterItem = 0;  // where the text after the item's separator begins
    for (int k = 0; k <= index && !reader.AtEnd(); ++k) {
        int len = 0;
        const int start = reader.Next(len);
        if (k == defaultIndex) remembered = {start, len};
        if (k == index) {
            found = {start, len};
            reached = true;
            // Nothing follows the last item, so the rest is set to begin at the end of the list
            // and has length 0.
            afterItem = reader.AtEnd() ? list.Length() : reader.Pos;
        }
    }
    clsString& out = call.Scratch(1);
    out.Clear(false, false);
    if (reached) {
        // For a;b;c and index 1, FTOKEN gives b, FTOKENLW gives a;b and FTOKENRW gives c.
        switch (call.Id()) {
            case clsParser::FnFTOKEN:
                out.Assign(found.Length, t + found.Start, 0);
                break;
            case clsParser::FnFTOKENLW:
                out.Assign(found.Start + found.Length, t, 0);
                break;
            default:
                out.Assign(list.Length() - afterItem, t + afterItem, 0);
                break;
        }
        // The fallback item replaces empty text only when the index was reached: a;;c with index 1
        // and fallback 0 gives a, while index 5 gives empty text.
        if (defaultIndex != index && out.IsEmpty()) out.Assign(remembered.Length, t + remembered.Start, 0);
    }
    return call.DoneText(out);
}

using F = clsParser::Function;
constexpr FunctionGroup Text = FunctionGroup::Text;

// The two numbers in a row are the least and greatest parameter count. FSORT, FANY and FMIX read
// their parameters without testing call.N and rely on them. Rows that share a function are told
// apart there by call.Id().
constexpr FunctionEntry Rows[] = {
    {"FSORT", F::FnFSORT, Text, 2, 2, FSORT},
    {"FMUL", F::FnFMUL, Text, 1, AnyCount, FSUMMUL},
    {"FSUM", F::FnFSUM, Text, 1, AnyCount, FSUMMUL},
    {"FNOREP", F::FnFNOREP, Text, 2, 3, FNOREP},
    {"FANY", F::FnFANY, Text, 4, 4, FANY},
    {"FMIX", F::FnFMIX, Text, 6, 6, FMIX},
    {"FTOKEN", F::FnFTOKEN, Text, 3, AnyCount, FTOKEN},
    {"FTOKENLW", F::FnFTOKENLW, Text, 3, AnyCount, FTOKEN},
    {"FTOKENRW", F::FnFTOKENRW, Text, 3, AnyCount, FTOKEN},
};

}  // namespace

// The span only refers to Rows, which has static storage and so outlives every use of it.
const std::span<const FunctionEntry> ListFunctions{Rows};

}  // namespace orvalle::detail
