// clsFile: one buffered runtime file stream and the program's binary
// building blocks: variable-length unsigned integers, length-prefixed stored
// strings, stored date-times and 4-byte integers, each optionally passed
// through the keyed byte scrambler (obfuscation, not encryption). It also
// lists the files of a folder, one clsFile entry per file.
//
// Formats (little-endian where bytes have an order):
//   variable-length integer: 1 to 5 bytes of 7-bit groups, lowest first, bit 7
//     set on every byte that another one follows;
//   stored string: its length n as a variable-length integer, then n bytes
//     scrambled with the writer's key (unchanged for key 0); n is at most
//     StoredStringMaxLength;
//   stored date-time: a stored string of the 8 packed bytes (empty for null);
//   stored 4-byte integer: 4 bytes, low first, scrambled as one buffer.
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clsstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace torvbase {

class clsDateTime;

// The text thrown (as a plain const char*) for a stored length above the limit.
inline constexpr const char* StoredLengthOverflow = "clsString: length overflow!";

class clsFile {
public:
    static constexpr std::uint32_t FolderAttribute = 0x10;

    clsFile();
    // A copy describes the same file but has no stream of its own.
    clsFile(const clsFile& other);
    clsFile& operator=(const clsFile& other);
    virtual ~clsFile();

    // Closes an earlier owned stream, remembers path and opens it with the
    // runtime's mode text ("rb", "wb", "ab+", ...).
    bool Open(const clsString& path, const char* mode);
    bool Close();
    bool IsOpen() const { return Handle != nullptr; }
    // The stream position; -1 without a stream.
    int Tell();
    bool SeekEnd();
    bool SeekStart();
    // True when the stream reports an error.
    bool HasError() const;

    // Bytes moved; 0 without a stream.
    std::size_t Write(const void* data, std::size_t size);
    std::size_t Read(void* buffer, std::size_t size);

    // Writes the variable-length form in one block: its byte count, 0
    // without a stream or when the write fails.
    int WriteVarUInt(unsigned int value);
    // At most 5 groups; the end of the file inside the value gives 0.
    unsigned int ReadVarUInt();

    // Writes a stored string (the caller's text stays unchanged). False, and
    // nothing written, without a stream or for a text above the limit.
    bool WriteText(int key, const clsString& text);
    // A stored date-time; anything unreadable or invalid gives null.
    void ReadDateTime(int key, clsDateTime& out);
    // A stored 4-byte integer; false, out unchanged, without a stream or
    // when fewer than 4 bytes come.
    bool ReadInt32(int key, int& out);
    // size 1 to 4 bytes as a little-endian value; below 4 bytes a highest
    // byte of exactly 0xFF is extended as negative. Other sizes give 0.
    int ReadIntLE(int size);

    // Adds an entry (not opened) for each file of folder whose name matches
    // pattern ("%" wildcards, case-blind; all files when empty), keyed by
    // folder joined with the name; skips folders and names that begin with
    // ".". Returns the number of entries in out; on an error out is cleared.
    static int ListFolder(const clsString& folder, const clsString& pattern, clsCollection<clsFile>& out);

    std::FILE* Handle = nullptr;
    bool OwnsHandle = true;
    clsString Folder;
    clsString Path;
    std::int64_t Size = 0;
    std::uint32_t Attributes = 0;

private:
    friend class clsString;
    // Reads one variable-length value; false when the file ends inside it or
    // its fifth group still announces another one. bytes: the count read.
    bool ReadVarUIntChecked(unsigned int& value, int& bytes);
};

}  // namespace torvbase
