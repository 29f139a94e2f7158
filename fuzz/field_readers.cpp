// Feeds arbitrary bytes to the readers of record fields: the file form
// (ReadBinary, repeated until the file ends), the raw form (SetRaw, walking
// the buffer) and the line form (SetFromLine) of every field type. The
// first byte picks the type letter and the key, the second the separator;
// the rest is the input. Every value read must give the same raw bytes
// after a trip through its own raw form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "orvalle/fields/clsfield.h"
#include "torvbase/clsfile.h"
#include "torvbase/clsstring.h"

using namespace orvalle;

namespace {

constexpr char kLetters[] = "LTDFUBCHIS=ltdfubchisX";

// The raw form of the field survives SetRaw unchanged.
void CheckRawTrip(const clsField& field, char letter) {
    clsString first;
    field.AppendBinary(0, first);
    std::unique_ptr<clsField> copy(CreateField(letter));
    const char* p = first.GetText();
    if (copy->SetRaw(0, p, p + first.Length()) != first.Length()) __builtin_trap();
    clsString second;
    copy->AppendBinary(0, second);
    if (second.Length() != first.Length()) __builtin_trap();
    for (int i = 0; i < first.Length(); ++i)
        if (first.GetText()[i] != second.GetText()[i]) __builtin_trap();
}

// Every getter and the line form answer without failing.
void Touch(const clsField& field) {
    using U = unsigned long;
    volatile U sink = 0;
    for (int i = -1; i <= field.Count() && i < 4; ++i) {
        sink = sink + U(field.AsText(i).Length()) + U(field.AsInt(i)) + U(field.AsChar(i)) + U(field.AsBool(i));
        sink = sink + U(field.AsUInt64(i)) + U(field.AsCurrency(i).Units);
        sink = sink + U(field.AsDouble(i) == 0.0) + U(field.AsDateTime(i).Day());
        std::unique_ptr<clsVariant> v(field.NewVariant(i));
        sink = sink + U(v != nullptr);
    }
    sink = sink + U(field.GetAsLine(clsString(",")).Length());
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    const char letter = kLetters[data[0] % (sizeof kLetters - 1)];
    const int key = (data[0] & 0x80) ? static_cast<int>(data[0] * 2654435761u) : 0;
    const char separator[2] = {static_cast<char>(data[1]), '\0'};
    const uint8_t* input = data + 2;
    const size_t length = size - 2;

    // File form.
    std::FILE* stream = std::tmpfile();
    if (!stream) return 0;
    if (length > 0) std::fwrite(input, 1, length, stream);
    std::rewind(stream);
    {
        clsFile file;
        file.Handle = stream;  // closed with the file object
        std::unique_ptr<clsField> field(CreateField(letter));
        for (int step = 0; step < 64 && !std::feof(stream); ++step) {
            try {
                field->ReadBinary(key, file);
            } catch (const char*) {
            }
        }
        Touch(*field);
        CheckRawTrip(*field, letter);
    }

    // Raw form: consecutive values until one does not fit.
    {
        const char* p = reinterpret_cast<const char*>(input);
        const char* end = p + length;
        for (int step = 0; step < 64 && p < end; ++step) {
            std::unique_ptr<clsField> field(CreateField(letter));
            const int n = field->SetRaw(0, p, end);
            if (n < 0) break;
            if (n == 0 || n > end - p) __builtin_trap();
            p += n;
            Touch(*field);
            CheckRawTrip(*field, letter);
        }
    }

    // Line form.
    {
        clsString line;
        line.Assign(static_cast<int>(length), reinterpret_cast<const char*>(input), 0);
        std::unique_ptr<clsField> field(CreateField(letter));
        field->SetFromLine(line, clsString(separator));
        Touch(*field);
        CheckRawTrip(*field, letter);
        std::unique_ptr<clsField> back(CreateField(letter));
        back->SetFromLine(field->GetAsLine(clsString(separator)), clsString(separator));
        Touch(*back);
    }
    return 0;
}
