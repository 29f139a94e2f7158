/*
 * Stores a date and time in eight bytes and converts it to and from day numbers, doubles, text and
 * packed integers. The bytes run from the year down to the milliseconds of the minute, high byte
 * first, and all zeros mean null. Text, day numbers, doubles and the clock all end in SetFields,
 * which stores only fields that FieldsValid accepts; FromBytes copies first and clears again when
 * the check fails. Day numbers rest on two cumulative tables, days before each year and before
 * each month, which FindTableIndex searches on the way back.
 */
#include "torvbase/clsdatetime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "torvbase/clsstring.h"
#include "torvbase/text.h"

namespace torvbase {

namespace {

constexpr int kMsPerMinute = 60000;
constexpr long long kMsPerDay = 86400000LL;

constexpr bool LeapYear(int year) {
    // Year 0 counts as a common year of 365 days, so 1 January of year 1 is day number 365.
    return year != 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr std::array<int, 10000> BuildDaysBeforeYear() {
    std::array<int, 10000> t{};
    int days = 0;
    for (int y = 0; y < 10000; ++y) {
        t[y] = days;
        days += LeapYear(y) ? 366 : 365;
    }
    return t;
}

constexpr std::array<int, 10000> kDaysBeforeYear = BuildDaysBeforeYear();

int MonthLength(int year, int month) {
    // month must be 1 to 12; the second half of the table is for leap years, so February 2024
    // reads index 13, which holds 29.
    return MonthDays[(LeapYear(year) ? 12 : 0) + month - 1];
}

bool FieldsValid(long long year, long long month, long long day, long long hour, long long minute,
                 long long ms) {
    // The month is checked before MonthLength uses it as an index.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > MonthLength(static_cast<int>(year), static_cast<int>(month))) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && ms >= 0 && ms < kMsPerMinute;
}

// Leading decimal integer of [p, end), held far outside the int range when
// larger, so that callers see an invalid field and products stay in range.
long long LeadingInt(const char* p, const char* end) {
    constexpr long long limit = 100000000000LL;
    return std::clamp<long long>(text::LeadingInt(std::string_view(p, static_cast<size_t>(end - p))), -limit, limit);
}

// Reads the number before the next `sep` (or the rest) from the cursor and
// moves the cursor past the separator.
struct Cursor {
    const char* p;
    const char* end;
    long long Next(char sep) {
        const char* stop = static_cast<const char*>(std::memchr(p, sep, static_cast<size_t>(end - p)));
        if (!stop) stop = end;
        const long long v = LeadingInt(p, stop);
        // When no separator is left the cursor stays at end, and later calls read an empty range
        // as 0, so a time of "10:20" has 0 seconds.
        p = stop < end ? stop + 1 : end;
        return v;
    }
};

clsString MakeText(const char* s) { return clsString(s); }

}  // namespace

const int DaysBeforeMonth[24] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334,
                                 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
const int MonthDays[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                           31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const int* DaysBeforeYear() { return kDaysBeforeYear.data(); }

bool IsLeapYear(int year) { return LeapYear(year); }

// Binary search for the last entry not above the value; the range is halved
// until at most three entries remain, which are decided directly.
int FindTableIndex(int value, const int* table, int lo, int hi) {
    if (value < table[lo]) return -1;
    // Settling both ends first gives the loop its invariant, table[lo] <= value < table[hi]; the
    // table must ascend.
    if (value >= table[hi]) return hi;
    while (hi - lo > 2) {
        const int mid = lo + (hi - lo) / 2;
        if (table[mid] <= value)
            lo = mid;
        else
            hi = mid;
    }
    for (int i = hi; i > lo; --i)
        if (table[i] <= value) return i;
    return lo;
}

clsDateTime::clsDateTime() = default;

clsDateTime::clsDateTime(int year, int month, int day, int hour, int minute, int milliseconds) {
    SetFields(year, month, day, hour, minute, milliseconds);
}

void clsDateTime::SetNull() { std::memset(Bytes, 0, sizeof Bytes); }

bool clsDateTime::SetFields(int year, int month, int day, int hour, int minute, int milliseconds) {
    SetNull();
    if (!FieldsValid(year, month, day, hour, minute, milliseconds)) return false;
    // High byte first, which Compare relies on: 2024 is stored as 7 and 232.
    Bytes[0] = static_cast<unsigned char>(year >> 8);
    Bytes[1] = static_cast<unsigned char>(year & 0xFF);
    Bytes[2] = static_cast<unsigned char>(month);
    Bytes[3] = static_cast<unsigned char>(day);
    Bytes[4] = static_cast<unsigned char>(hour);
    Bytes[5] = static_cast<unsigned char>(minute);
    // Seconds have no byte of their own: 30.25 seconds are 30250 ms, stored as 118 and 42. The top
    // value, 59999, still fits two bytes.
    Bytes[6] = static_cast<unsigned char>(milliseconds >> 8);
    Bytes[7] = static_cast<unsigned char>(milliseconds & 0xFF);
    return true;
}

bool clsDateTime::IsValid() const {
    return FieldsValid(Year(), Month(), Day(), Hour(), Minute(), Milliseconds());
}

int clsDateTime::DaysInMonth() const {
    if (Month() < 1 || Month() > 12) return 0;
    return MonthLength(Year(), Month());
}

int clsDateTime::DayOfYear() const {
    if (Month() < 1 || Month() > 12) return 0;
    return DaysBeforeMonth[(LeapYear(Year()) ? 12 : 0) + Month() - 1] + Day() - 1;
}

int clsDateTime::DayNumber() const {
    if (!IsValid()) return 0;
    return kDaysBeforeYear[Year()] + DayOfYear();
}

bool clsDateTime::FromDayNumber(int n) {
    SetNull();
    const int year = FindTableIndex(n, kDaysBeforeYear.data(), 0, 9999);
    if (year < 0) return false;
    const int d = n - kDaysBeforeYear[year];
    const int half = LeapYear(year) ? 12 : 0;
    const int month = FindTableIndex(d, DaysBeforeMonth + half, 0, 11);
    if (month < 0) return false;
    // SetFields rejects what the searches let through: numbers below 365 land in year 0, and those
    // past the end of 9999 give a day above 31 in December.
    return SetFields(year, month + 1, d - DaysBeforeMonth[half + month] + 1, 0, 0, 0);
}

void clsDateTime::FromDouble(double x) {
    SetNull();
    // The bound lies past the last valid day and keeps the product and the later cast to int in
    // range; NaN leaves the value null.
    if (!std::isfinite(x) || x < 0 || x >= 4.0e6) return;
    // Rounding to whole milliseconds before the split lets a time just short of midnight carry
    // into the next day. 365.5 gives day 365 and 43200000 ms, that is 12:00.
    const long long total = std::llround(x * static_cast<double>(kMsPerDay));
    const long long day = total / kMsPerDay;
    const long long msOfDay = total % kMsPerDay;
    if (!FromDayNumber(static_cast<int>(day))) return;
    const int hour = static_cast<int>(msOfDay / 3600000);
    const int minute = static_cast<int>(msOfDay / 60000 % 60);
    const int ms = static_cast<int>(msOfDay % 60000);
    // The date is read back into the arguments before SetFields clears the bytes.
    SetFields(Year(), Month(), Day(), hour, minute, ms);
}

double clsDateTime::ToDouble() const {
    if (!IsValid()) return 0.0;
    const long long ms = Hour() * 3600000LL + Minute() * 60000LL + Milliseconds();
    return DayNumber() + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

void clsDateTime::Now() {
    static std::mutex guard;
    SetNull();
    const std::time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> lock(guard);
    // localtime may return a buffer shared between calls, so the fields are copied out while the
    // lock is held.
    const std::tm* t = std::localtime(&now);
    if (!t) return;
    // A leap second reported as 60 would make 60000 ms, which FieldsValid rejects, so it is held
    // at 59.
    SetFields(t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min,
              (t->tm_sec > 59 ? 59 : t->tm_sec) * 1000);
}

void clsDateTime::Parse(const clsString& text) { Parse(text.GetText(), text.Length()); }

void clsDateTime::Parse(const char* text, int length) {
    SetNull();
    if (!text || length <= 0) return;
    const char* end = text + length;

    if (length > 7 && text[4] == '-' && text[7] == '-') {
        // ISO: year-month-day, then after a "T" hour:minute:seconds.
        Cursor c{text, end};
        const long long year = c.Next('-');
        const long long month = c.Next('-');
        const long long day = c.Next('T');
        long long hour = 0, minute = 0, seconds = 0;
        const char* t = static_cast<const char*>(std::memchr(text, 'T', static_cast<size_t>(length)));
        if (t) {
            hour = c.Next(':');
            minute = c.Next(':');
            seconds = c.Next(':');
        }
        if (FieldsValid(year, month, day, hour, minute, seconds * 1000))
            SetFields(int(year), int(month), int(day), int(hour), int(minute), int(seconds * 1000));
        return;
    }

    std::string copy(text, static_cast<size_t>(length));
    for (char& ch : copy) {
        if (ch == '-')
            ch = '/';
        else if (ch == '.')
            ch = ':';
    }
    if ((copy.size() == 6 || copy.size() == 8) && copy.find('/') == std::string::npos) {
        // The rear slash goes in first so that the front one does not shift its position: "010324"
        // becomes "0103/24", then "01/03/24".
        copy.insert(4, 1, '/');  // ddmmyy, ddmmyyyy
        copy.insert(2, 1, '/');
    }
    const char* p = copy.data();
    const char* e = p + copy.size();
    if (copy.find('/') == std::string::npos) {
        const long long n = LeadingInt(p, e);
        if (n >= INT32_MIN && n <= INT32_MAX) FromDayNumber(static_cast<int>(n));
        return;
    }
    Cursor c{p, e};
    const long long day = c.Next('/');
    const long long month = c.Next('/');
    long long year = c.Next(' ');
    // 24 becomes 2024, 39 becomes 2039 and 40 becomes 1940; years from 100 up stay as they are. A
    // missing year reads as 0 and so becomes 2000.
    if (year < 40)
        year += 2000;
    else if (year <= 99)
        year += 1900;
    const long long hour = c.Next(':');
    const long long minute = c.Next(':');
    const long long seconds = c.Next(' ');
    const long long extra = c.Next(' ');
    // A number after a further blank adds milliseconds: "1/3/2024 10:20:30 250" gives 30250.
    const long long ms = seconds * 1000 + extra;
    if (FieldsValid(year, month, day, hour, minute, ms))
        SetFields(int(year), int(month), int(day), int(hour), int(minute), int(ms));
}

clsString clsDateTime::DateText() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", Day(), Month(), Year());
    return MakeText(buf);
}

clsString clsDateTime::TimeText() const {
    char buf[32];
    const int ms = Milliseconds();
    if (ms % 1000 != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", Hour(), Minute(), ms / 1000, ms % 1000);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", Hour(), Minute(), ms / 1000);
    return MakeText(buf);
}

clsString clsDateTime::Format() const {
    if (Day() == 0) return clsString();
    clsString out = DateText();
    if (Hour() != 0 || Minute() != 0 || Milliseconds() != 0) {
        out += " ";
        out += TimeText();
    }
    return out;
}

clsString clsDateTime::FormatISO() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", Year(), Month(), Day());
    clsString out = MakeText(buf);
    if (Day() != 0) {
        out += " ";
        out += TimeText();
    }
    return out;
}

clsString clsDateTime::ToBytes() const {
    clsString out;
    // The bytes may hold zeros, so the length 8 is passed and readers must go by the length, not
    // by a terminator; null gives an empty text.
    if (Day() != 0) out.Assign(8, reinterpret_cast<const char*>(Bytes), 0);
    return out;
}

bool clsDateTime::FromBytes(const unsigned char* bytes) {
    std::memcpy(Bytes, bytes, sizeof Bytes);
    if (IsValid()) return true;
    SetNull();
    return false;
}

uint64_t clsDateTime::ToPacked() const {
    uint64_t v = 0;
    // Bytes[0] ends in the lowest eight bits whatever the machine's byte order, so packed values
    // do not sort by date; Compare does that.
    for (int i = 7; i >= 0; --i) v = (v << 8) | Bytes[i];
    return v;
}

bool clsDateTime::FromPacked(uint64_t packed) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(packed >> (8 * i));
    return FromBytes(b);
}

int clsDateTime::Compare(const clsDateTime& other) const {
    // memcmp compares unsigned bytes from the front, so the year decides first and the
    // milliseconds last, and null sorts before every valid date.
    const int r = std::memcmp(Bytes, other.Bytes, sizeof Bytes);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// clsString members that convert to and from clsDateTime.
clsString::clsString(const clsDateTime& value) : clsString(value.Format()) {}

void clsString::ToDateTime(clsDateTime& out) const { out.Parse(*this); }

}  // namespace torvbase
