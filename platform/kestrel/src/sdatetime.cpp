/*
 * Converts between calendar dates, times of day and UTC milliseconds since 1970-01-01, with a
 * count of days as the meeting point. An SDateTime is built from local parts through the zone's
 * ToUtc; reading parts back adds the zone's offset and splits the sum. The splits use floor
 * division, so that instants before 1970 fall on the right day. The current time comes from the
 * system clock unless a replacement, shared by the whole process under a lock, is set.
 */
#include "kestrel/sdatetime.h"

#include <chrono>
#include <mutex>

namespace Kestrel400 {

namespace {

std::mutex g_clockLock;
std::function<int64_t()> g_clock;

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days makes SDate::IsValid refuse every day of such a month.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t q = value / divisor;
    // Plain division rounds toward zero. FloorDiv(-1, 1000) starts with 0 and is corrected to -1.
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
    return q;
}

// The civil-calendar conversions of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 +
    // 135080 - 719468 = 0.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this
    // gives 145999 / 365 = 399; without the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Sunday is 0. Day 0 gives 11 % 7 = 4, a Thursday; day -1 gives 10 % 7 = 3. Adding 11 keeps the
// sum positive for negative days.
int WeekdayOfDays(int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

SDate::SDate(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {
    // Day 100 stands for the last day of the month.
    if (day == 100) m_day = DaysInMonth(year, month);
}

bool SDate::IsValid() const {
    return m_year >= 1 && m_year <= 9999 && m_day >= 1 && m_day <= DaysInMonth(m_year, m_month);
}

int SDate::DayOfWeek() const { return WeekdayOfDays(DaysSinceEpoch()); }

STime::STime(int hour, int minute, int second, int millisecond)
    : m_hour(hour), m_minute(minute), m_second(second), m_millisecond(millisecond) {}

bool STime::IsValid() const {
    return m_hour >= 0 && m_hour < 24 && m_minute >= 0 && m_minute < 60 && m_second >= 0 && m_second < 60 &&
           m_millisecond >= 0 && m_millisecond < 1000;
}

int64_t STime::MillisecondsInDay() const {
    return ((static_cast<int64_t>(m_hour) * 60 + m_minute) * 60 + m_second) * 1000 + m_millisecond;
}

STimeSpan::STimeSpan(int64_t days, int hours, int minutes, int seconds)
    : m_seconds(((days * 24 + hours) * 60 + minutes) * 60 + seconds) {}

SDateTime::SDateTime(const SDate& date, const STime& time, const STimeZone& zone) {
    if (!date.IsValid() || !time.IsValid()) return;
    const int64_t localSeconds = date.DaysSinceEpoch() * 86400 + time.MillisecondsInDay() / 1000;
    // ToUtc works in whole seconds, so the milliseconds are added back afterwards.
    m_ms = zone.ToUtc(localSeconds) * 1000 + time.Millisecond();
    m_valid = true;
}

SDateTime SDateTime::FromUtcMilliseconds(int64_t ms) {
    SDateTime t;
    t.m_ms = ms;
    t.m_valid = true;
    return t;
}

SDateTime SDateTime::GetCurrentDateTime() {
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> guard(g_clockLock);
        clock = g_clock;
    }
    // Called on a copy outside the lock, so a clock may itself call SetClock without a deadlock.
    if (clock) return FromUtcMilliseconds(clock());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return FromUtcMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int64_t SDateTime::CurrentUtcSeconds() { return FloorDiv(GetCurrentDateTime().m_ms, 1000); }

void SDateTime::SetClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    g_clock = std::move(clock);
}

int64_t SDateTime::LocalMilliseconds(const STimeZone& zone) const {
    return m_ms + static_cast<int64_t>(zone.OffsetAt(FloorDiv(m_ms, 1000))) * 1000;
}

SDate SDateTime::GetDate(const STimeZone& zone) const {
    if (!m_valid) return SDate();
    int y = 0, m = 0, d = 0;
    CivilFromDays(FloorDiv(LocalMilliseconds(zone), 86400000), y, m, d);
    return SDate(y, m, d);
}

STime SDateTime::GetTime(const STimeZone& zone) const {
    if (!m_valid) return STime();
    const int64_t local = LocalMilliseconds(zone);
    // Stays within 0 to 86399999 even before 1970: local -1 gives 86399999, which is 23:59:59.999.
    const int64_t inDay = local - FloorDiv(local, 86400000) * 86400000;
    return STime(static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                 static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
}

int SDateTime::DayOfWeek(const STimeZone& zone) const { return GetDate(zone).DayOfWeek(); }

SDateTime SDateTime::WholeSeconds() const {
    if (!m_valid) return *this;
    return FromUtcMilliseconds(FloorDiv(m_ms, 1000) * 1000);
}

}  // namespace Kestrel400
