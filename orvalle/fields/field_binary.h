// The byte forms of one field value of each of the ten types.
//
// File form (WriteBinary/ReadBinary), little-endian, written byte by byte:
//   int, float 4 bytes; short 2; bool, char 1; double, unsigned 64-bit 8;
//   currency 16 (units 8, decimals 4, 4 zero padding bytes);
//   date-time a stored string of its 8 packed bytes (empty for null);
//   text a stored string of its bytes.
// Raw form (SetRaw/AppendBinary): as the file form, except that a date-time
// is its 8 packed bytes without a count. A text's raw form is its stored
// string too.
// Under a non-zero key each value's bytes are scrambled as one buffer that
// starts afresh from the key; the count of a stored string stays plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "orvalle/fields/field_values.h"
#include "torvbase/clsfile.h"

namespace orvalle::fieldbinary {

using torvbase::clsCurrency;
using torvbase::clsDateTime;
using torvbase::clsFile;
using torvbase::clsString;

// Bytes of the fixed-size raw form; 0 for text, whose size varies.
template <class T>
inline constexpr int RawSize = std::is_same_v<T, clsCurrency>                             ? 16
                               : std::is_same_v<T, double> || std::is_same_v<T, uint64_t> ? 8
                               : std::is_same_v<T, clsDateTime>                           ? 8
                               : std::is_same_v<T, clsString>                             ? 0
                                                                                          : int(sizeof(T));

// The fixed-size raw bytes of a value and back (not for text). Decoding a
// date-time takes its 8 bytes as they stand; a bool byte other than 0 is true.
void Encode(int value, unsigned char* out);
void Encode(short value, unsigned char* out);
void Encode(char value, unsigned char* out);
void Encode(bool value, unsigned char* out);
void Encode(uint64_t value, unsigned char* out);
void Encode(double value, unsigned char* out);
void Encode(float value, unsigned char* out);
void Encode(const clsCurrency& value, unsigned char* out);
void Encode(const clsDateTime& value, unsigned char* out);
void Decode(const unsigned char* in, int& value);
void Decode(const unsigned char* in, short& value);
void Decode(const unsigned char* in, char& value);
void Decode(const unsigned char* in, bool& value);
void Decode(const unsigned char* in, uint64_t& value);
void Decode(const unsigned char* in, double& value);
void Decode(const unsigned char* in, float& value);
void Decode(const unsigned char* in, clsCurrency& value);
void Decode(const unsigned char* in, clsDateTime& value);

// A 7-bit-group count at [p, end): the bytes it takes, or -1 when the buffer
// ends inside it or it runs past five groups.
int ReadRawCount(const unsigned char* p, const unsigned char* end, uint32_t& value);

// True when the file's stream has reached its end or failed.
bool AtEnd(clsFile& file);

// A fixed-size value in its file form: false when the file is not open or
// the transfer falls short (a failed read leaves the value unchanged).
template <class T>
bool WriteValueBinary(clsFile& file, int key, const T* value) {
    if (!file.IsOpen() || value == nullptr) return false;
    unsigned char bytes[RawSize<T>];
    Encode(*value, bytes);
    if (key != 0) torvbase::ScrambleBuffer(key, bytes, RawSize<T>);
    return file.Write(bytes, RawSize<T>) == static_cast<std::size_t>(RawSize<T>);
}

template <class T>
bool ReadValueBinary(clsFile& file, int key, T* value) {
    if (!file.IsOpen() || value == nullptr) return false;
    unsigned char bytes[RawSize<T>];
    if (file.Read(bytes, RawSize<T>) != static_cast<std::size_t>(RawSize<T>)) return false;
    if (key != 0) torvbase::UnscrambleBuffer(key, bytes, RawSize<T>);
    Decode(bytes, *value);
    return true;
}

// Appends the raw form, scrambled under a non-zero key; nothing for null.
template <class T>
void AppendValueBinary(int key, clsString& buffer, const T* value) {
    if (value == nullptr) return;
    if constexpr (std::is_same_v<T, clsString>) {
        const int n = value->Length();
        buffer.AppendVarUInt(static_cast<unsigned int>(n));
        if (n == 0) return;
        if (key == 0) {
            buffer.Append(value->GetText(), n);
            return;
        }
        clsString copy(*value);
        torvbase::ScrambleBuffer(key, copy.GetText(), n);
        buffer.Append(copy.GetText(), n);
    } else {
        unsigned char bytes[RawSize<T>];
        Encode(*value, bytes);
        if (key != 0) torvbase::ScrambleBuffer(key, bytes, RawSize<T>);
        buffer.Append(reinterpret_cast<const char*>(bytes), RawSize<T>);
    }
}

// The file form of any value type. Reading returns false when the form was
// cut short (or the file is not open); the value then holds what the field's
// rule says: fixed sizes unchanged, texts and date-times what the stored
// string reader gives. A stored text above the limit throws
// torvbase::StoredLengthOverflow, leaving the value as it was.
template <class T>
bool WriteFileForm(clsFile& file, int key, const T& value) {
    if constexpr (std::is_same_v<T, clsString>) {
        return file.WriteText(key, value);
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        return file.WriteText(key, value.ToBytes());
    } else {
        return WriteValueBinary(file, key, &value);
    }
}

template <class T>
bool ReadFileForm(clsFile& file, int key, T& value) {
    if constexpr (std::is_same_v<T, clsString>) {
        const bool ok = value.ReadFromFile(file);
        torvbase::UnscrambleBuffer(key, value.GetText(), value.Length());
        return ok && !AtEnd(file);
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        if (!file.IsOpen()) return false;
        file.ReadDateTime(key, value);
        return !AtEnd(file);
    } else {
        return ReadValueBinary(file, key, &value);
    }
}

// The raw form at [p, end): the bytes it takes, or -1 (value unchanged) when
// the buffer ends inside it or a text is longer than the stored-string limit.
template <class T>
int ReadRawForm(const unsigned char* p, const unsigned char* end, T& value) {
    if (p == nullptr || end == nullptr || end < p) return -1;
    const std::ptrdiff_t available = end - p;
    if constexpr (std::is_same_v<T, clsString>) {
        uint32_t n = 0;
        const int head = ReadRawCount(p, end, n);
        if (head < 0 || n > static_cast<uint32_t>(torvbase::StoredStringMaxLength)) return -1;
        if (available - head < static_cast<std::ptrdiff_t>(n)) return -1;
        value.Assign(static_cast<int>(n), reinterpret_cast<const char*>(p + head), 0);
        return head + static_cast<int>(n);
    } else {
        if (available < RawSize<T>) return -1;
        Decode(p, value);
        return RawSize<T>;
    }
}

}  // namespace orvalle::fieldbinary
