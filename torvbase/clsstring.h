// clsString: the 8-bit text type of the whole program.
//
// A string owns one heap buffer of capacity + 2 bytes, so a text of capacity
// bytes always has room for its NUL terminator and one spare byte. Appending
// grows the buffer geometrically (by half again, at least to what is needed),
// so a text built by appending takes linear time; every other operation that
// needs more room reallocates to exactly the size it needs. Letters compare without
// regard to ASCII case; nothing here depends on the locale.
#pragma once

#include <cstdint>

namespace torvbase {

class clsString;
class clsDateTime;
class clsFile;
class clsCStrings;
class clsStrings;

// The one empty string; read-only for the whole run (defined in globals.cpp).
extern const clsString EmptyString;

// The byte CharPtr points at when an index lies outside the text.
inline constexpr char NullChar = '\0';

// Longest string that may be stored in a file (readers refuse longer ones).
inline constexpr int StoredStringMaxLength = 0xA00000;

// Assign flags.
inline constexpr int AssignLineEnds = 0x01;  // CR and LF outside quotes become blanks
inline constexpr int AssignTrim = 0x02;      // drop leading and trailing blanks
inline constexpr int AssignBlanks = 0x04;    // drop blanks not between two letters/digits

// CompareText modes and options.
inline constexpr int CompareOrder = 0x01;       // three-way result
inline constexpr int CompareEqual = 0x02;       // 1 when equal
inline constexpr int CompareContains = 0x10;    // this contains text
inline constexpr int CompareStartsWith = 0x20;  // this starts with text
inline constexpr int CompareEndsWith = 0x40;    // this ends with text
inline constexpr int ComparePattern = 0x80;     // text is a "%" pattern (the rule of text_search.h)
inline constexpr int CompareIgnoreTrailingBlanks = 0x100;
inline constexpr int CompareExact = 0x200;        // same bytes, case-sensitive
inline constexpr int CompareContainedIn = 0x400;  // this occurs within text

class clsString {
public:
    // Construction -------------------------------------------------------
    constexpr clsString() noexcept {}
    clsString(const char* text);
    clsString(const clsString& other);
    clsString(clsString&& other) noexcept;
    explicit clsString(int value, int minDigits = 0);
    explicit clsString(int64_t value);
    explicit clsString(char c);
    clsString(char c, int count);
    explicit clsString(double value, int decimals = -1);
    explicit clsString(const clsDateTime& value);
    virtual ~clsString();

    // Assignment and storage ---------------------------------------------
    clsString& Assign(int len, const char* text, int flags = 0);
    clsString& operator=(const char* text);
    clsString& operator=(const clsString& other);
    clsString& operator=(char c);
    clsString& operator=(int value);
    void CopyFrom(const clsString& other);
    virtual void Clear(bool freeBuffer = false, bool zeroFill = false);
    void Free();
    bool Reserve(int capacity, bool keepText = true, bool zeroFill = false);

    int Length() const { return (m_text == nullptr || m_length < 0) ? 0 : m_length; }
    int Size() const { return m_length; }
    int Capacity() const { return m_capacity; }
    bool IsEmpty() const { return Length() == 0; }
    char* GetText() { return m_text; }
    const char* GetText() const { return m_text; }
    const char* CharPtr(int i) const;
    char SetAt(int i, char c, bool grow = false);

    // Appending and concatenation ----------------------------------------
    clsString& Append(const char* text, int len = -1);
    clsString& operator+=(const clsString& other);
    clsString& operator+=(const char* text);
    clsString operator+(const char* text) const;
    clsString operator+(const clsString& other) const;

    // Comparison (ASCII case-blind) ----------------------------------------
    bool operator==(const char* text) const;
    bool operator==(const clsString& other) const;
    bool operator!=(const clsString& other) const { return !(*this == other); }
    bool operator>(const clsString& other) const;
    bool operator<(const clsString& other) const;

    // Numbers from text ----------------------------------------------------
    int ToInt(int defaultValue = 0) const;
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    double ToDouble(double defaultValue = 0.0) const;
    static uint64_t ParseUnsigned(const char* p, const char** end, char ignored);
    static double ParseDouble(const char* p);
    // The integer part of what ParseDouble reads, exact; false when it does
    // not fit in 64 bits or an exponent follows (ParseDouble then decides).
    static bool ParseWholeNumber(const char* p, uint64_t& magnitude, bool& negative);
    void ToDateTime(clsDateTime& out) const;

    // Numbers to text ------------------------------------------------------
    clsString& FromUInt64(uint64_t value, bool negative = false, int base = 10, int minDigits = 0);
    clsString& FromDouble(double value, int decimals = -1);
    clsString& AssignHex8(unsigned int value);

