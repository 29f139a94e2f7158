// The keyed byte scrambler: a reversible obfuscation of stored bytes (stored
// strings, binary field values, blob files). It hides text from a casual
// look; it is no protection against anyone who wants to read the data.
//
// Each byte is combined by exclusive or with the low byte of a 32-bit running
// value, which starts at the key and after every byte is stirred with the key,
// the scrambled byte and the byte's position. Both directions feed the
// scrambled form of the byte into the running value, so they stay in step.
// Files depend on these constants: never change them.
#include <utility>

#include "torvbase/clsstring.h"

namespace torvbase {

namespace {

constexpr uint32_t kAddend = 0x2F6B39D5u;
constexpr uint32_t kMixConstant = 0xA5C3E1B7u;
constexpr int kSecondPassKey = 0x5A;

constexpr uint32_t NextRunning(uint32_t running, uint32_t key, unsigned char scrambled, int position) {
    running ^= key + scrambled;
    running += kAddend;
    running ^= running >> 1;
    running += static_cast<uint32_t>(position & 7);
    running -= static_cast<uint32_t>((position >> 3) & 3);
    if (position % 5 != 4) running ^= kMixConstant;
    return running;
}

}  // namespace

void ScrambleBuffer(int key, void* buffer, int len) {
    if (key == 0 || buffer == nullptr || len < 1) return;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    const uint32_t k = static_cast<uint32_t>(key);
    uint32_t running = k;
    for (int i = 0; i < len; ++i) {
        p[i] = static_cast<unsigned char>(p[i] ^ (running & 0xFF));
        running = NextRunning(running, k, p[i], i);
    }
}

void UnscrambleBuffer(int key, void* buffer, int len) {
    if (key == 0 || buffer == nullptr || len < 1) return;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    const uint32_t k = static_cast<uint32_t>(key);
    uint32_t running = k;
    for (int i = 0; i < len; ++i) {
        const unsigned char scrambled = p[i];
        p[i] = static_cast<unsigned char>(scrambled ^ (running & 0xFF));
        running = NextRunning(running, k, scrambled, i);
    }
}

// The key of Scramble: a start value picked by the text's length, then every
// character of the key text folded in.
int clsString::ScrambleKey(const clsString& keyText) const {
    static constexpr uint32_t kStart[16] = {
        0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u,
        0xCBBB9D5Du, 0x629A292Au, 0x9159015Au, 0x152FECD8u, 0x67332667u, 0x8EB44A87u,
        0xDB0C2E0Du, 0x47B5481Du, 0xBB67AE85u, 0x6A09E667u};
    uint32_t value = kStart[static_cast<uint32_t>(Length()) & 15u] ^ 0x7F4A7C15u;
    const char* p = keyText.GetText();
    for (int i = 0; i < keyText.Length(); ++i) {
        const uint32_t c = static_cast<unsigned char>(p[i]);
        value += c;
        value *= 0x01000193u;
        value ^= c + 0x9Du;
    }
    return static_cast<int>(value);
}

clsString& clsString::Scramble(const clsString& keyText) {
    const int len = Length();
    if (len == 0) return *this;
    if (len > (INT32_MAX - 4) / 2) return *this;
    const int k = ScrambleKey(keyText);
    ScrambleBuffer(k, m_text, len);
    std::swap(m_text[0], m_text[len - 1]);
    ScrambleBuffer(k ^ kSecondPassKey, m_text, len);
    static constexpr char hex[] = "0123456789ABCDEF";
    clsString text;
    if (!text.Reserve(2 * len + 1, false, false)) return *this;
    char* out = text.GetText();
    for (int i = 0; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(m_text[i]);
        out[2 * i] = hex[b >> 4];
        out[2 * i + 1] = hex[b & 0xF];
    }
    text.m_length = 2 * len;
    out[2 * len] = '\0';
    std::swap(m_text, text.m_text);
    std::swap(m_length, text.m_length);
    std::swap(m_capacity, text.m_capacity);
    return *this;
}

clsString& clsString::Unscramble(const clsString& keyText) {
    const int len = Length();
    if (len == 0) return *this;
    auto nibble = [](char c) {
        return c <= '9' ? static_cast<unsigned>(static_cast<unsigned char>(c) - '0')
                        : static_cast<unsigned>(static_cast<unsigned char>(c) - 'A' + 10);
    };
    const int n = len / 2;
    for (int i = 0; i < n; ++i) {
        m_text[i] = static_cast<char>(((nibble(m_text[2 * i]) << 4) | (nibble(m_text[2 * i + 1]) & 0xF)) & 0xFF);
    }
    m_length = n;
    m_text[n] = '\0';
    if (n == 0) return *this;
    const int k = ScrambleKey(keyText);
    UnscrambleBuffer(k ^ kSecondPassKey, m_text, n);
    std::swap(m_text[0], m_text[n - 1]);
    UnscrambleBuffer(k, m_text, n);
    return *this;
}

}  // namespace torvbase
