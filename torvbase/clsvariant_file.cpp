// Variants written to and read from files: the serialised bytes, tag first.
#include <cstdint>

#include "torvbase/clsfile.h"
#include "torvbase/clsvariant.h"

namespace torvbase {

namespace {

// Bytes that follow the tag for the fixed-size classes; -1 for a text.
int FixedValueSize(unsigned char tag) {
    switch (tag) {
        case 'B':
        case 'C': return 4;
        case 'D':
        case 'E':
        case 'L':
        case 'O': return 8;
        case 'N': return 12;
        case 'M': return -1;
        default: return 0;
    }
}

// Reads exactly n bytes from the file and appends them to the buffer.
bool Take(clsFile& file, clsString& buffer, int& pos, std::size_t n) {
    unsigned char chunk[4096];
    while (n > 0) {
        const std::size_t want = n < sizeof chunk ? n : sizeof chunk;
        const std::size_t got = file.Read(chunk, want);
        if (got > 0) buffer.PutBytes(chunk, static_cast<int>(got), pos);
        if (got != want) return false;
        n -= got;
    }
    return true;
}

}  // namespace

// The number of bytes written; 0 when serialising or writing fails, and when
// the file is not open (nothing was written then).
int clsVariant::WriteToFile(clsFile& file, clsString& buffer) const {
    buffer.Clear();
    int pos = 0;
    if (!Serialize(buffer, pos)) return 0;
    if (!file.IsOpen()) return 0;
    const int length = buffer.Length();
    if (length == 0) return 0;
    if (file.Write(buffer.GetText(), static_cast<std::size_t>(length)) != static_cast<std::size_t>(length)) return 0;
    return length;
}

// Reads the tag, then as many bytes as the tag and, for a text, its sized
// length announce; a value cut short by the end of the file is a failure.
bool clsVariant::ReadFromFile(clsFile& file, clsString& buffer) {
    buffer.Clear();
    if (!file.IsOpen()) return false;
    int pos = 0;
    if (!Take(file, buffer, pos, 1)) return false;
    const unsigned char tag = static_cast<unsigned char>(buffer.GetText()[0]);
    bool complete = true;
    if (tag == static_cast<unsigned char>(GetType())) {
        int size = FixedValueSize(tag);
        if (size < 0) {
            // A text: one count byte n, n bytes of length, then the text.
            complete = Take(file, buffer, pos, 1);
            const int n = complete ? static_cast<unsigned char>(buffer.GetText()[1]) : 0;
            uint64_t length = 0;
            if (complete && n <= 8) {
                complete = Take(file, buffer, pos, static_cast<std::size_t>(n));
                for (int i = n; complete && i > 0; --i)
                    length = (length << 8) | static_cast<unsigned char>(buffer.GetText()[1 + i]);
                if (length > static_cast<uint64_t>(StoredStringMaxLength)) {
                    SetNull();
                    return false;
                }
            }
            size = static_cast<int>(length);
        }
        if (complete && size > 0) complete = Take(file, buffer, pos, static_cast<std::size_t>(size));
    }
    int at = 0;
    const bool ok = Deserialize(buffer, at);
    if (!complete && tag == 'M') SetNull();  // no half text
    return ok && complete;
}

}  // namespace torvbase
