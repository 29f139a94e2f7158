/*
 * Wraps one C runtime stream and builds the stored forms on it: varint lengths, scrambled strings,
 * date-times and small integers. Writing a string scrambles a copy and sends length, then bytes;
 * the string reader hands the bytes back still scrambled, so ReadDateTime undoes the keyed step
 * itself. The stream calls share the position of Handle, so values must be read in the order they
 * were written, and a short read does not rewind. Folder listing uses no stream and only fills a
 * collection with unopened entries.
 */
#include "torvbase/clsfile.h"

#include "torvbase/clsdatetime.h"
#include "torvbase/platform/filesystem.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace torvbase {

clsFile::clsFile() = default;

clsFile::clsFile(const clsFile& other)
    : Folder(other.Folder), Path(other.Path), Size(other.Size), Attributes(other.Attributes) {}

clsFile& clsFile::operator=(const clsFile& other) {
    // Without this test, self-assignment would close the object's own stream.
    if (this != &other) {
        Close();
        OwnsHandle = true;
        Folder = other.Folder;
        Path = other.Path;
        Size = other.Size;
        Attributes = other.Attributes;
    }
    return *this;
}

clsFile::~clsFile() {
    if (Handle && OwnsHandle) std::fclose(Handle);
    Handle = nullptr;
}

bool clsFile::Open(const clsString& path, const char* mode) {
    // The old stream goes before the new path is checked, so a failed Open still ends it. Its
    // close result is dropped here; call Close first when lost buffered writes matter.
    if (Handle && OwnsHandle) std::fclose(Handle);
    Handle = nullptr;
    OwnsHandle = true;
    Path = path;
    if (path.IsEmpty() || !mode) return false;
    Handle = platform::OpenFile(path.GetText(), mode);
    if (!Handle) return false;
    return !HasError();
}

bool clsFile::Close() {
    // A failed close (buffered bytes that could not be written) is a failure.
    bool ok = true;
    // A stream that is not owned is only forgotten. Handle is cleared even when fclose fails,
    // because the stream may not be used again after that call.
    if (Handle && OwnsHandle) ok = std::fclose(Handle) == 0;
    Handle = nullptr;
    return ok;
}

int clsFile::Tell() {
    if (!Handle) return -1;
    const long pos = std::ftell(Handle);
    // A position that does not fit an int is reported like a failure, as -1.
    return pos < 0 || pos > INT_MAX ? -1 : static_cast<int>(pos);
}

bool clsFile::SeekEnd() {
    return Handle && std::fseek(Handle, 0, SEEK_END) == 0;
}

bool clsFile::SeekStart() {
    return Handle && std::fseek(Handle, 0, SEEK_SET) == 0;
}

bool clsFile::HasError() const {
    return Handle && std::ferror(Handle) != 0;
}

std::size_t clsFile::Write(const void* data, std::size_t size) {
    if (!Handle || !data || size == 0) return 0;
    return std::fwrite(data, 1, size, Handle);
}

std::size_t clsFile::Read(void* buffer, std::size_t size) {
    if (!Handle || !buffer || size == 0) return 0;
    return std::fread(buffer, 1, size, Handle);
}

int clsFile::WriteVarUInt(unsigned int value) {
    if (!Handle) return 0;
    unsigned char bytes[5];
    int n = 0;
    // The loop body runs once even for 0, which therefore takes one byte. 300 becomes 0xAC 0x02:
    // the low group 0x2C with bit 7 set, then 2.
    do {
        unsigned char b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        bytes[n++] = b;
    } while (value);
    return std::fwrite(bytes, 1, static_cast<std::size_t>(n), Handle) == static_cast<std::size_t>(n) ? n : 0;
}

bool clsFile::ReadVarUIntChecked(unsigned int& value, int& bytes) {
    value = 0;
    bytes = 0;
    if (!Handle) return false;
    for (int group = 0; group < 5; ++group) {
        const int c = std::fgetc(Handle);
        // The byte count survives this failure: 0 means the file ended before the value, more
        // means it was cut inside. ReadFromFile relies on that difference.
        if (c == EOF) {
            value = 0;
            return false;
        }
        ++bytes;
        // 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The fifth group is shifted by 28, so only its low
        // four bits are kept.
        value |= static_cast<unsigned int>(c & 0x7F) << (7 * group);
        if ((c & 0x80) == 0) return true;
    }
    return false;  // a sixth group would not fit in 32 bits
}

unsigned int clsFile::ReadVarUInt() {
    unsigned int value = 0;
    int bytes = 0;
    ReadVarUIntChecked(value, bytes);
    return value;
}