    // Byte-buffer writers --------------------------------------------------
    bool PutBytes(const void* data, int len, int& pos);
    bool PutSizedInt(int64_t value, int& pos);
    clsString& AppendVarUInt(unsigned int value);
    clsString& AppendByte(char b);

    // Whole files and stored strings ---------------------------------------
    virtual int LoadFromFile(const clsString& path);
    virtual bool SaveToFile(const clsString& path, bool overwrite);
    bool ReadFromFile(clsFile& file);

    // Search -----------------------------------------------------------------
    int IndexOf(char c, int from = 0) const;
    int Find(const clsString& what, int from = 0, char quote1 = '\0', char quote2 = '\0') const;
    int CompareText(const char* text, int flags, int len = -1) const;

    // Pieces -----------------------------------------------------------------
    clsString BeforeChar(char c) const;
    clsString AfterChar(char c) const;
    clsString AfterLastChar(char c) const;
    clsString Left(int n) const;
    clsString Right(int n) const;
    clsString Mid(int from, int count = -1) const;
    clsString MidToEnd(int from) const;
    clsString SuffixFrom(int from) const;

    // Token readers (pos -1 means the text is used up) -----------------------
    clsString NextEnclosed(char open, char close, int& pos) const;
    clsString NextToken(char sep, int& pos, bool quoteAware = false, bool skipEmpty = false) const;
    clsString NthToken(char sep, int& pos, int n) const;
    int SplitToList(const char* separators, clsCStrings& out, bool quoteEndsToken, char quote,
                    char escape, const clsString& openMark = EmptyString,
                    const clsString& closeMark = EmptyString) const;
    int ParseKeywords(const clsCStrings& keywords, clsStrings& out) const;
    bool GetKeywordValues(clsString& key1, clsString& key2) const;

    // Small parsers ------------------------------------------------------------
    int ClockToSeconds() const;
    int ParseCellAddress(int& row, int& col) const;

    // Editing in place -----------------------------------------------------------
    clsString& Insert(int pos, const clsString& text);
    char InsertChar(int pos, char c);
    clsString& Delete(int pos, int count);
    clsString& CutLeft(int n);
    clsString& CutRight(int n);
    clsString& SetLength(int n);
    int CutAtLastChar(char c, bool clearIfAbsent = false);
    clsString& TrimChar(char c, bool alsoRight, bool onlyRight);
    clsString& TrimRightChar(char c);
    clsString& PadRight(char c, int width);
    clsString& PadLeft(char c, int width);
    clsString& RemoveChar(char c);
    clsString& NormalizeBlanks();
    clsString& Replace(const clsString& find, const clsString& with);
    clsString& Reverse(int unitSize = 1);
    clsString& Unquote(char q = '\0');

    // Edited copies ----------------------------------------------------------------
    clsString Replaced(const clsString& find, const clsString& with) const;
    clsString ToUpper() const;
    clsString ToLower() const;
    clsString Capitalize() const;
    clsString ToProperCase() const;
    clsString Quote(char q) const;
    clsString XmlEscape() const;
    clsString UnescapeC() const;

    // Paths ("/" written, "\" read as a separator too) ------------------------------
    clsString& JoinPath(const clsString& base);
    static clsString CombinePath(const clsString& base, const clsString& relative);
    clsString ExtractFolder() const;
    clsString ExtractFileName(bool keepExtension = true, bool withFolder = false) const;
    clsString& SetExtension(const clsString& extension);

    // Encodings ------------------------------------------------------------------
    clsString& StripUtf8Bom();
    clsString ToUtf8() const;
    clsString& ToWide();
    clsString ToWideUtf8() const;

    // Digest -----------------------------------------------------------------------
    clsString MD5() const;

    // Keyed scrambler (reversible obfuscation of stored bytes; not encryption) -----
    int ScrambleKey(const clsString& keyText) const;
    clsString& Scramble(const clsString& keyText);
    clsString& Unscramble(const clsString& keyText);

private:
    bool Grow(int capacity);
    bool GrowForAppend(int needed);
    void AssignNormalised(int len, const char* text, int flags);

    char* m_text = nullptr;  // null while the string has no buffer
    int32_t m_length = 0;    // bytes in use, without the terminator
    int32_t m_capacity = 0;  // usable size of the buffer (allocated: capacity + 2)
};

clsString operator+(const char* text, const clsString& s);

// A blank followed by text, or an empty string when text is empty.
clsString SpacePrefixed(const clsString& text);

// The keyed byte scrambler behind stored strings and binary field values.
// Key 0, a null buffer or len < 1 leave the bytes alone.
void ScrambleBuffer(int key, void* buffer, int len);
void UnscrambleBuffer(int key, void* buffer, int len);

}  // namespace torvbase
