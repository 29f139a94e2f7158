// Feeds arbitrary bytes to clsString's readers: the text-to-number parsers,
// the token readers and splitters, the normalising assignment, the unquote
// and unescape editors, the byte-buffer writers, the scrambler's decoder and
// the stored-string reader. The first byte picks options; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "torvbase/clscollection.h"
#include "torvbase/clsfile.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"

using torvbase::clsString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const uint8_t options = data[0];
    clsString text;
    text.Assign(static_cast<int>(size - 1), reinterpret_cast<const char*>(data + 1), 0);
    const char sep = size > 1 ? static_cast<char>(data[1]) : ',';

    // Numbers from text.
    volatile uint64_t u = text.ToUInt64();
    volatile int64_t i64 = text.ToInt64();
    volatile int i = text.ToInt(-1);
    volatile double d = text.ToDouble(-1.0);
    const char* end = nullptr;
    u = clsString::ParseUnsigned(text.CharPtr(0), &end, static_cast<char>(options));
    if (end < text.CharPtr(0) || end > text.CharPtr(0) + text.Length()) __builtin_trap();
    d = clsString::ParseDouble(text.CharPtr(0));
    i = text.ClockToSeconds();
    int row = 0;
    int col = 0;
    i = text.ParseCellAddress(row, col);
    (void)u;
    (void)i64;
    (void)i;
    (void)d;

    // Token readers must always end with pos -1 and never loop.
    int pos = 0;
    for (int guard = 0; pos >= 0; ++guard) {
        text.NextToken(sep, pos, options & 1, options & 2);
        if (guard > text.Length() + 1) __builtin_trap();
    }
    pos = 0;
    for (int guard = 0; pos >= 0; ++guard) {
        text.NextEnclosed('[', ']', pos);
        if (guard > text.Length() + 1) __builtin_trap();
    }
    pos = 0;
    text.NthToken(' ', pos, options & 7);
    text.Find(clsString("ab"), 0, '\'', '"');
    text.CompareText("a%b%c", 0x80);
    text.CompareText(text.CharPtr(0), options & 0x7F7, text.Length());

    torvbase::clsCStrings list;
    text.SplitToList(",:{}[]<>=", list, options & 4, '\'', (options & 8) ? '\\' : '\0',
                     clsString("<![CDATA["), clsString("]]>"));
    torvbase::clsCStrings keywords;
    keywords.Add(clsString("name"));
    keywords.Add(clsString("value"));
    torvbase::clsStrings pairs;
    text.ParseKeywords(keywords, pairs);

    // Editors that walk the text with their own rules.
    clsString copy;
    copy.Assign(text.Length(), text.GetText(), options & 7);
    if (copy.Length() > text.Length()) __builtin_trap();
    clsString unquoted(text);
    unquoted.Unquote((options & 16) ? '\'' : '\0');
    clsString blanks(text);
    blanks.NormalizeBlanks();
    text.UnescapeC();
    text.Replaced(clsString("a"), clsString("bb"));
    clsString scrambled(text);
    scrambled.Unscramble(clsString("key"));

    // Byte writers at positions taken from the input.
    clsString buffer;
    int at = options & 31;
    buffer.PutSizedInt(static_cast<int64_t>(i64), at);
    buffer.PutBytes(text.GetText(), text.Length(), at);
    buffer.AppendVarUInt(static_cast<unsigned>(u));

    // The same bytes as a file of stored strings: every string read must fit
    // in what the file holds, and reading must stop.
    torvbase::clsFile file;
    file.Handle = std::tmpfile();
    if (file.Handle == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, file.Handle);
    std::rewind(file.Handle);
    for (int round = 0; round < 64; ++round) {
        clsString stored;
        try {
            if (!stored.ReadFromFile(file)) break;
        } catch (const char*) {
            break;
        }
        if (stored.Length() > static_cast<int>(size)) __builtin_trap();
        if (stored.Length() == 0 && std::feof(file.Handle)) break;
    }
    return 0;
}
