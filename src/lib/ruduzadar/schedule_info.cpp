/*
 * Keeps the schedule of an information object as a property bag and translates a schedule type
 * into calendar entries, weekday masks and intervals, in a legacy or a newer form chosen at
 * construction. Construction copies the parent's scheduling bag; defaults are filled in on first
 * use by EnsureDefaults. SetScheduleType stores the type, ApplyScheduleType later derives the
 * entries from it, and PrepareForSchedule checks start and end. Calendars, destinations and event
 * lists are wrappers over nested bags, cached under m_infoLock. Changes reach the parent through
 * MarkParentDirty, which holds them back while the calling thread owns that lock.
 */
#include "ruduzadar/schedule_info.h"

#include <algorithm>

#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SDate;
using Kestrel400::SDateTime;
using Kestrel400::STime;
using Kestrel400::STimeZone;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::CWireDateTime;
using Plxlibhelper400::CWireValue;
namespace S = ScheduleProps;

namespace {

// With this bit in the parent's type, EnsureDefaults writes no calendar, interval or end defaults;
// a missing schedule type is still filled in.
constexpr uint16_t kParentTypeFlagBit = 0x8000;
// All seven weekday bits together: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
constexpr int kEveryDay = 127;
constexpr int kLegacyEndYear = 2038;
constexpr int kYearsAhead = 10;
constexpr int kFebruaryYears = 10;
constexpr int kMaxDayOfMonth = 31;

// Weekdays count from Sunday = 0, but the mask starts with Monday in its lowest bit. Monday (1)
// gives 1, Friday (5) gives 16 and Sunday, which cannot be shifted by -1, gets 64.
int WeekdayBit(int weekday) { return weekday == 0 ? 64 : 1 << (weekday - 1); }

// Properties can stay readable after deletion with only this flag set, so callers test it before
// they trust that a value exists.
bool IsFlagDeleted(uint32_t flags) { return (flags & Plxlibhelper400::PLX_PROP_DELETED) != 0; }

}  // namespace

// An impossible date, or a time outside 0 to 86399999 ms, yields a default-constructed SDateTime
// instead of rolling over into another day. Callers have to test the result with IsValid.
SDateTime FromWireDateTime(const CWireDateTime& value) {
    const SDate date(value.year, value.month, value.day);
    if (!date.IsValid() || value.msInDay < 0 || value.msInDay >= 86400000) return SDateTime();
    return SDateTime::FromUtcMilliseconds(date.DaysSinceEpoch() * 86400000 + value.msInDay);
}

// The inverse of FromWireDateTime: date and milliseconds are both taken in UTC, so a value
// survives the round trip whatever time zone the schedule uses.
CWireDateTime ToWireDateTime(const SDateTime& value) {
    const STimeZone utc;
    const SDate d = value.GetDate(utc);
    return CWireDateTime{static_cast<int16_t>(d.Year()), static_cast<int16_t>(d.Month()),
                         static_cast<int16_t>(d.Day()),
                         static_cast<int32_t>(value.GetTime(utc).MillisecondsInDay())};
}


// Scoped hold on m_infoLock that can nest within one thread. The outermost hold records the owning
// thread, which MarkParentDirty compares with its own, and on release reports the child update
// that was postponed meanwhile.
class CScheduleInfo::CInfoLock {
  public:
    explicit CInfoLock(const CScheduleInfo& info) : m_info(info) {
        m_info.m_infoLock.Lock();
        if (m_info.m_infoLockDepth++ == 0) m_info.m_infoLockOwner.store(std::this_thread::get_id());
    }
    ~CInfoLock() {
        bool report = false;
        // Only the outermost release clears the owner. The pending flag is read and reset while
        // the lock is still held, since another thread may set it as soon as the lock is free.
        if (--m_info.m_infoLockDepth == 0) {
            m_info.m_infoLockOwner.store(std::thread::id());
            report = m_info.m_childUpdatePending;
            m_info.m_childUpdatePending = false;
        }
        m_info.m_infoLock.Unlock();
        // The report comes after Unlock, so the parent's code never runs under this lock. An
        // exception must not leave a destructor, as that would terminate the program, hence the
        // catch-all with an assertion.
        if (!report) return;
        try {
            m_info.ReportChildUpdate();
        } catch (...) {
            KESTREL_ASSERT_MSG(false, "a child update could not be reported");
        }
    }
    CInfoLock(const CInfoLock&) = delete;
    CInfoLock& operator=(const CInfoLock&) = delete;

  private:
    const CScheduleInfo& m_info;
};

// The parent must not be null, since its time zone and URL version are read before the body runs.
// No defaults are written here; the first accessor that calls EnsureDefaults does that.
CScheduleInfo::CScheduleInfo(CInfoObject* parent, bool legacy)
    : CPropWireObject(parent->GetTimeZone(), parent->GetUrlVersion()),
      CInfoObjectLink(parent),
      m_StoreTimeZoneId(parent->GetTimeZoneId()),
      m_bLegacy(legacy) {
    if (Plxlibhelper400::CWireObjectPtr bag = parent->GetSchedulingBag(true)) {
        Set(*bag, Plxlibhelper400::ePropOptAll, false);
        // The copy brings along properties flagged as deleted. Their ids are collected first and
        // removed afterwards, so the removal does not disturb the listing.
        Kestrel400::SIArray<unsigned int> hidden;
        GetHiddenPropertyArray(hidden);
        for (unsigned int id : hidden) {
            CWireValue value;
            uint32_t flags = 0;
            if (GetProperty(id, value, flags) && IsFlagDeleted(flags)) RemovePropW(id);
        }
    }
    RefreshMappedProperties();
}

