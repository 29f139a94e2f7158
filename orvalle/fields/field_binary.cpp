/*
 * Turns fixed-size values into little-endian bytes and back by shifting, so the layout does not
 * depend on the machine's byte order. Encode and Decode form matching pairs that the header's
 * templates pick by type, and those templates handle scrambling, file access and buffer bounds
 * around them. Callers must supply at least RawSize<T> bytes, since nothing here checks the
 * length.
 */
#include "orvalle/fields/field_binary.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace orvalle::fieldbinary {

namespace {

// Writes the low n bytes, lowest first: 0x1234 with n = 2 gives 34 12. n must not exceed 8, or the
// shift would pass the width of v.
void PutLE(uint64_t v, int n, unsigned char* out) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLE(const unsigned char* in, int n) {
    uint64_t v = 0;
    // Widening before the shift keeps bytes above the fourth from being shifted out of an int.
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return v;
}

}  // namespace

void Encode(int value, unsigned char* out) { PutLE(static_cast<uint32_t>(value), 4, out); }
void Encode(short value, unsigned char* out) { PutLE(static_cast<uint16_t>(value), 2, out); }
void Encode(char value, unsigned char* out) { out[0] = static_cast<unsigned char>(value); }
void Encode(bool value, unsigned char* out) { out[0] = value ? 1 : 0; }
void Encode(uint64_t value, unsigned char* out) { PutLE(value, 8, out); }
void Encode(double value, unsigned char* out) { PutLE(std::bit_cast<uint64_t>(value), 8, out); }
void Encode(float value, unsigned char* out) { PutLE(std::bit_cast<uint32_t>(value), 4, out); }

void Encode(const clsCurrency& value, unsigned char* out) {
    PutLE(static_cast<uint64_t>(value.Units), 8, out);
    PutLE(static_cast<uint32_t>(value.Decimals), 4, out + 8);
    // The padding is written out so that all 16 bytes are defined; Decode ignores it.
    PutLE(0, 4, out + 12);
}

void Encode(const clsDateTime& value, unsigned char* out) { std::memcpy(out, value.Bytes, 8); }

void Decode(const unsigned char* in, int& value) { value = static_cast<int32_t>(static_cast<uint32_t>(GetLE(in, 4))); }
void Decode(const unsigned char* in, short& value) { value = static_cast<int16_t>(static_cast<uint16_t>(GetLE(in, 2))); }
void Decode(const unsigned char* in, char& value) { value = static_cast<char>(in[0]); }
void Decode(const unsigned char* in, bool& value) { value = in[0] != 0; }
void Decode(const unsigned char* in, uint64_t& value) { value = GetLE(in, 8); }
void Decode(const unsigned char* in, double& value) { value = std::bit_cast<double>(GetLE(in, 8)); }
void Decode(const unsigned char* in, float& value) { value = std::bit_cast<float>(static_cast<uint32_t>(GetLE(in, 4))); }

void Decode(const unsigned char* in, clsCurrency& value) {
    value.Units = static_cast<int64_t>(GetLE(in, 8));
    value.Decimals = static_cast<int32_t>(static_cast<uint32_t>(GetLE(in + 8, 4)));
}

void Decode(const unsigned char* in, clsDateTime& value) { std::memcpy(value.Bytes, in, 8); }

// Low group first, with the high bit marking that more follow: AC 02 gives 44 + (2 << 7) = 300 and
// returns 2. value is set only on success.
int ReadRawCount(const unsigned char* p, const unsigned char* end, uint32_t& value) {
    uint32_t v = 0;
    for (int group = 0; group < 5; ++group) {
        if (p == nullptr || end - p <= group) return -1;
        const unsigned char b = p[group];
        v |= static_cast<uint32_t>(b & 0x7F) << (7 * group);
        if ((b & 0x80) == 0) {
            value = v;
            return group + 1;
        }
    }
    return -1;
}

// feof reports the end only after a read has run into it, so this is meant to be asked after
// reading.
bool AtEnd(clsFile& file) {
    return file.Handle == nullptr || std::feof(file.Handle) != 0 || std::ferror(file.Handle) != 0;
}

}  // namespace orvalle::fieldbinary
