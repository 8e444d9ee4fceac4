// The schedule information: defaults on first use, each schedule type
// prepared (current and legacy form), starts in two zones across
// daylight-saving changes, the zone's display values, the check before
// scheduling, calendars, destination lists and the refusals that leave the
// bag as it was.
#include <gtest/gtest.h>

#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/schedule_info.h"
#include "schedule_test_support.h"

namespace {

using namespace ScheduleTest;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::CWireDateTime;
using Plxlibhelper400::GenericClientException;
using Kestrel400::CSmartRefCountPtr;
namespace S = ScheduleProps;
namespace C = CalendarProps;

// TEST_F takes its first argument both as the fixture class and as the suite name, so this alias
// lets the tests report as ScheduleInfo while running on ScheduleSuite.
typedef ScheduleSuite ScheduleInfo;

// The result of GetPropLong is dropped. Because v starts at -999, an expected 0 passes only if the
// call itself wrote 0, so a stored 0 is not confused with a value that was not read.
int Prop(CScheduleInfo& s, unsigned int id) {
    int32_t v = -999;
    s.GetPropLong(id, v);
    return v;
}

// A null entry gives 0, as does a property the call leaves unwritten, so an expectation of 0 here
// would not prove that the entry exists. Tests that care about absence ask IsPresent instead.
int Member(const CPropWireObjectPtr& entry, unsigned int id) {
    int32_t v = 0;
    if (entry) entry->GetPropLong(id, v);
    return v;
}

// Entry numbers start at 1. GetCalendarItems reports success with 0; on failure or a null list the
// returned pointer stays null, so callers that dereference the result rely on the entry being
// there.
CPropWireObjectPtr Entry(CScheduleInfo& s, int n, int isDate = CALITEM_DAY) {
    CSmartRefCountPtr<CScheduleCalendarItems> list;
    CPropWireObjectPtr entry;
    if (s.GetCalendarItems(CALITEM_RUNON, isDate, list) == 0 && list) list->GetBag()->GetMemberBag(n, entry);
    return entry;
}

// Gives -1 when the list cannot be had, which keeps that case apart from an empty list with count
// 0. The whole && expression is the condition of the ?: operator.
int CalendarCount(CScheduleInfo& s, int isDate = CALITEM_DAY) {
    CSmartRefCountPtr<CScheduleCalendarItems> list;
    return s.GetCalendarItems(CALITEM_RUNON, isDate, list) == 0 && list ? list->GetCount() : -1;
}

// Ten years on from 29 February 2024 there is no such day, so the second case expects 28 February
// 2034. The date is taken in the local zone before the years are added, which is why the third
// case ends in 2035 and not 2034.
TEST_F(ScheduleInfo, FirstUseGivesARunNowOnceScheduleEndingTenYearsOnAtMidnight) {
    struct Case {
        SDateTime now;
        SDate end;
    } cases[] = {
        {SDateTime(SDate(2024, 5, 15), STime(10, 20, 30, 456), STimeZone()), SDate(2034, 5, 15)},
        {SDateTime(SDate(2024, 2, 29), STime(12, 0, 0, 5), STimeZone()), SDate(2034, 2, 28)},
        // 23:30 UTC on 31 December is already 1 January in the local zone.
        {SDateTime(SDate(2024, 12, 31), STime(23, 30), STimeZone()), SDate(2035, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.Year() * 10000 + c.end.Month() * 100 + c.end.Day());
        // The clock has to be set before GetSchedulingInfo, because the defaults for start and end
        // are worked out from the current time on first use.
        SetNow(c.now);
        CInfoObjectPtr parent = Parent();
        CScheduleInfoPtr s = parent->GetSchedulingInfo();
        EXPECT_EQ(CScheduleInfo::eOnce, s->GetScheduleType());
        // The default start drops the milliseconds: 10:20:30.456 is stored as 10:20:30.
        EXPECT_EQ(c.now.WholeSeconds(), s->GetStartTime());
        EXPECT_TRUE(s->GetRunNow());
        const STimeZone local(STimeZone::TZ_Local);
        EXPECT_EQ(SDateTime(c.end, STime(0, 0), local), s->GetEndTime());
        for (int index = 1; index <= 5; ++index) EXPECT_EQ(0, s->GetInterval(index)) << index;
        EXPECT_EQ(0, CalendarCount(*s));
    }
}

// The properties go into the parent's scheduling bag before the first GetSchedulingInfo, which
// copies it. 4322 shows that the copy took place, and 4321, set and then removed, shows that an
// entry marked as deleted is left behind.
TEST_F(ScheduleInfo, CopiedBagLosesPropertiesMarkedDeleted) {
    CInfoObjectPtr parent = Parent();
    parent->GetSchedulingBag()->SetPropLong(4322, 4);
    parent->GetSchedulingBag()->SetPropLong(4321, 9);
    parent->GetSchedulingBag()->RemoveProperty(4321u);
    CScheduleInfoPtr s = parent->GetSchedulingInfo();
    EXPECT_FALSE(s->IsPresent(4321));
    EXPECT_EQ(4, Prop(*s, 4322));
}

// Each case fills all five intervals, including ones its type does not use, and expects the unused
// ones back as 0. A used interval of 0 is raised to the smallest step: hourly 0/0 becomes 1 hour,
// daily 0 becomes 1 day, monthly 0 becomes 1 month and day of month 0 becomes day 1.
TEST_F(ScheduleInfo, EachTypePreparedInTheCurrentForm) {
    struct Case {
        const char* name;
        int type;
        int hours, minutes, days, months, dayOfMonth;  // before
        int wantHours, wantMinutes, wantDays, wantMonths, wantDayOfMonth;
        // Number of calendar entries the type leaves behind. Hourly, daily and monthly work from
        // their intervals alone and have none; the last day of the month needs 21, one for each of
        // eleven months and ten dated Februaries.
        int entries;
    } cases[] = {
        {"hourly 0/0", CScheduleInfo::eHourly, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"hourly 2/30", CScheduleInfo::eHourly, 2, 30, 5, 0, 0, 2, 30, 0, 0, 0, 0},
        {"daily 0", CScheduleInfo::eDaily, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {"daily 4", CScheduleInfo::eDaily, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0},
        {"weekly", CScheduleInfo::eWeekly, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1},
        {"monthly 0", CScheduleInfo::eMonthly, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {"monthly 3", CScheduleInfo::eMonthly, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0},
        {"day of month 0", CScheduleInfo::eDayOfMonth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"day of month 31", CScheduleInfo::eDayOfMonth, 0, 0, 0, 0, 31, 0, 0, 0, 0, 31, 1},
        {"first Monday", CScheduleInfo::eFirstMonday, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"last day", CScheduleInfo::eLastDayOfMonth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21},
        {"type 8", CScheduleInfo::eType8, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfoObjectPtr parent = Parent();
        CScheduleInfoPtr s = parent->GetSchedulingInfo();
        ASSERT_TRUE(s->SetScheduleType(c.type));
        s->SetInterval(CScheduleInfo::eHours, c.hours);
        s->SetInterval(CScheduleInfo::eMinutes, c.minutes);
        s->SetInterval(CScheduleInfo::eDays, c.days);
        s->SetInterval(CScheduleInfo::eMonths, c.months);
        s->SetInterval(CScheduleInfo::eDayOfMonthIndex, c.dayOfMonth);
        // The intervals keep whatever was set until this call, which resets the unused ones, fills
        // in minimums and rebuilds the calendar entries. Type and intervals must therefore be in
        // place before it.
        s->UpdateScheduleProps(true);
        EXPECT_EQ(c.wantHours, s->GetInterval(CScheduleInfo::eHours));
        EXPECT_EQ(c.wantMinutes, s->GetInterval(CScheduleInfo::eMinutes));
        EXPECT_EQ(c.wantDays, s->GetInterval(CScheduleInfo::eDays));
        EXPECT_EQ(c.wantMonths, s->GetInterval(CScheduleInfo::eMonths));
        EXPECT_EQ(c.wantDayOfMonth, s->GetInterval(CScheduleInfo::eDayOfMonthIndex));
        EXPECT_EQ(c.entries, CalendarCount(*s));
    }
}

TEST_F(ScheduleInfo, CalendarEntriesOfTheCurrentForm) {
    CInfoObjectPtr parent = Parent();
    CScheduleInfoPtr s = parent->GetSchedulingInfo();
    // 12 May 2024 is a Sunday: the day entry's day of the week is 1.
    s->SetStartTime(CScheduleInfo::eOnce, SDateTime(SDate(2024, 5, 19), STime(9, 0), STimeZone(STimeZone::TZ_Local)));
    // The start, 19 May 2024, is also a Sunday, one week after the 12th. Days of the week count
    // from Sunday as 1, so Monday is 2 further down.
    s->SetScheduleType(CScheduleInfo::eWeekly);
    s->UpdateScheduleProps(true);
    EXPECT_EQ(1, Member(Entry(*s, 1), C::kDayOfWeek));
    EXPECT_FALSE(Entry(*s, 1)->IsPresent(C::kStartDay));

    // The same schedule object is reused, so each new type must replace the entries of the one
    // before. If the weekly entry stayed, entry 1 would still carry day of week 1 and no start
    // day.
    s->SetScheduleType(CScheduleInfo::eFirstMonday);
    s->UpdateScheduleProps(true);
    CPropWireObjectPtr monday = Entry(*s, 1);
    // The days 1 to 7 hold exactly one Monday, so this range combined with day of week 2 picks the
    // first Monday of any month.
    EXPECT_EQ((std::vector<int>{1, 7, 2}), (std::vector<int>{Member(monday, C::kStartDay), Member(monday, C::kEndDay),
                                                             Member(monday, C::kDayOfWeek)}));

    s->SetScheduleType(CScheduleInfo::eLastDayOfMonth);
    s->UpdateScheduleProps(true);
    ASSERT_EQ(21, CalendarCount(*s));
    std::vector<int> februaries;
    for (int n = 1; n <= 21; ++n) {
        CPropWireObjectPtr e = Entry(*s, n);
        // Months other than February have the same length every year, so one entry without a year
        // serves for all of them. The 2024 passed to DaysInMonth below makes no difference for
        // these months.
        if (Member(e, C::kStartMonth) != 2) {
            EXPECT_FALSE(e->IsPresent(C::kStartYear));
            EXPECT_EQ(Kestrel400::DaysInMonth(2024, Member(e, C::kStartMonth)), Member(e, C::kEndDay));
            continue;
        }
        // Packs year and last day into one number: 2024 * 100 + 29 gives 202429.
        februaries.push_back(Member(e, C::kStartYear) * 100 + Member(e, C::kEndDay));
    }
    // Ten Februaries, 2024 to 2033, with day 29 in the leap years 2024, 2028 and 2032. The list
    // begins with February 2024 although the schedule starts in May of that year.
    EXPECT_EQ((std::vector<int>{202429, 202528, 202628, 202728, 202829, 202928, 203028, 203128, 203229, 203328}),
              februaries);
}

// A start of 09:00 in January is 08:00 UTC in Berlin and 14:00 UTC in New York. Moved to 15 May it
// must be 07:00 and 13:00 UTC, because the wall time is kept and not the UTC time; carrying the
// UTC hour over would show 10:00 on the wall.
TEST_F(ScheduleInfo, PastStartsMoveToTodayAtTheSameWallTimeAcrossDaylightSavingChanges) {
    // Now: 15 May 2024 (summer time in both zones); the starts lie in January (winter time).
    struct Case {
        unsigned int zone;
        int type;
        int64_t wantUtcHour;  // hour of the stored start on 15 May, UTC
        bool moved;
    } cases[] = {
        {kBerlinId, CScheduleInfo::eDayOfMonth, 7, true},     // 09:00 CEST
        {kBerlinId, CScheduleInfo::eType9, 7, true},
        {kNewYorkId, CScheduleInfo::eDayOfMonth, 13, true},   // 09:00 EDT
        {kNewYorkId, CScheduleInfo::eLastDayOfMonth, 13, true},
        {kNewYorkId, CScheduleInfo::eOnce, 0, false},         // a once schedule keeps its start
        {kBerlinId, CScheduleInfo::eDaily, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zone) + "/" + std::to_string(c.type));
        CInfoObjectPtr parent = Parent(c.zone);
        CScheduleInfoPtr s = parent->GetSchedulingInfo();
        const STimeZone zone = Zone(c.zone);
        // The odd seconds and milliseconds show that the move changes the date and keeps the full
        // time of day, down to 250 ms.
        const SDateTime january(SDate(2024, 1, 10), STime(9, 0, 15, 250), zone);
        ASSERT_TRUE(s->SetStartTime(c.type, january));
        // The zone id of the parent is stored with the schedule whether or not the start moves.
        EXPECT_EQ(static_cast<int>(c.zone), Prop(*s, S::kTimeZoneId));
        const SDateTime start = s->GetStartTime();
        if (!c.moved) {
            EXPECT_EQ(january, start);
            continue;
        }
        EXPECT_EQ(SDateTime(SDate(2024, 5, 15), STime(static_cast<int>(c.wantUtcHour), 0, 15, 250), STimeZone()), start);
        // Reads the moved start back in its own zone, which checks the wall hour independently of
        // the UTC figures in the table.
        EXPECT_EQ(9, start.GetTime(zone).Hour());
    }
}

// The offset is the zone's standard one in seconds, even in summer: Berlin gives 3600 while its
// name is already CEST, and New York gives -18000, five hours behind UTC, next to EDT. The
// daylight-saving flag is a separate value.
TEST_F(ScheduleInfo, ZoneDisplayValuesAreMappedProperties) {
    struct Case {
        unsigned int zone;
        int offset;
        const char16_t* name;
        bool dst;
    } cases[] = {
        {kBerlinId, 3600, u"CEST", true},
        {kNewYorkId, -18000, u"EDT", true},
        {kTokyoId, 32400, u"JST", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        CInfoObjectPtr parent = Parent(c.zone);
        // Written to the parent's bag before the schedule information is made from it, so that the
        // kHourly property reads as 1 below.
        parent->GetSchedulingBag()->SetPropLong(S::kType, CScheduleInfo::eHourly);
        CScheduleInfoPtr s = parent->GetSchedulingInfo();
        int32_t offset = 0;
        SWCharString name;
        // Starts as the opposite of the expected value, so a call that leaves the variable
        // untouched fails the comparison.
        bool dst = !c.dst;
        int32_t hourly = 0;
        EXPECT_TRUE(s->GetPropLong(S::kZoneOffset, offset));
        EXPECT_TRUE(s->GetPropString(S::kZoneName, name));
        EXPECT_TRUE(s->GetPropBool(S::kZoneDst, dst));
        EXPECT_TRUE(s->GetPropLong(S::kHourly, hourly));
        EXPECT_EQ(c.offset, offset);
        EXPECT_EQ(c.name, name.str());
        EXPECT_EQ(c.dst, dst);
        EXPECT_EQ(1, hourly);
        // Computed: never sent.
        EXPECT_EQ(std::string::npos, s->MakeURLA().find("503"));
    }
}

// Every 3 months divides a year evenly, so 12 / 3 = 4 entries without further years are enough.
// Every 5 months does not, so the entries run over eleven years: 132 / 5, rounded down, is 26.
TEST_F(ScheduleInfo, LegacyFormTypes) {
    struct Case {
        const char* name;
        int type;
        int months;
        int wantEntries;
        // In both masks Monday is the lowest bit and Sunday the seventh: a weekly Sunday gives 64,
        // the first Monday gives 1 and daily gives 127, all seven bits. This differs from
        // kDayOfWeek, where Sunday is 1.
        int wantMask138;
        int wantMask142;
    } cases[] = {
        {"monthly every 3 months: one year", CScheduleInfo::eMonthly, 3, 4, 0, 0},
        {"monthly every 5 months: eleven years", CScheduleInfo::eMonthly, 5, 26, 0, 0},
        {"weekly on a Sunday", CScheduleInfo::eWeekly, 0, 0, 64, 64},
        {"first Monday", CScheduleInfo::eFirstMonday, 0, 0, 1, 0},
        {"daily", CScheduleInfo::eDaily, 0, 0, 127, 127},
        {"last day", CScheduleInfo::eLastDayOfMonth, 0, 21, 0, 0},
        {"day 31 of the month", CScheduleInfo::eDayOfMonth, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfoObjectPtr parent = Parent();
        // The second argument selects the legacy form. The object is made directly instead of
        // through the parent's GetSchedulingInfo, so the test calls RemoveChildReferences on it
        // itself when done.
        CScheduleInfoPtr s(new CScheduleInfo(parent.get(), true));
        s->SetStartTime(CScheduleInfo::eOnce, SDateTime(SDate(2024, 5, 19), STime(9, 0), STimeZone(STimeZone::TZ_Local)));
        s->SetScheduleType(c.type);
        s->SetInterval(CScheduleInfo::eMonths, c.months);
        s->SetInterval(CScheduleInfo::eDayOfMonthIndex, 31);
        s->ApplyScheduleType();
        EXPECT_EQ(c.wantEntries, CalendarCount(*s, 1));
        EXPECT_EQ(c.wantMask138, Prop(*s, 138));
        EXPECT_EQ(c.wantMask142, Prop(*s, 142));
        // The 26th entry lies 25 steps of 5 months after the first: 125 months from May 2024 is
        // October 2034. The first entry keeps the start's day, the 19th.
        if (c.type == CScheduleInfo::eMonthly && c.months == 5) {
            CPropWireObjectPtr last = Entry(*s, c.wantEntries, 1);
            EXPECT_EQ(2034, Member(last, C::kStartYear));
            EXPECT_EQ(19, Member(Entry(*s, 1, 1), C::kStartDay));
        }
        if (c.type == CScheduleInfo::eDayOfMonth) {
            // May has 31 days; June would be next.
            EXPECT_EQ(5, Member(Entry(*s, 1, 1), C::kStartMonth));
        }
        s->RemoveChildReferences();
    }
}

// The legacy form ends at a fixed date instead of ten years on, and stores an hourly step a second
// time as seconds, which ApplyScheduleType must keep in line with hours and minutes.
TEST_F(ScheduleInfo, LegacyHourlyAndDefaults) {
    CInfoObjectPtr parent = Parent();
    CScheduleInfoPtr s(new CScheduleInfo(parent.get(), true));
    EXPECT_EQ(SDateTime(SDate(2038, 1, 1), STime(0, 0), STimeZone(STimeZone::TZ_Local)), s->GetEndTime());
    EXPECT_EQ(0, CalendarCount(*s, 1));  // setting the type clears the once step's date
    s->SetScheduleType(CScheduleInfo::eHourly);
    s->SetInterval(CScheduleInfo::eHours, 0);
    s->SetInterval(CScheduleInfo::eMinutes, 0);
    s->ApplyScheduleType();
    // An empty step of 0 hours and 0 minutes becomes one hour, and the seconds follow with 3600.
    EXPECT_EQ(1, Prop(*s, S::kIntervalHours));
    EXPECT_EQ(3600, Prop(*s, S::kIntervalSeconds));
    s->SetInterval(CScheduleInfo::eHours, 26);
    s->SetInterval(CScheduleInfo::eMinutes, 5);
    s->ApplyScheduleType();
    // More than 24 hours is accepted and not wrapped: 26 * 3600 + 300 is 93900 seconds.
    EXPECT_EQ(26 * 3600 + 300, Prop(*s, S::kIntervalSeconds));
    // The days parameter does not exist in the legacy form.
    EXPECT_TRUE(s->SetInterval(CScheduleInfo::eDays, 3));
    // Passes if the property is absent or holds another value; what must not happen is that the 3
    // arrives. SetInterval still returns true for it.
    EXPECT_FALSE(s->IsPresent(S::kIntervalDays) && Prop(*s, S::kIntervalDays) == 3);
    s->RemoveChildReferences();
}

// An end equal to the start is accepted and an end one second earlier is refused, so the check
// compares strictly.
TEST_F(ScheduleInfo, CheckBeforeScheduling) {
    struct Case {
        const char* name;
        int64_t endMinusStartMs;
        bool fails;
    } cases[] = {{"end equal to start", 0, false}, {"end a second before start", -1000, true}, {"end later", 60000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfoObjectPtr parent = Parent(kNewYorkId);
        CScheduleInfoPtr s = parent->GetSchedulingInfo();
        const SDateTime start = s->GetStartTime();
        // The end is set relative to the stored start in UTC milliseconds, so the parent's zone
        // has no part in the distance between the two.
        s->SetEndTime(SDateTime::FromUtcMilliseconds(start.UtcMilliseconds() + c.endMinusStartMs));
        if (!c.fails) {
            EXPECT_NO_THROW(parent->PrepareForSchedule());
            continue;
        }
        try {
            parent->PrepareForSchedule();
            // Reached if no exception came. It records a failure without leaving the loop, so the
            // remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(CScheduleInfo::kValidationFailed, e.get_ErrorCode());
            EXPECT_EQ(CScheduleInfo::kValidationMessageId, e.get_MessageId());
            EXPECT_NE(SWCharString::npos, e.get_Detail().find(SWCharString(u"Schedule validation failed")));
        }
    }
    // An impossible date in the bag (from a server) fails the check too.
    CInfoObjectPtr parent = Parent();
    // A wire date carries plain numbers, so 30 February can be placed in the bag directly, past
    // the checks that the setters make.
    parent->GetSchedulingBag()->SetPropDateTime(S::kEnd, CWireDateTime{2030, 2, 30, 0});
    EXPECT_NO_THROW(parent->PrepareForSchedule());  // no schedule information yet: nothing to check
    // Makes the schedule information from the bag. From here on PrepareForSchedule has something
    // to check, and the same bad date that passed one step earlier now throws.
    parent->GetSchedulingInfo();
    EXPECT_THROW(parent->PrepareForSchedule(), GenericClientException);
}

TEST_F(ScheduleInfo, RefusedChangesLeaveTheBagAsItWas) {
    CInfoObjectPtr parent = Parent(kBerlinId);
    CScheduleInfoPtr s = parent->GetSchedulingInfo();
    // Reads the type and fetches the day list before the snapshot is taken, so anything these
    // first calls add to the bag is already part of the text compared later.
    s->GetScheduleType();
    CSmartRefCountPtr<CScheduleCalendarItems> days;
    ASSERT_EQ(0u, s->GetCalendarItems(CALITEM_RUNON, CALITEM_DAY, days));
    const std::string before = s->MakeURLA();
    // The calls run while this table is built, in the order written. AddDayEntry and AddDateEntry
    // return 0 when they refuse, unlike GetCalendarItems, where 0 means success; "!= 0" therefore
    // reads as accepted. The day arguments are start day, month and year, then end day, month and
    // year, then day of week.
    std::vector<std::pair<const char*, bool>> refused = {
        {"negative hours", s->SetInterval(CScheduleInfo::eHours, -1)},
        {"day 32 of the month", s->SetInterval(CScheduleInfo::eDayOfMonthIndex, 32)},
        {"invalid start", s->SetStartTime(CScheduleInfo::eOnce, SDateTime())},
        {"invalid end", s->SetEndTime(SDateTime(SDate(2025, 2, 29), STime(0, 0), STimeZone()))},
        {"type 10", s->SetScheduleType(10)},
        {"reversed day range", days->AddDayEntry(20, 0, 0, 10, 0, 0, 0) != 0},
        {"reversed dated range", days->AddDayEntry(1, 6, 2024, 31, 5, 2024, 0) != 0},
        {"month 13", days->AddDayEntry(1, 13, 0, 1, 13, 0, 0) != 0},
        {"day of week 8", days->AddDayEntry(0, 0, 0, 0, 0, 0, 8) != 0},
        {"30 February", days->AddDateEntry(30, 2, 2024, 30, 2, 2024, true, false) != 0},
    };
    for (const auto& [name, accepted] : refused) EXPECT_FALSE(accepted) << name;
    // Comparing the whole bag text also catches a partial change, such as an entry added before
    // its values were rejected.
    EXPECT_EQ(before, s->MakeURLA());
    // An unknown interval index is reported and changes nothing.
    int reports = 0;
    // The observer counts into a local variable by reference, so the previous one must be put back
    // before this test returns.
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++reports; });
    EXPECT_TRUE(s->SetInterval(6, 1));
    EXPECT_EQ(0, s->GetInterval(0));
    Kestrel400::SetAssertObserver(previous);
    // One report comes from setting index 6 and one from reading index 0; the valid indexes run
    // from 1 to 5. Setting an unknown index still returns true, whereas a bad value for a known
    // index returns false.
    EXPECT_EQ(2, reports);
    EXPECT_EQ(before, s->MakeURLA());
}

TEST_F(ScheduleInfo, DestinationListsRenumberAndEmptyDestinationsAreDropped) {
    CInfoObjectPtr parent = Parent();
    CScheduleInfoPtr s = parent->GetSchedulingInfo();
    CSmartRefCountPtr<CSchDestinationItems> list;
    ASSERT_EQ(0u, s->GetDestinations(list));
    const char16_t* kinds[] = {u"A", u"B", u"C", u"D"};
    for (const char16_t* kind : kinds) {
        // AddItem returns the number of the new entry, counted from 1, and GetItem takes that same
        // number.
        const int n = list->AddItem();
        CDestinationInfoPtr d;
        ASSERT_TRUE(list->GetItem(n, d));
        d->GetBag()->SetProperty(DestinationProps::kPluginKind, SWCharString(kind));
    }
    ASSERT_EQ(4, list->CachedCount());
    // Removing B moves C from 3 to 2 and D from 4 to 3. The list's cached objects and the bag's
    // members have to shift together, or a number would lead to different destinations in the two.
    EXPECT_TRUE(list->RemoveItem(2));
    EXPECT_EQ(3, list->GetCount());
    EXPECT_EQ(3, list->CachedCount());
    std::u16string order;
    for (int n = 1; n <= 3; ++n) {
        CDestinationInfoPtr d;
        ASSERT_TRUE(list->GetItem(n, d));
        order += d->GetPluginKind().str();
        // Builds a second destination straight on the bag's member n, bypassing the list's cache,
        // so that the comparison below sees the stored order.
        CDestinationInfoPtr fresh(new CDestinationInfo([&] {
            CPropWireObjectPtr bag;
            list->GetBag()->GetMemberBag(n, bag);
            return bag;
        }()));
        EXPECT_EQ(d->GetPluginKind(), fresh->GetPluginKind());  // cache and bag agree
    }
    EXPECT_EQ(u"ACD", order);

    // An entry without a plug-in kind and an empty single destination go at the refresh.
    list->AddItem();
    CDestinationInfoPtr single;
    ASSERT_EQ(0u, s->GetDestination(true, single));
    EXPECT_TRUE(s->IsPresent(S::kSingleDestination));
    EXPECT_FALSE(single->IsEmpty());  // made without the check flag
    // The refresh removes the entry just added without a kind, taking the count from 4 back to 3,
    // and the unused single destination with it.
    s->UpdateScheduleProps(false);
    EXPECT_EQ(3, list->GetCount());
    EXPECT_FALSE(s->IsPresent(S::kSingleDestination));

    // The first destination counts as empty without a kind, and its bag goes.
    CDestinationInfoPtr first;
    ASSERT_EQ(0u, s->GetDestination(false, first));
    EXPECT_FALSE(first->IsEmpty());  // member 1 is "A"
    // An empty kind is enough to make the destination count as empty; its bag still exists until
    // the refresh.
    first->GetBag()->SetProperty(DestinationProps::kPluginKind, SWCharString());
    EXPECT_TRUE(first->IsEmpty());
    s->CheckDestinationCleared();
    // Starts as true so that the expected false must come from the property that
    // CheckDestinationCleared updated.
    bool set = true;
    EXPECT_TRUE(s->GetPropBool(S::kDestinationSet, set));
    EXPECT_FALSE(set);
    s->UpdateScheduleProps(false);
    // The whole list property goes because its first destination is empty, although nothing here
    // cleared C and D behind it.
    EXPECT_FALSE(s->IsPresent(S::kDestinations));
}

// Checks that the success and failure lists are separate, that an entry added through a list lands
// in the bag beneath the schedule, and that releasing the parent's references reaches the lists
// the schedule handed out.
TEST_F(ScheduleInfo, NotificationsAndEventLists) {
    CInfoObjectPtr parent = Parent();
    CScheduleInfoPtr s = parent->GetSchedulingInfo();
    CSmartRefCountPtr<CNotifications> notifications;
    ASSERT_EQ(0u, s->GetNotifications(notifications));
    CSmartRefCountPtr<CSchDestinationItems> onSuccess, onFailure;
    ASSERT_EQ(0u, notifications->GetDestinations(true, onSuccess));
    ASSERT_EQ(0u, notifications->GetDestinations(false, onFailure));
    EXPECT_NE(onSuccess.get(), onFailure.get());
    EXPECT_EQ(1, onSuccess->AddItem());
    CPropWireObjectPtr bag575;
    EXPECT_EQ(Plxlibhelper400::PLX_BAG_FOUND,
              s->GetPropertyBag(S::kNotifications, bag575) == 0 ? bag575->GetPropertyBag(575, bag575) : -1);
    // The entry added through onSuccess is found by walking down from the schedule's own bag, so
    // the list writes into that bag and not into a copy.
    EXPECT_EQ(1, bag575->GetMemberCount());
    EXPECT_EQ(0, notifications->GetCount());

    CSmartRefCountPtr<CEventItems> first, second;
    CSmartRefCountPtr<CObjectRelativesItems> relatives;
    ASSERT_EQ(0u, s->GetFirstEventItems(first));
    ASSERT_EQ(0u, s->GetSecondEventItems(second));
    ASSERT_EQ(0u, s->GetObjectRelativesItems(relatives));
    EXPECT_EQ(kMemberCountPropId, first->GetBag()->GetMemberCountPropId());
    // The call passes from the parent through the schedule to its lists. The smart pointers here
    // keep the list objects alive, but their bags are gone, so a holder must expect GetBag to
    // return null from now on.
    parent->RemoveChildReferences();
    EXPECT_FALSE(first->GetBag());
    EXPECT_FALSE(relatives->GetBag());
}

}  // namespace