// Drops the child wrappers in a fixed order while the bag is still complete; the calendar slots
// follow when the members are destroyed.
CScheduleInfo::~CScheduleInfo() {
    m_pDestinationList = nullptr;
    m_pNotifications = nullptr;
    m_pSingleDestination = nullptr;
    m_pFirstDestination = nullptr;
    m_pObjectRelatives = nullptr;
    m_pSecondEvents = nullptr;
    m_pFirstEvents = nullptr;
}

// --- small reads and writes

bool CScheduleInfo::HasProp(unsigned int id) const { return IsPresent(id); }

// An absent property reads as 0, which ApplyScheduleType takes as "not set". It does not call
// EnsureDefaults, so the default code itself can use it.
int CScheduleInfo::ReadInt(unsigned int id) const {
    int32_t value = 0;
    GetPropLong(id, value);
    return value;
}

// Falls back to the local zone when the id is absent, zero or negative.
STimeZone CScheduleInfo::GetTimeZone() const {
    int32_t id = 0;
    STimeZone zone(STimeZone::TZ_Local);
    if (IsPresent(S::kTimeZoneId) && GetPropLong(S::kTimeZoneId, id) && id > 0)
        STimeZone::FromResourceId(static_cast<unsigned int>(id), zone);
    return zone;
}

// Rebuilds the computed properties from the stored ones. It leaves early when there is neither a
// zone nor a type to derive from and the text exists already, because then nothing would be added.
void CScheduleInfo::RefreshMappedProperties() {
    const bool hasZone = HasProp(S::kTimeZoneId), hasType = HasProp(S::kType), hasText = HasProp(S::kText170);
    if (!hasZone && !hasType && hasText) return;
    CPropWireObjectPtr mapped;
    if (CInfoObject* parent = GetParent()) parent->GetMappedProperties(mapped);
    if (!mapped) mapped = CPropWireObjectPtr(new CPropWireObject(GetUrlVersion()));
    const uint32_t computed = Plxlibhelper400::PLX_PROP_COMPUTED;
    if (!hasText) mapped->AddProperty(S::kText170, CWireValue(SWCharString()), computed);
    if (hasZone) {
        const STimeZone zone(Kestrel400::SResManager::LoadStringW(static_cast<unsigned int>(ReadInt(S::kTimeZoneId))));
        mapped->AddProperty(S::kZoneOffset, CWireValue(static_cast<int32_t>(zone.StandardOffset() * 60)), computed);
        mapped->AddProperty(S::kZoneName, CWireValue(zone.GetName()), computed);
        mapped->AddProperty(S::kZoneDst, CWireValue(zone.DSTEnabled()), computed);
    }
    if (hasType) {
        const SDateTime now = SDateTime::GetCurrentDateTime();
        // Without a stored start the current time stands in, so the start counts as reached. A
        // one-time schedule is then mapped as true, as it is when start equals now.
        SDateTime start = now;
        CWireDateTime wire;
        if (GetPropDateTime(S::kStart, wire)) start = FromWireDateTime(wire);
        const int type = ReadInt(S::kType);
        mapped->AddProperty(S::kStartedOrOnce, CWireValue(!(now < start) && type == eOnce), computed);
        mapped->AddProperty(S::kHourly, CWireValue(static_cast<int32_t>(type == eHourly ? 1 : 0)), computed);
    }
    SetMappedProperties(mapped);
}

// --- defaults and the schedule type

void CScheduleInfo::SetDefaultEnd() {
    const STimeZone zone = GetTimeZone();
    if (m_bLegacy) {
        SetEndTime(SDateTime(SDate(kLegacyEndYear, 1, 1), STime(0, 0), zone));
        return;
    }
    // Today is taken in the local zone, while the resulting midnight is set in the schedule's
    // zone. Ten years after 29 February 2024 would be 29 February 2034, which does not exist, so
    // the day before, the 28th, is used.
    const SDate today = SDateTime::GetCurrentDateTime().GetDate(STimeZone(STimeZone::TZ_Local));
    SDate end(today.Year() + kYearsAhead, today.Month(), today.Day());
    if (!end.IsValid()) end = SDate(today.Year() + kYearsAhead, today.Month(), today.Day() - 1);
    SetEndTime(SDateTime(end, STime(0, 0), zone));
}

// Runs its body once per object. Accessors call it first, so a reader never sees a schedule
// without a type.
void CScheduleInfo::EnsureDefaults() {
    if (m_bInitialised) return;
    // Set before any work, because the setters called below enter EnsureDefaults themselves and
    // would otherwise recurse without end.
    m_bInitialised = true;
    CInfoObject* parent = GetParent();
    const bool typeFlag = parent && (parent->GetType() & kParentTypeFlagBit) != 0;
    if (!typeFlag) {
        if (!m_bLegacy) {
            CPropWireObjectPtr calendar;
            // ClearCalendar also creates the bag and its zero count, but it would wipe entries
            // that exist, so it runs only when no calendar was found.
            if (GetPropertyBag(S::kRunOnCalendar, calendar) != Plxlibhelper400::PLX_BAG_FOUND) ClearCalendar();
            ResetIntervals(true);
            if (!HasProp(S::kEnd)) SetDefaultEnd();
        } else {
            if (!HasProp(S::kEnd)) SetDefaultEnd();
            // Days are left out here: IntervalProperty has no id for them in the legacy form, so
            // SetInterval would assert.
            const std::pair<unsigned int, int> parameters[] = {
                {S::kIntervalMinutes, eMinutes},
                {S::kIntervalHours, eHours},
                {S::kIntervalMonths, eMonths},
                {S::kDayOfMonth, eDayOfMonthIndex}};
            for (const auto& [id, index] : parameters)
                if (!HasProp(id)) SetInterval(index, 0);
        }
    }
    if (!HasProp(S::kType)) {
        // The once step comes first because it writes a start of now, which SetScheduleType then
        // reads back and stores again for the type.
        OnceTypeStep(true);
        SetScheduleType(eOnce);
    }
}

