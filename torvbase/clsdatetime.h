// clsDateTime: a calendar moment packed into eight bytes whose byte order is
// time order: year (16 bits, high byte first), month, day, hour, minute,
// milliseconds within the minute (16 bits, high byte first). All eight bytes
// zero is the null date-time; every failed conversion produces it.
#pragma once

#include <cstdint>

namespace torvbase {

class clsString;

// Index of the last entry of the ascending table[lo..hi] that is not above
// value; -1 when value is below table[lo].
int FindTableIndex(int value, const int* table, int lo, int hi);

// Days before 1 January of each year 0..9999, counted from 1 January of year 0.
const int* DaysBeforeYear();
extern const int DaysBeforeMonth[24];  // common year, then leap year
extern const int MonthDays[24];        // common year, then leap year

class clsDateTime {
public:
    unsigned char Bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    clsDateTime();
    // The given moment, or null when it is not a valid date-time.
    clsDateTime(int year, int month, int day, int hour = 0, int minute = 0, int milliseconds = 0);

    int Year() const { return (Bytes[0] << 8) | Bytes[1]; }
    int Month() const { return Bytes[2]; }
    int Day() const { return Bytes[3]; }
    int Hour() const { return Bytes[4]; }
    int Minute() const { return Bytes[5]; }
    int Milliseconds() const { return (Bytes[6] << 8) | Bytes[7]; }

    bool IsNull() const { return Day() == 0; }
    void SetNull();
    bool IsValid() const;
    // Stores the fields when they form a valid date-time, else null; returns validity.
    bool SetFields(int year, int month, int day, int hour, int minute, int milliseconds);

    int DaysInMonth() const;
    int DayOfYear() const;  // zero-based

    // Date from a day number (time 00:00); null and false when not valid.
    bool FromDayNumber(int dayNumber);
    int DayNumber() const;  // 0 for an invalid value

    // Day count: day number plus the time of day as fraction. FromDouble
    // rounds to the nearest millisecond.
    void FromDouble(double x);
    double ToDouble() const;

    void Now();
    void Parse(const clsString& text);
    void Parse(const char* text, int length);

    clsString DateText() const;
    clsString TimeText() const;
    clsString Format() const;
    clsString FormatISO() const;
    // The eight packed bytes as text; empty for a null value.
    clsString ToBytes() const;
    // Takes eight packed bytes; an invalid result becomes null (returns false).
    bool FromBytes(const unsigned char* bytes);

    // The eight bytes as one 64-bit integer, byte 0 lowest.
    uint64_t ToPacked() const;
    bool FromPacked(uint64_t packed);

    int Compare(const clsDateTime& other) const;  // byte by byte: -1, 0, 1
    bool operator==(const clsDateTime& other) const { return Compare(other) == 0; }
    bool operator!=(const clsDateTime& other) const { return Compare(other) != 0; }
    bool operator<(const clsDateTime& other) const { return Compare(other) < 0; }
    bool operator>(const clsDateTime& other) const { return Compare(other) > 0; }
};

bool IsLeapYear(int year);

}  // namespace torvbase
