// Time zones from the system's time-zone database and the dates read in them:
// offsets on both sides of daylight-saving changes in two zones, wall times
// that a change skips or repeats, the zone texts of the resource table, the
// local zone from TZ, and the calendar rules of SDate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestrel/sdatetime.h"
#include "kestrel/sresmanager.h"
#include "kestrel/stimezone.h"

namespace {

using Kestrel400::SDate;
using Kestrel400::SDateTime;
using Kestrel400::STime;
using Kestrel400::STimeZone;
using Kestrel400::SWCharString;

// Turns a civil date and time into a count of seconds; 01:30 adds 3600 + 1800 = 5400 to the day's
// start. Nothing here knows a zone, so the tests also use it to write wall times as plain numbers.
int64_t Utc(int y, int mo, int d, int h, int mi) {
    return Kestrel400::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60;
}

// Restores TZ when it goes.
class ScopedTz {
  public:
    // A null value removes TZ for the lifetime of the object.
    explicit ScopedTz(const char* value) {
        // The old text is copied before setenv runs, because changing the environment may
        // invalidate the pointer from getenv. The comma joins both assignments under the one if.
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        if (value)
            setenv("TZ", value, 1);
        else
            unsetenv("TZ");
    }
    ~ScopedTz() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
    }

  private:
    std::string m_old;
    // Tells a TZ that was not set from one that was set to empty text, so the destructor can unset
    // it in the first case.
    bool m_had = false;
};