int CScheduleInfo::GetScheduleType() {
    EnsureDefaults();
    return ReadInt(S::kType);
}

// Refuses types outside eOnce to eType9 and changes nothing then. Otherwise it re-stores the start
// under the new type's rules and empties the calendar; the entries for the type appear only with
// ApplyScheduleType.
bool CScheduleInfo::SetScheduleType(int type) {
    EnsureDefaults();
    if (type < eOnce || type > eType9) return false;
    SetStartTime(type, GetStartTime());
    ClearCalendar();
    SetProperty(S::kType, static_cast<int32_t>(type));
    return true;
}

SDateTime CScheduleInfo::GetStartTime() {
    EnsureDefaults();
    CWireDateTime wire;
    return GetPropDateTime(S::kStart, wire) ? FromWireDateTime(wire) : SDateTime();
}

SDateTime CScheduleInfo::GetEndTime() {
    EnsureDefaults();
    CWireDateTime wire;
    return GetPropDateTime(S::kEnd, wire) ? FromWireDateTime(wire) : SDateTime();
}

// Stores the start and makes sure a time zone id goes with it. An invalid start is refused with
// false, and the stored one stays.
bool CScheduleInfo::SetStartTime(int type, const SDateTime& start) {
    EnsureDefaults();
    if (!start.IsValid()) return false;
    const STimeZone zone = GetTimeZone();
    const SDateTime now = SDateTime::GetCurrentDateTime();
    const SDate today = now.GetDate(zone);
    SDateTime value = start;
    // Only whole days are compared, in the schedule's zone, so an earlier hour of today is kept.
    // With today 10 May, a start of 3 May 14:30 becomes 10 May 14:30 for eDayOfMonth up to eType9;
    // a legacy one-time schedule takes the current moment, and other types keep their past date.
    if (start.GetDate(zone) < today) {
        if (type >= eDayOfMonth && type <= eType9)
            value = SDateTime(today, start.GetTime(zone), zone);
        else if (m_bLegacy && type == eOnce)
            value = now;
    }
    EnsureTimeZoneId();
    return SetProperty(S::kStart, ToWireDateTime(value));
}

// Does not compare the end with the start; PrepareForSchedule does that, so the two can be set in
// either order.
bool CScheduleInfo::SetEndTime(const SDateTime& end) {
    EnsureDefaults();
    if (!end.IsValid()) return false;
    return SetProperty(S::kEnd, ToWireDateTime(end));
}

bool CScheduleInfo::GetRunNow() {
    EnsureDefaults();
    bool value = false;
    GetPropBool(S::kRunNow, value);
    return value;
}

bool CScheduleInfo::SetRunNow(bool runNow) {
    EnsureDefaults();
    return SetProperty(S::kRunNow, runNow);
}

namespace {

// Returns 0 for an index without a property. Days have one only in the newer form when writing;
// GetInterval passes false for legacy, so days can be read in both.
unsigned int IntervalProperty(int index, bool legacy) {
    switch (index) {
        case CScheduleInfo::eHours:
            return S::kIntervalHours;
        case CScheduleInfo::eMinutes:
            return S::kIntervalMinutes;
        case CScheduleInfo::eDayOfMonthIndex:
            return S::kDayOfMonth;
        case CScheduleInfo::eMonths:
            return S::kIntervalMonths;
        case CScheduleInfo::eDays:
            return legacy ? 0 : S::kIntervalDays;
        default:
            return 0;
    }
}

}  // namespace

int CScheduleInfo::GetInterval(int index) {
    EnsureDefaults();
    const unsigned int id = IntervalProperty(index, false);
    KESTREL_ASSERT_MSG(id != 0, "unknown interval index");
    return id ? ReadInt(id) : 0;
}

// False means a refused value: a negative one, or a day of the month above 31. An index without a
// property asserts, writes nothing and returns true.
bool CScheduleInfo::SetInterval(int index, int value) {
    EnsureDefaults();
    const unsigned int id = IntervalProperty(index, m_bLegacy);
    KESTREL_ASSERT_MSG(id != 0, "unknown interval index");
    if (id == 0) return true;
    if (value < 0 || (id == S::kDayOfMonth && value > kMaxDayOfMonth)) return false;
    SetProperty(id, static_cast<int32_t>(value));
    return true;
}

