// Dates and times: SDate (a calendar date), STime (a time of day), STimeSpan
// (a length of time) and SDateTime (a point in time, kept in UTC milliseconds
// and read in any STimeZone), with the civil-calendar helpers they share.
// The current time comes from the system clock unless a test has installed
// its own clock (SetClock).
#pragma once

#include <cstdint>
#include <functional>

#include "kestrel/stimezone.h"

namespace Kestrel400 {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1-12
// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);
// 0 Sunday .. 6 Saturday.
int WeekdayOfDays(int64_t days);
int64_t FloorDiv(int64_t value, int64_t divisor);

class SDate {
  public:
    SDate() = default;
    // A day of 100 stands for the month's last day.
    SDate(int year, int month, int day);
    bool IsValid() const;
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    int DayOfWeek() const;  // 0 Sunday .. 6 Saturday
    int64_t DaysSinceEpoch() const { return DaysFromCivil(m_year, m_month, m_day); }
    friend bool operator==(const SDate&, const SDate&) = default;
    friend auto operator<=>(const SDate&, const SDate&) = default;

  private:
    int m_year = 0, m_month = 0, m_day = 0;
};

class STime {
  public:
    STime() = default;
    STime(int hour, int minute, int second = 0, int millisecond = 0);
    bool IsValid() const;
    int Hour() const { return m_hour; }
    int Minute() const { return m_minute; }
    int Second() const { return m_second; }
    int Millisecond() const { return m_millisecond; }
    int64_t MillisecondsInDay() const;

  private:
    int m_hour = 0, m_minute = 0, m_second = 0, m_millisecond = 0;
};

class STimeSpan {
  public:
    STimeSpan() = default;
    STimeSpan(int64_t days, int hours, int minutes, int seconds);
    int64_t GetTotalSeconds() const { return m_seconds; }

  private:
    int64_t m_seconds = 0;
};

class SDateTime {
  public:
    // The invalid date-time.
    SDateTime() = default;
    // A wall-clock date and time of zone; invalid when the date or the time is.
    SDateTime(const SDate& date, const STime& time, const STimeZone& zone);
    static SDateTime FromUtcMilliseconds(int64_t ms);

    static SDateTime GetCurrentDateTime();
    static int64_t CurrentUtcSeconds();
    // Installs a clock (UTC milliseconds) for the current time; an empty one
    // restores the system clock. For tests.
    static void SetClock(std::function<int64_t()> clock);

    bool IsValid() const { return m_valid; }
    int64_t UtcMilliseconds() const { return m_ms; }
    SDate GetDate(const STimeZone& zone) const;
    STime GetTime(const STimeZone& zone) const;
    int DayOfWeek(const STimeZone& zone) const;  // 0 Sunday .. 6 Saturday
    // The same point cut to whole seconds.
    SDateTime WholeSeconds() const;

    friend bool operator==(const SDateTime& a, const SDateTime& b) {
        return a.m_valid == b.m_valid && (!a.m_valid || a.m_ms == b.m_ms);
    }
    friend bool operator<(const SDateTime& a, const SDateTime& b) {
        return a.m_valid != b.m_valid ? !a.m_valid : a.m_ms < b.m_ms;
    }

  private:
    int64_t LocalMilliseconds(const STimeZone& zone) const;
    bool m_valid = false;
    int64_t m_ms = 0;
};

}  // namespace Kestrel400
