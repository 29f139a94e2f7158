// Arbitrary bytes into the variant deserialisers, the date-time readers and
// the list splitters: no crash, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsdatetime.h"
#include "torvbase/clsvariant.h"

using namespace torvbase;

// One input feeds every part in turn. The first four bytes also serve as options for the list
// splitters near the end, so they act both as content and as settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shift binds tighter than the comparison: inputs above 65536 bytes are skipped.
    if (size > 1 << 16) return 0;
    clsString bytes;
    bytes.Assign(static_cast<int>(size), reinterpret_cast<const char*>(data), 0);

    // Every class reads the buffer from every start position it reaches.
    std::unique_ptr<clsVariant> readers[] = {
        std::make_unique<clsVariantBool>(), std::make_unique<clsVariantInt>(),
        std::make_unique<clsVariantInt64>(), std::make_unique<clsVariantUInt64>(),
        std::make_unique<clsVariantDouble>(), std::make_unique<clsVariantString>(),
        std::make_unique<clsVariantCurrency>(), std::make_unique<clsVariantDateTime>()};
    int pos = 0;
    for (int round = 0; round < 64 && pos >= 0 && pos < bytes.Length(); ++round) {
        const int before = pos;
        // The byte at pos picks the reader but is not consumed, so the reader sees it too. A byte
        // of 13 gives 13 % 8 = 5, the string reader.
        clsVariant& v = *readers[static_cast<unsigned char>(bytes.GetText()[pos]) % 8];
        if (v.Deserialize(bytes, pos)) {
            // What was read must write and read back to the same bytes.
            clsString again;
            int w = 0;
            v.Serialize(again, w);
            std::unique_ptr<clsVariant> copy(v.Clone());
            int r = 0;
            // The clone reads into a value that already holds data, so a Deserialize that leaves
            // old state behind shows up in the comparison of the two outputs.
            if (!copy->Deserialize(again, r)) __builtin_trap();
            clsString twice;
            w = 0;
            copy->Serialize(twice, w);
            if (twice.Length() != again.Length() ||
                __builtin_memcmp(twice.GetText(), again.GetText(), static_cast<size_t>(again.Length())) != 0)
                __builtin_trap();
            (void)v.AsString();
            (void)v.AsDouble();
            (void)v.AsDateTime();
            (void)v.AsCurrency();
            (void)v.AsInt64();
            (void)v.ToSQL();
        }
        // A read that fails or takes nothing may leave pos where it was; stepping one byte on
        // keeps the loop moving.
        if (pos <= before) pos = before + 1;
    }

    clsDateTime d;
    d.Parse(bytes);
    if (!d.IsNull() && !d.IsValid()) __builtin_trap();
    (void)d.Format();
    (void)d.FormatISO();
    (void)d.ToDouble();
    if (size >= 8) {
        d.FromBytes(data);
        if (!d.IsNull() && !d.IsValid()) __builtin_trap();
        uint64_t packed = 0;
        // Lowest byte first, whatever the machine's byte order: 01 02 and six zeros give 0x0201.
        for (int i = 0; i < 8; ++i) packed |= static_cast<uint64_t>(data[i]) << (8 * i);
        d.FromPacked(packed);
        double x = 0;
        // Copied rather than cast, because data need not be aligned for a double.
        __builtin_memcpy(&x, data, sizeof x);
        d.FromDouble(x);
        if (!d.IsNull() && !d.IsValid()) __builtin_trap();
    }

    clsStrings list;
    const int mode = size > 0 ? data[0] % 4 : 0;
    list.Split(bytes, size > 1 ? static_cast<char>(data[1]) : ',', mode, size > 2 && (data[2] & 1),
               size > 2 && (data[2] & 2));
    list.Sort();
    // Sort must leave each keyed node reachable by Find.
    for (int i = 0; i < list.Count; ++i)
        if (list.Nodes[i] && list.Nodes[i]->Key && list.Find(*list.Nodes[i]->Key) < 0) __builtin_trap();
    (void)list.Join(clsString(","), true);

    const char sep = size > 3 ? static_cast<char>(data[3]) : ',';
    clsCStrings pieces(bytes, sep);
    (void)pieces.GetAsText(clsString(";"), '\'', -1, pieces.Count + 1);
    clsCInts numbers;
    numbers.SetFromText(bytes, sep, true);
    (void)numbers.GetAsText(clsString(","), '-');
    return 0;
}