// Hands out the cached list for one of four combinations of run-on or not and date or day. Returns
// 0 on success, otherwise the status of the failed bag look-up, with out left alone.
uint32_t CScheduleInfo::GetCalendarItems(int runOn, int isDate, CSmartRefCountPtr<CScheduleCalendarItems>& out) {
    EnsureDefaults();
    unsigned int countId = S::kDayCount;
    SWCharString templateName(u"SI_TEMPLATE_DAY");
    // The newer form knows just one calendar, the run-on days, so other arguments assert and are
    // then forced to it.
    if (!m_bLegacy) {
        KESTREL_ASSERT_MSG(runOn == CALITEM_RUNON && isDate == CALITEM_DAY,
                           "isRunOn==CALITEM_RUNON && isDate==CALITEM_DAY");
        runOn = CALITEM_RUNON;
        isDate = CALITEM_DAY;
    } else if (isDate == 1) {
        countId = S::kDateCount;
        templateName = SWCharString(u"SI_TEMPLATE_DATE");
    }
    const int r = runOn == 1 ? 1 : 0, d = isDate == 1 ? 1 : 0;
    // Look-up and creation happen under one hold, so two threads cannot each build a wrapper over
    // the same bag. In the legacy form the day and date lists share a bag and are told apart by
    // their count property.
    const CInfoLock lock(*this);
    if (!m_pCalendar[r][d]) {
        CPropWireObjectPtr bag;
        const int status = GetOrCreatePropertyBag(*this, r ? S::kRunOnCalendar : S::kNotRunOnCalendar, bag);
        if (status != Plxlibhelper400::PLX_BAG_FOUND) return static_cast<uint32_t>(status);
        m_pCalendar[r][d] = CSmartRefCountPtr<CScheduleCalendarItems>(new CScheduleCalendarItems(bag, countId, templateName));
    }
    out = m_pCalendar[r][d];
    return 0;
}

// Empties the calendar bags and leaves them with zero counts, creating them if needed. Callers
// that add entries must do so afterwards, or they are lost.
void CScheduleInfo::ClearCalendar() {
    EnsureDefaults();
    {
        // The cached wrappers go first, so the next GetCalendarItems builds a fresh one over the
        // emptied bag. The block ends the hold before the bags are edited.
        const CInfoLock lock(*this);
        for (auto& row : m_pCalendar)
            for (auto& slot : row) slot = nullptr;
    }
    auto clear = [this](unsigned int id) -> bool {
        CPropWireObjectPtr bag;
        if (GetOrCreatePropertyBag(*this, id, bag) != Plxlibhelper400::PLX_BAG_FOUND || !bag) return false;
        bag->RemoveAll();
        if (m_bLegacy) bag->SetProperty(S::kDateCount, static_cast<int32_t>(0));
        bag->SetProperty(S::kDayCount, static_cast<int32_t>(0));
        return true;
    };
    clear(S::kRunOnCalendar);
    if (m_bLegacy) {
        clear(S::kNotRunOnCalendar);
        return;
    }
    // Written first so that there is a property for the following call to remove.
    SetProperty(S::kCalendarCleared, static_cast<int32_t>(0));
    RemoveProperty(S::kCalendarCleared);
}

// With keepExisting it fills only the missing intervals with 0; without it all five are zeroed,
// the day of the month included, so a caller that still needs one must read it beforehand.
void CScheduleInfo::ResetIntervals(bool keepExisting) {
    EnsureDefaults();
    for (unsigned int id : {S::kIntervalHours, S::kIntervalMinutes, S::kIntervalMonths, S::kIntervalDays, S::kDayOfMonth})
        if (!(keepExisting && HasProp(id))) SetProperty(id, static_cast<int32_t>(0));
}

// The schedule keeps its own zone only if the parent carries a true, undeleted kKeepOwnTimeZone
// and the schedule has an undeleted zone id. In any other case the id taken from the parent at
// construction overwrites it.
void CScheduleInfo::EnsureTimeZoneId() {
    EnsureDefaults();
    bool keepOwn = false;
    if (CInfoObject* parent = GetParent()) {
        CWireValue value;
        uint32_t flags = 0;
        // GetPropBool fills keepOwn before the last operand tests it; the left-to-right order of
        // && makes this work.
        keepOwn = parent->GetProperty(S::kKeepOwnTimeZone, value, flags) && !IsFlagDeleted(flags) &&
                  parent->GetPropBool(S::kKeepOwnTimeZone, keepOwn) && keepOwn;
    }
    CWireValue own;
    uint32_t ownFlags = 0;
    if (keepOwn && GetProperty(S::kTimeZoneId, own, ownFlags) && !IsFlagDeleted(ownFlags)) return;
    SetProperty(S::kTimeZoneId, static_cast<int32_t>(m_StoreTimeZoneId));
}

void CScheduleInfo::WriteAllWeekdayMasks(int mask) {
    for (unsigned int id = S::kWeekdayMaskFirst; id <= S::kWeekdayMaskLast; ++id) SetWeekdayMask(id, mask);
}

// Passes the stored start through SetStartTime again, so that a past date is treated as the given
// type demands. Without a stored start nothing happens.
void CScheduleInfo::StartForType(int type) {
    CWireDateTime wire;
    if (GetPropDateTime(S::kStart, wire)) SetStartTime(type, FromWireDateTime(wire));
}