bool clsFile::WriteText(int key, const clsString& text) {
    if (!Handle) return false;
    const int n = text.Length();
    if (n > StoredStringMaxLength) return false;
    std::vector<unsigned char> copy(text.GetText() ? text.GetText() : "",
                                    (text.GetText() ? text.GetText() : "") + n);
    if (n > 0) ScrambleBuffer(key, copy.data(), n);
    if (WriteVarUInt(static_cast<unsigned int>(n)) == 0) return false;
    return n == 0 || Write(copy.data(), static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
}

void clsFile::ReadDateTime(int key, clsDateTime& out) {
    out.SetNull();
    clsString stored;
    // An over-limit length arrives as a thrown const char*; it ends as null here, like other
    // unreadable input.
    try {
        if (!stored.ReadFromFile(*this)) return;
    } catch (const char*) {
        return;
    }
    // The scrambler runs over the whole stored text, as the writer's did.
    UnscrambleBuffer(key, stored.GetText(), stored.Length());
    // A null date-time and a clean end of the file both arrive as an empty string and stop here.
    // Of a longer string only the first eight bytes count.
    if (stored.Length() < 8) return;
    unsigned char bytes[8];
    std::memcpy(bytes, stored.GetText(), 8);
    if (!out.FromBytes(bytes)) out.SetNull();
}

bool clsFile::ReadInt32(int key, int& out) {
    if (!Handle) return false;
    unsigned char b[4];
    if (std::fread(b, 1, 4, Handle) != 4) return false;
    if (key != 0) UnscrambleBuffer(key, b, 4);
    const std::uint32_t v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    out = static_cast<int>(v);
    return true;
}

int clsFile::ReadIntLE(int size) {
    if (size < 1 || size > 4 || !Handle) return 0;
    unsigned char b[4] = {0, 0, 0, 0};
    const bool ok = std::fread(b, 1, static_cast<std::size_t>(size), Handle) == static_cast<std::size_t>(size);
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    // Two bytes 0xFE 0xFF give 0xFFFE, extended to -2, while 0x00 0x80 stays 32768. Size 4 is
    // excluded because a shift by 32 is undefined.
    if (ok && size < 4 && b[size - 1] == 0xFF) v |= 0xFFFFFFFFu << (8 * size);
    return static_cast<int>(v);
}

int clsFile::ListFolder(const clsString& folder, const clsString& pattern, clsCollection<clsFile>& out) {
    try {
        std::vector<platform::DirEntry> entries;
        // Entries already in out are kept and counted, so an unreadable folder returns the earlier
        // count.
        if (!platform::ListDirectory(platform::NativePath(folder.GetText()), entries)) return out.Count;
        for (const platform::DirEntry& e : entries) {
            if (e.name.empty() || e.name[0] == '.') continue;
            if (e.attributes & FolderAttribute) continue;
            const clsString name(e.name.c_str());
            // In pattern mode a result of 0 is taken as no match, not as equality.
            if (!pattern.IsEmpty() && name.CompareText(pattern.GetText(), ComparePattern) == 0) continue;
            auto* entry = new clsFile();
            entry->Folder = folder;
            entry->Path = name;
            entry->Size = e.size;
            entry->Attributes = e.attributes;
            if (out.Add(clsString::CombinePath(folder, name), entry) < 0) {
                if (!out.OwnsItems()) delete entry;
            }
        }
        return out.Count;
    } catch (...) {
        out.Clear(true);
        return 0;
    }
}

// Reads a stored string (bytes as stored; callers that wrote with a key
// unscramble them). A clean end of the file reads as an empty string and
// true; a string cut short by the end of the file, or a malformed length,
// reads as an empty string and false.
bool clsString::ReadFromFile(clsFile& file) {
    unsigned int raw = 0;
    int lengthBytes = 0;
    const bool lengthOk = file.ReadVarUIntChecked(raw, lengthBytes);
    // A length above INT_MAX turns negative, so it passes the limit test and is rejected by the n
    // < 0 test below. The throw comes before Free, leaving the old text in place.
    const int n = static_cast<int>(raw);
    if (lengthOk && n > StoredStringMaxLength) throw StoredLengthOverflow;
    Free();
    // This must precede the next test: without a stream the byte count is also 0 and would pass
    // for a clean end.
    if (!file.Handle) return false;
    if (!lengthOk) return lengthBytes == 0 && !file.HasError();
    if (n < 0) return false;
    if (n > 0) {
        if (!Reserve(n, false, true)) return false;
        const std::size_t got = file.Read(m_text, static_cast<std::size_t>(n));
        if (got != static_cast<std::size_t>(n)) {
            Free();
            return false;
        }
        m_length = n;
        m_text[n] = '\0';
    }
    return !file.HasError();
}

}  // namespace torvbase
