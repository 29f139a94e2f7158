// Feeds arbitrary bytes, as the contents of a file, to clsFile's binary
// readers: variable-length integers, stored strings, stored date-times,
// 4-byte integers and little-endian fields. The first byte picks the order
// of the reads and the scrambler key; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "torvbase/clsdatetime.h"
#include "torvbase/clsfile.h"
#include "torvbase/clsstring.h"

using namespace torvbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const uint8_t options = data[0];
    std::FILE* stream = std::tmpfile();
    if (!stream) return 0;
    if (size > 1) std::fwrite(data + 1, 1, size - 1, stream);
    std::rewind(stream);

    clsFile file;
    file.Handle = stream;  // owned: closed with the file object
    const int key = (options & 0x80) ? static_cast<int>(options) * 2654435761u : 0;

    volatile long sink = 0;
    for (int step = 0; step < 64 && !std::feof(stream); ++step) {
        switch ((options + step) % 5) {
            case 0: sink = sink + file.ReadVarUInt(); break;
            case 1: {
                clsString s;
                try {
                    if (s.ReadFromFile(file)) {
                        if (s.Length() > StoredStringMaxLength) __builtin_trap();
                        UnscrambleBuffer(key, s.GetText(), s.Length());
                    } else if (!s.IsEmpty()) {
                        __builtin_trap();  // a failed read leaves no text
                    }
                } catch (const char*) {
                }
                sink = sink + s.Length();
                break;
            }
            case 2: {
                clsDateTime when;
                file.ReadDateTime(key, when);
                if (!when.IsNull() && !when.IsValid()) __builtin_trap();
                break;
            }
            case 3: {
                int v = 12345;
                if (!file.ReadInt32(key, v) && v != 12345) __builtin_trap();
                sink = sink + v;
                break;
            }
            case 4: sink = sink + file.ReadIntLE(step % 6); break;
        }
    }
    (void)sink;
    return 0;
}