// Shared by EnsureDefaults and the eOnce case of ApplyScheduleType. The newer form needs just
// start, run-now flag and zone; the legacy form also gets a date entry for the single run.
void CScheduleInfo::OnceTypeStep(bool runNow) {
    const int type = ReadInt(S::kType);
    const SDateTime now = SDateTime::GetCurrentDateTime();
    const STimeZone zone = GetTimeZone();
    if (!m_bLegacy) {
        CWireDateTime wire;
        const SDateTime start = runNow ? now.WholeSeconds()
                                       : (GetPropDateTime(S::kStart, wire) ? FromWireDateTime(wire) : SDateTime());
        SetStartTime(type, start);
        // Storing false first makes the second write a real change of value when runNow is true
        // and true was already stored.
        SetProperty(S::kRunNow, false);
        SetProperty(S::kRunNow, runNow);
        EnsureTimeZoneId();
        ClearCalendar();
        ResetIntervals(false);
        return;
    }
    WriteAllWeekdayMasks(0);
    if (runNow) {
        SetStartTime(type, now);
        SetProperty(S::kRunNow, false);
    }
    SetProperty(S::kRunNow, runNow);
    SetIntervalSeconds(0);
    EnsureTimeZoneId();
    // Has to precede the date entry below, which it would otherwise erase.
    ClearCalendar();
    CSmartRefCountPtr<CScheduleCalendarItems> dates;
    if (GetCalendarItems(CALITEM_RUNON, 1, dates) != 0 || !dates) return;
    CWireDateTime wire;
    // A run-now schedule is dated now; otherwise the stored start counts, with the current time in
    // its place if there is none.
    const SDateTime when = runNow ? now : (GetPropDateTime(S::kStart, wire) ? FromWireDateTime(wire) : now);
    dates->AddDateEntry(when, zone, false, false);
}