// The rows for 2024 come in pairs, one minute before a change and exactly at it, so a change
// applied a minute early or late fails. The switch belongs to the later instant: Berlin at 01:00
// UTC on 31 March is already at 7200.
TEST(TimeZone, OffsetsAroundDaylightSavingChangesInTwoZones) {
    struct Case {
        const char* zone;
        int64_t utc;
        int offset;
        bool daylight;
        const char16_t* name;
    } cases[] = {
        // Berlin: 31 March 2024 01:00 UTC to summer time, 27 October 2024 01:00 UTC back.
        {"Europe/Berlin", Utc(2024, 3, 31, 0, 59), 3600, false, u"CET"},
        {"Europe/Berlin", Utc(2024, 3, 31, 1, 0), 7200, true, u"CEST"},
        {"Europe/Berlin", Utc(2024, 10, 27, 0, 59), 7200, true, u"CEST"},
        {"Europe/Berlin", Utc(2024, 10, 27, 1, 0), 3600, false, u"CET"},
        // New York: 10 March 2024 07:00 UTC, 3 November 2024 06:00 UTC.
        {"America/New_York", Utc(2024, 3, 10, 6, 59), -18000, false, u"EST"},
        {"America/New_York", Utc(2024, 3, 10, 7, 0), -14400, true, u"EDT"},
        {"America/New_York", Utc(2024, 11, 3, 5, 59), -14400, true, u"EDT"},
        {"America/New_York", Utc(2024, 11, 3, 6, 0), -18000, false, u"EST"},
        // Far beyond the file's transitions the zone's rule text decides.
        {"Europe/Berlin", Utc(2090, 7, 1, 12, 0), 7200, true, u"CEST"},
        {"America/New_York", Utc(2090, 1, 15, 12, 0), -18000, false, u"EST"},
        // Southern hemisphere: summer time spans the new year.
        {"Australia/Sydney", Utc(2090, 1, 15, 0, 0), 39600, true, u"AEDT"},
        {"Australia/Sydney", Utc(2090, 7, 15, 0, 0), 36000, false, u"AEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.utc));
        const STimeZone zone(SWCharString(c.zone));
        ASSERT_TRUE(zone.IsValid());
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails the check below.
        bool daylight = !c.daylight;
        EXPECT_EQ(c.offset, zone.OffsetAt(c.utc, &daylight));
        EXPECT_EQ(c.daylight, daylight);
        EXPECT_EQ(c.name, zone.NameAt(c.utc).str());
        // OffsetAt answers in seconds, StandardOffsetAt in minutes and without the daylight hour.
        // New York in summer: -14400 / 60 - 60 = -300.
        EXPECT_EQ(c.offset / 60 - (c.daylight ? 60 : 0), zone.StandardOffsetAt(c.utc));
    }
}

// ToUtc must choose one instant where the clock gives none or two. The skipped 02:30 less winter
// time's one hour is 01:30 UTC, the same instant as 03:30 summer time. The repeated 02:30 occurs
// at 00:30 and at 01:30 UTC, and the first is taken.
TEST(TimeZone, WallTimesThatAChangeSkipsOrRepeats) {
    const STimeZone berlin(SWCharString("Europe/Berlin"));
    struct Case {
        int64_t local;
        int64_t utc;
    } cases[] = {
        {Utc(2024, 3, 31, 1, 30), Utc(2024, 3, 31, 0, 30)},   // before the change
        {Utc(2024, 3, 31, 2, 30), Utc(2024, 3, 31, 1, 30)},   // skipped: read with winter time
        {Utc(2024, 3, 31, 3, 30), Utc(2024, 3, 31, 1, 30)},   // after the change
        {Utc(2024, 10, 27, 2, 30), Utc(2024, 10, 27, 0, 30)}, // repeated: the earlier one
        {Utc(2024, 10, 27, 3, 30), Utc(2024, 10, 27, 2, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(c.utc, berlin.ToUtc(c.local));
    }
}

TEST(TimeZone, ZoneTextsOfTheResourceTableNameDatabaseZones) {
    int zones = 0;
    // The zone texts sit at even ids only: (46146 - 46000) / 2 + 1 = 74 of them, the count checked
    // after the loop.
    for (unsigned int id = 46000; id <= 46146; id += 2) {
        SCOPED_TRACE(id);
        const SWCharString text = Kestrel400::SResManager::LoadStringW(id);
        ASSERT_FALSE(text.isEmpty());
        // Goes from text to id and from id to zone; the zone built from the text directly must
        // then agree with the one built from the id.
        EXPECT_EQ(id, STimeZone::ResourceIdOf(text));
        STimeZone zone;
        ASSERT_TRUE(STimeZone::FromResourceId(id, zone));
        EXPECT_TRUE(zone.IsValid()) << zone.DatabaseName();
        EXPECT_EQ(zone.DatabaseName(), STimeZone(text).DatabaseName());
        ++zones;
    }
    EXPECT_EQ(74, zones);
    // A default zone is UTC, and a failed lookup must leave it that way. 46001 is odd, so it names
    // no zone text.
    STimeZone untouched;
    EXPECT_FALSE(STimeZone::FromResourceId(46001, untouched));
    EXPECT_EQ("UTC", untouched.DatabaseName());

    const STimeZone berlin(SWCharString(u"(GMT+01:00, DST) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"));
    EXPECT_EQ("Europe/Berlin", berlin.DatabaseName());
    // In January Berlin is on winter time, so true here means that the zone observes daylight
    // saving, not that it is in force at that instant.
    EXPECT_TRUE(berlin.DSTEnabledAt(Utc(2024, 1, 1, 0, 0)));
    const STimeZone tokyo(SWCharString(u"(GMT+09:00, No DST) Osaka, Sapporo, Tokyo"));
    EXPECT_FALSE(tokyo.DSTEnabledAt(Utc(2024, 1, 1, 0, 0)));
    EXPECT_EQ(540, tokyo.StandardOffsetAt(Utc(2024, 1, 1, 0, 0)));
}

TEST(TimeZone, NamesOutsideTheDatabaseAreUtcAndInvalid) {
    // Besides unknown and empty names, path-like ones are refused. The fourth would lead to
    // Berlin's entry if followed as a path, yet it is no zone name.
    for (const char* name : {"Nowhere/Atlantis", "../../etc/passwd", "/etc/localtime", "Europe/../Europe/Berlin", ""}) {
        SCOPED_TRACE(name);
        const STimeZone zone{SWCharString(name)};
        EXPECT_FALSE(zone.IsValid());
        EXPECT_EQ(0, zone.OffsetAt(Utc(2024, 7, 1, 0, 0)));
    }
}

TEST(TimeZone, LocalZoneComesFromTz) {
    {
        // The colon before the zone name is accepted. July is daylight time in New York, four
        // hours behind UTC, hence -240 minutes. The block ends the override before the next one
        // starts.
        ScopedTz tz(":America/New_York");
        EXPECT_EQ(-240, STimeZone(STimeZone::TZ_Local).OffsetAt(Utc(2024, 7, 1, 0, 0)) / 60);
    }
    {
        // In a rule text the sign counts west of Greenwich, so XST-5 is five hours ahead of UTC.
        // XDT gives no offset of its own and is one hour more, from the second Sunday in March to
        // the first Sunday in November.
        ScopedTz tz("XST-5XDT,M3.2.0,M11.1.0");  // a rule text, no database zone
        const STimeZone zone(STimeZone::TZ_Local);
        EXPECT_EQ(6 * 3600, zone.OffsetAt(Utc(2024, 7, 1, 0, 0)));
        EXPECT_EQ(5 * 3600, zone.OffsetAt(Utc(2024, 12, 1, 0, 0)));
    }
}

TEST(DateTime, CalendarRules) {
    EXPECT_EQ(29, SDate(2024, 2, 100).Day());  // day 100: the month's last day
    // 2100 is divisible by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(28, SDate(2100, 2, 100).Day());
    EXPECT_FALSE(SDate(2023, 2, 29).IsValid());
    EXPECT_FALSE(SDate(2024, 13, 1).IsValid());
    EXPECT_FALSE(STime(24, 0).IsValid());
    EXPECT_EQ(0, SDate(2024, 3, 31).DayOfWeek());  // a Sunday
    EXPECT_FALSE(SDateTime(SDate(2024, 2, 30), STime(0, 0), STimeZone()).IsValid());
    // One each of days, hours, minutes and seconds: 86400 + 3600 + 60 + 1.
    EXPECT_EQ(90061, Kestrel400::STimeSpan(1, 1, 1, 1).GetTotalSeconds());

    const STimeZone newYork(SWCharString("America/New_York"));
    // 23:30 at five hours behind UTC is 04:30 UTC on the 10th, so the date and the weekday depend
    // on the zone asked for: 6 is Saturday, 0 is Sunday.
    const SDateTime t(SDate(2024, 3, 9), STime(23, 30), newYork);  // Saturday evening in New York
    EXPECT_EQ(SDate(2024, 3, 10), t.GetDate(STimeZone()));
    EXPECT_EQ(6, t.DayOfWeek(newYork));
    EXPECT_EQ(0, t.DayOfWeek(STimeZone()));
    EXPECT_EQ(23, t.GetTime(newYork).Hour());
}

TEST(DateTime, InstalledClockIsTheCurrentTime) {
    // The installed clock returns milliseconds and stays in force for later callers, so it is
    // taken out again with nullptr before the test ends. WholeSeconds drops the 123 milliseconds.
    SDateTime::SetClock([] { return int64_t{1700000000123}; });
    EXPECT_EQ(1700000000123, SDateTime::GetCurrentDateTime().UtcMilliseconds());
    EXPECT_EQ(1700000000000, SDateTime::GetCurrentDateTime().WholeSeconds().UtcMilliseconds());
    SDateTime::SetClock(nullptr);
    EXPECT_GT(SDateTime::GetCurrentDateTime().UtcMilliseconds(), int64_t{1700000000123});
}

}  // namespace