void CScheduleInfo::AddLegacyMonthlyEntries(int months, const SDateTime& start) {
    CSmartRefCountPtr<CScheduleCalendarItems> dates;
    if (GetCalendarItems(CALITEM_RUNON, 1, dates) != 0 || !dates) return;
    // An interval of zero or less would never advance the loops below, so it counts as one month.
    if (months <= 0) months = 1;
    const SDate first = start.GetDate(STimeZone(STimeZone::TZ_Local));
    auto add = [&](int year, int month) {
        // The day is cut to the month's length each time from the original day, so it does not
        // drift: a monthly start on 31 January gives 28 or 29 February, then 31 March again.
        const int day = std::min(first.Day(), Kestrel400::DaysInMonth(year, month));
        dates->AddDateEntry(day, month, year, day, month, year, true, false);
    };
    int month = first.Month(), year = first.Year();
    // When the interval divides 12, the same months recur each year and one round of 12 / months
    // entries is enough. Every 3 months from November gives November, February, May and August.
    // One subtraction of 12 suffices, as months is at most 12.
    if (12 % months == 0) {
        for (int k = 0; k < 12 / months; ++k) {
            add(year, month);
            month += months;
            if (month > 12) {
                month -= 12;
                ++year;
            }
        }
        return;
    }
    // Other intervals hit different months each year, so entries are written out through the tenth
    // year after the start. Every 5 months from October: 10 + 5 = 15, so the year grows by 14 / 12
    // = 1 and the month becomes 14 % 12 + 1 = 3, March.
    while (year <= first.Year() + kYearsAhead) {
        add(year, month);
        month += months;
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
}

// Adds a single entry, in the first month from the start's month on that has the day: day 31 with
// a start in April lands on 31 May. December has 31 days, so a day from 1 to 31 finds a month
// within the year.
void CScheduleInfo::AddLegacyDayOfMonthEntry(int day, const SDateTime& start) {
    CSmartRefCountPtr<CScheduleCalendarItems> dates;
    if (GetCalendarItems(CALITEM_RUNON, 1, dates) != 0 || !dates) return;
    const SDate first = start.GetDate(GetTimeZone());
    for (int month = first.Month(); month <= 12; ++month) {
        if (SDate(first.Year(), month, day).IsValid()) {
            dates->AddDateEntry(day, month, first.Year(), day, month, first.Year(), true, true);
            return;
        }
    }
}

void CScheduleInfo::AddLastDayEntries(const SDateTime& start) {
    CSmartRefCountPtr<CScheduleCalendarItems> list;
    if (GetCalendarItems(CALITEM_RUNON, m_bLegacy ? 1 : CALITEM_DAY, list) != 0 || !list) return;
    const int year = start.GetDate(GetTimeZone()).Year();
    for (int month = 1; month <= 12; ++month) {
        // February's last day changes with leap years, so it gets one dated entry for each of ten
        // years: for 2024 the 29th, for 2025 the 28th, up to 2033. The other eleven months need
        // one entry each, which in the newer form has year 0.
        if (month == 2) {
            for (int y = year; y < year + kFebruaryYears; ++y) {
                const int last = Kestrel400::DaysInMonth(y, 2);
                if (m_bLegacy)
                    list->AddDateEntry(last, 2, y, last, 2, y, false, false);
                else
                    list->AddDayEntry(last, 2, y, last, 2, y, 0);
            }
            continue;
        }
        const int last = Kestrel400::DaysInMonth(year, month);
        if (m_bLegacy)
            list->AddDateEntry(last, month, year, last, month, year, true, false);
        else
            list->AddDayEntry(last, month, 0, last, month, 0, 0);
    }
}

// Rewrites calendar, masks and intervals from the stored type. Interval values the type depends on
// are read before ResetIntervals zeroes them and written back afterwards.
void CScheduleInfo::ApplyScheduleType() {
    EnsureDefaults();
    const int type = ReadInt(S::kType);
    // The lambda reads the property anew on each call, so a call after StartForType sees the moved
    // start.
    auto start = [this]() {
        CWireDateTime wire;
        return GetPropDateTime(S::kStart, wire) ? FromWireDateTime(wire) : SDateTime::GetCurrentDateTime();
    };
    auto dayList = [this]() {
        CSmartRefCountPtr<CScheduleCalendarItems> list;
        GetCalendarItems(CALITEM_RUNON, CALITEM_DAY, list);
        return list;
    };
    const int localWeekday = start().DayOfWeek(STimeZone(STimeZone::TZ_Local));
    switch (type) {
        case eOnce: {
            bool runNow = false;
            GetPropBool(S::kRunNow, runNow);
            OnceTypeStep(runNow);
            break;
        }
        case eHourly: {
            ClearCalendar();
            // Both values must be read before the reset below. If both are 0, the schedule runs
            // every hour, in either form.
            int hours = ReadInt(S::kIntervalHours);
            const int minutes = ReadInt(S::kIntervalMinutes);
            if (!m_bLegacy) {
                ResetIntervals(false);
                if (hours + minutes != 0) {
                    SetProperty(S::kIntervalMinutes, static_cast<int32_t>(minutes));
                    SetProperty(S::kIntervalHours, static_cast<int32_t>(hours));
                } else {
                    SetProperty(S::kIntervalHours, static_cast<int32_t>(1));
                }
                break;
            }
            WriteAllWeekdayMasks(kEveryDay);
            SetHourly(1);
            if (hours == 0 && minutes == 0) {
                SetProperty(S::kIntervalHours, static_cast<int32_t>(1));
                hours = 1;
            }
            // The legacy form also stores the interval in seconds, with whole days split off: 26
            // hours and 30 minutes become 1 day, 2 hours and 30 minutes, or 95400 seconds.
            SetIntervalSeconds(static_cast<int>(Kestrel400::STimeSpan(hours / 24, hours % 24, minutes, 0).GetTotalSeconds()));
            break;
        }
        case eDaily: {
            ClearCalendar();
            if (m_bLegacy) {
                WriteAllWeekdayMasks(kEveryDay);
                break;
            }
            const int days = ReadInt(S::kIntervalDays);
            ResetIntervals(false);
            SetProperty(S::kIntervalDays, static_cast<int32_t>(days ? days : 1));
            break;
        }
        case eWeekly:
            ClearCalendar();
            if (m_bLegacy) {
                // One weekday in all masks means every week. A Friday start (weekday 5) gives mask
                // 16.
                WriteAllWeekdayMasks(WeekdayBit(localWeekday));
                break;
            }
            ResetIntervals(false);
            // Calendar entries count weekdays from Sunday = 1, hence the + 1: Friday, 5, is passed
            // as 6. The zeros set no day, month or year limit.
            if (auto list = dayList()) list->AddDayEntry(0, 0, 0, 0, 0, 0, localWeekday + 1);
            break;
        case eMonthly: {
            int months = ReadInt(S::kIntervalMonths);
            ClearCalendar();
            if (m_bLegacy) {
                WriteAllWeekdayMasks(0);
                if (months == 0) months = 1;
                SetProperty(S::kIntervalMonths, static_cast<int32_t>(months));
                StartForType(type);
                AddLegacyMonthlyEntries(months, start());
                break;
            }
            ResetIntervals(false);
            StartForType(type);
            SetProperty(S::kIntervalMonths, static_cast<int32_t>(months ? months : 1));
            break;
        }
        case eDayOfMonth: {
            int day = ReadInt(S::kDayOfMonth);
            ClearCalendar();
            if (day == 0) {
                day = 1;
                SetProperty(S::kDayOfMonth, static_cast<int32_t>(day));
            }
            // Moves a past start to today before start() is read below, so the legacy entry is
            // searched from the current month and not from an elapsed one.
            StartForType(type);
            if (m_bLegacy) {
                WriteAllWeekdayMasks(0);
                AddLegacyDayOfMonthEntry(day, start());
                break;
            }
            // This zeroes the day of the month as well, so the value read at the top is stored
            // again right after.
            ResetIntervals(false);
            SetProperty(S::kDayOfMonth, static_cast<int32_t>(day));
            if (auto list = dayList()) list->AddDayEntry(day, 0, 0, day, 0, 0, 0);
            break;
        }
        case eFirstMonday:
            ClearCalendar();
            StartForType(type);
            if (m_bLegacy) {
                // Only the first mask gets a bit, 1 for Monday; the remaining masks are zeroed so
                // that no later Monday matches.
                SetWeekdayMask(S::kWeekdayMaskFirst, 1);
                for (unsigned int id = S::kWeekdayMaskFirst + 1; id <= S::kWeekdayMaskLast; ++id) SetWeekdayMask(id, 0);
                break;
            }
            ResetIntervals(false);
            // The first Monday of a month falls on day 1 to 7, so the entry spans these days and
            // asks for weekday 2, Monday.
            if (auto list = dayList()) list->AddDayEntry(1, 0, 0, 7, 0, 0, 2);
            break;
        case eLastDayOfMonth:
            ClearCalendar();
            StartForType(type);
            if (m_bLegacy)
                WriteAllWeekdayMasks(0);
            else
                ResetIntervals(false);
            AddLastDayEntries(start());
            break;
        // Neither this type nor eType9 clears the calendar, so entries a caller added after
        // SetScheduleType survive.
        case eType8:
            if (!m_bLegacy) ResetIntervals(false);
            break;
        case eType9:
            ResetIntervals(false);
            break;
        default:
            KESTREL_ASSERT_MSG(false, "unknown schedule type");
            break;
    }
}

// --- destinations and refresh

CDestinationInfoPtr CScheduleInfo::ExistingFirstDestination() const {
    const CInfoLock lock(*this);
    return m_pFirstDestination;
}

// Removes destinations without content before the base class updates its properties, and on
// request derives the type's entries again.
void CScheduleInfo::UpdateScheduleProps(bool reapplyType) {
    EnsureDefaults();
    CDestinationInfoPtr single, first;
    CSmartRefCountPtr<CSchDestinationItems> list;
    {
        // The pointers are copied under the lock and used after its release; the reference counts
        // keep the objects alive meanwhile.
        const CInfoLock lock(*this);
        single = m_pSingleDestination;
        first = m_pFirstDestination;
        list = m_pDestinationList;
    }
    if (single && single->GetPluginKind().isEmpty()) RemoveProperty(S::kSingleDestination);
    if (first) {
        if (first->IsEmpty()) {
            RemoveProperty(S::kDestinations);
        } else {
            CPropWireObjectPtr destinations;
            // The destination object may look filled while its bag is not: if member 1 is missing,
            // flagged as deleted or empty, the whole destinations property goes.
            if (GetPropertyBag(S::kDestinations, destinations) == Plxlibhelper400::PLX_BAG_FOUND && destinations) {
                CWireValue member;
                uint32_t flags = 0;
                const bool read = destinations->GetProperty(Plxlibhelper400::MemberPropertyId(1), member, flags);
                const Plxlibhelper400::CPropWireObject* memberBag = read ? member.bag() : nullptr;
                if (!read || IsFlagDeleted(flags) || !memberBag || memberBag->GetCount() == 0)
                    RemoveProperty(S::kDestinations);
            }
        }
    }
    if (list) {
        // Runs from the last item down, since removing an item must not shift the numbers still to
        // be visited. Items count from 1.
        for (int n = list->GetCount(); n >= 1; --n) {
            CDestinationInfoPtr destination;
            if (list->GetItem(n, destination) && destination && destination->GetPluginKind().isEmpty())
                list->RemoveItem(n);
        }
    }
    if (reapplyType) ApplyScheduleType();
    CPropWireObject::UpdateUrlProps();
}

// Turns the destination-set flag off when the plug-in kind was changed to an empty text. An empty
// kind without the changed flag leaves the setting alone.
void CScheduleInfo::CheckDestinationCleared() {
    EnsureDefaults();
    CDestinationInfoPtr first = ExistingFirstDestination();
    CPropWireObjectPtr bag = first ? first->GetBag() : CPropWireObjectPtr();
    if (!bag) return;
    SWCharString kind;
    uint32_t flags = 0;
    if (bag->GetProperty(DestinationProps::kPluginKind, kind, flags) &&
        (flags & Plxlibhelper400::PLX_PROP_CHANGED) != 0 && kind.isEmpty())
        SetDestinationSet(false);
}

void CScheduleInfo::PrepareForSchedule() {
    EnsureDefaults();
    CheckDestinationCleared();
    // The end can still be missing here, for instance when the parent's type bit kept
    // EnsureDefaults from writing it.
    if (!HasProp(S::kEnd)) SetDefaultEnd();
    const SDateTime start = GetStartTime(), end = GetEndTime();
    // An end equal to the start passes. A legacy schedule with the default end of 1 January 2038
    // and a start in 2040 fails and raises the exception.
    if (!start.IsValid() || !end.IsValid() || end < start) {
        Plxlibhelper400::GenericClientException failure(kValidationFailed, kValidationMessageId,
                                                        Plxlibhelper400::SIMessageParams(), SWCharString());
        failure.add_Detail(SWCharString(u"Schedule validation failed"));
        Plxlibhelper400::ThrowGenericClientException(failure, __FILE__, __LINE__);
    }
}

// --- child lists

uint32_t CScheduleInfo::GetFirstEventItems(CSmartRefCountPtr<CEventItems>& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    return GetOrMakeMemberList(this, S::kFirstEvents, m_pFirstEvents, out);
}
uint32_t CScheduleInfo::GetSecondEventItems(CSmartRefCountPtr<CEventItems>& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    return GetOrMakeMemberList(this, S::kSecondEvents, m_pSecondEvents, out);
}
uint32_t CScheduleInfo::GetObjectRelativesItems(CSmartRefCountPtr<CObjectRelativesItems>& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    return GetOrMakeMemberList(this, S::kObjectRelatives, m_pObjectRelatives, out);
}
uint32_t CScheduleInfo::GetDestinations(CSmartRefCountPtr<CSchDestinationItems>& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    return GetOrMakeMemberList(this, S::kDestinations, m_pDestinationList, out);
}

uint32_t CScheduleInfo::GetNotifications(CSmartRefCountPtr<CNotifications>& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    if (!m_pNotifications) {
        CPropWireObjectPtr bag;
        const int status = GetOrCreatePropertyBag(*this, S::kNotifications, bag);
        if (status != Plxlibhelper400::PLX_BAG_FOUND) return static_cast<uint32_t>(status);
        m_pNotifications = CSmartRefCountPtr<CNotifications>(new CNotifications(bag));
    }
    out = m_pNotifications;
    return 0;
}

// The single destination has a bag of its own; the other is member 1 of the bag behind
// GetDestinations, added when that bag has no members. On failure out keeps its value and the
// status is returned.
uint32_t CScheduleInfo::GetDestination(bool single, CDestinationInfoPtr& out) {
    EnsureDefaults();
    const CInfoLock lock(*this);
    CDestinationInfoPtr& slot = single ? m_pSingleDestination : m_pFirstDestination;
    if (!slot) {
        CPropWireObjectPtr bag;
        const int status = single ? GetOrCreatePropertyBag(*this, S::kSingleDestination, bag)
                                  : GetManagedMemberBag(*this, S::kDestinations, bag);
        if (status != Plxlibhelper400::PLX_BAG_FOUND) return static_cast<uint32_t>(status);
        if (!single) {
            CPropWireObjectPtr member;
            if (bag->GetMemberCount() == 0) bag->AddMemberBag();
            if (!bag->GetMemberBag(1, member) || !member) return Plxlibhelper400::PLX_BAG_MISSING;
            bag = member;
        }
        slot = CDestinationInfoPtr(new CDestinationInfo(bag, !single));
    }
    out = slot;
    return 0;
}

// The ids are listed before the first removal. Defaults not in keep go as well and are not
// restored, since EnsureDefaults has already done its one run.
void CScheduleInfo::RemovePropertiesNotIn(const std::set<unsigned int>& keep) {
    EnsureDefaults();
    Kestrel400::SIArray<unsigned int> ids;
    GetPropertyArray(ids);
    for (unsigned int id : ids)
        if (!keep.count(id)) RemoveProperty(id);
}

// --- plain accessors

void CScheduleInfo::SetWeekdayMask(unsigned int id, int mask) {
    if (id >= S::kWeekdayMaskFirst && id <= S::kWeekdayMaskLast) SetProperty(id, static_cast<int32_t>(mask));
}
void CScheduleInfo::SetHourly(int value) { SetProperty(S::kHourly, static_cast<int32_t>(value)); }
void CScheduleInfo::SetIntervalSeconds(int seconds) { SetProperty(S::kIntervalSeconds, static_cast<int32_t>(seconds)); }
void CScheduleInfo::SetDestinationSet(bool value) { SetProperty(S::kDestinationSet, value); }
bool CScheduleInfo::GetDestinationSet() {
    EnsureDefaults();
    bool value = false;
    GetPropBool(S::kDestinationSet, value);
    return value;
}
int CScheduleInfo::GetInt154() {
    EnsureDefaults();
    return ReadInt(154);
}
SWCharString CScheduleInfo::GetText(unsigned int id) {
    EnsureDefaults();
    SWCharString text;
    GetPropString(id, text);
    return text;
}
// Without a parent this reads as false, and the two getters below as 0.
bool CScheduleInfo::GetParentCondition() const {
    bool value = false;
    if (CInfoObject* parent = GetParent()) parent->GetPropBool(S::kParentCondition, value);
    return value;
}
int CScheduleInfo::GetParent168() const {
    int32_t value = 0;
    if (CInfoObject* parent = GetParent()) parent->GetPropLong(S::kParent168, value);
    return value;
}
int CScheduleInfo::GetParentStampId() const {
    int32_t value = 0;
    if (CInfoObject* parent = GetParent()) parent->GetPropLong(CInfoObject::kPropStampId, value);
    return value;
}
void CScheduleInfo::SetParentStampId(int value) {
    if (CInfoObject* parent = GetParent()) parent->SetProperty(CInfoObject::kPropStampId, static_cast<int32_t>(value));
}

// The calendar slots are emptied here, while the other wrappers stay cached and only let go of
// their bags or children. Updates caused on the way wait until the lock is released.
void CScheduleInfo::RemoveChildReferences() {
    CPropWireObject::RemoveChildReferences();
    const CInfoLock lock(*this);
    for (CManagedItems* items : {static_cast<CManagedItems*>(m_pFirstEvents.get()),
                                 static_cast<CManagedItems*>(m_pSecondEvents.get()),
                                 static_cast<CManagedItems*>(m_pObjectRelatives.get())})
        if (items) items->DropBag();
    if (m_pFirstDestination) m_pFirstDestination->RemoveChildReferences();
    if (m_pSingleDestination) m_pSingleDestination->RemoveChildReferences();
    if (m_pNotifications) m_pNotifications->RemoveChildReferences();
    if (m_pDestinationList) m_pDestinationList->RemoveChildReferences();
    for (auto& row : m_pCalendar)
        for (auto& slot : row) {
            if (slot) slot->RemoveChildReferences();
            slot = nullptr;
        }
}

// The owner can be compared without taking the lock: only this thread ever stores its own id
// there, so a match proves that it holds the lock and may write the pending flag.
void CScheduleInfo::MarkParentDirty(unsigned int) {
    // A change of the information is a child update of its object; made
    // while this thread holds the information's lock, it waits for the release.
    if (m_infoLockOwner.load() == std::this_thread::get_id()) {
        m_childUpdatePending = true;
        return;
    }
    ReportChildUpdate();
}

// Both callers arrive here without this thread holding m_infoLock, so the parent is free to take
// locks of its own.
void CScheduleInfo::ReportChildUpdate() const {
    // Only while the object still belongs to a collection.
    if (CInfoObject* parent = GetParent(); parent && parent->GetCollection()) parent->MarkChildUpdate();
}
