// CScheduleInfo: the working form of an InfoObject's scheduling bag (when and
// how often the object runs, where the result goes, whom to notify). Once
// made it is the object's scheduling bag. It keeps the schedule's properties
// consistent with the schedule type, computes the time zone's display values
// (mapped properties 503-505, 163, 148), hands out the calendar, destination,
// notification, event and object-relatives lists that live in member bags,
// and checks the schedule before the object is scheduled.
//
// Date-times in the bag are UTC; the schedule's own time zone is the zone of
// its time-zone id (173, a zone text id of the resource table), the local
// zone when it has none.
//
// Two forms, chosen at construction from the connection's legacy switch: the
// current one keeps the calendar as one list of day entries; the legacy one
// keeps four calendar lists and writes weekday masks and an interval in
// seconds as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

#include "kestrel/cs_wrapper.h"
#include "kestrel/sdatetime.h"
#include "kestrel/refcount.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/destination_info.h"
#include "ruduzadar/process_info.h"
#include "ruduzadar/schedule_lists.h"

class CInfoObject;

namespace ScheduleProps {
inline constexpr unsigned int kEnd = 52;
inline constexpr unsigned int kStart = 53;
inline constexpr unsigned int kWeekdayMaskFirst = 138;  // 138-142
inline constexpr unsigned int kWeekdayMaskLast = 142;
inline constexpr unsigned int kNotRunOnCalendar = 147;
inline constexpr unsigned int kHourly = 148;
inline constexpr unsigned int kParentCondition = 159;
inline constexpr unsigned int kStartedOrOnce = 163;
inline constexpr unsigned int kRunOnCalendar = 164;
inline constexpr unsigned int kRunNow = 166;
inline constexpr unsigned int kParent168 = 168;
inline constexpr unsigned int kText170 = 170;
inline constexpr unsigned int kIntervalSeconds = 172;
inline constexpr unsigned int kTimeZoneId = 173;
inline constexpr unsigned int kSecondEvents = 182;
inline constexpr unsigned int kIntervalDays = 185;
inline constexpr unsigned int kFirstEvents = 418;
inline constexpr unsigned int kCalendarCleared = 421;
inline constexpr unsigned int kZoneOffset = 503;
inline constexpr unsigned int kZoneName = 504;
inline constexpr unsigned int kZoneDst = 505;
inline constexpr unsigned int kSingleDestination = 515;
inline constexpr unsigned int kNotifications = 573;
inline constexpr unsigned int kDestinationSet = 746;
inline constexpr unsigned int kDateCount = 1857;
inline constexpr unsigned int kDayCount = 1858;
inline constexpr unsigned int kType = 1860;
inline constexpr unsigned int kIntervalMinutes = 1861;
inline constexpr unsigned int kIntervalHours = 1862;
inline constexpr unsigned int kIntervalMonths = 1863;
inline constexpr unsigned int kDayOfMonth = 1864;
inline constexpr unsigned int kObjectRelatives = 1936;
inline constexpr unsigned int kKeepOwnTimeZone = 2037;
inline constexpr unsigned int kDestinations = 2060;
}  // namespace ScheduleProps

// Date-times of the bags (UTC) and SDateTime.
Kestrel400::SDateTime FromWireDateTime(const Plxlibhelper400::CWireDateTime& value);
Plxlibhelper400::CWireDateTime ToWireDateTime(const Kestrel400::SDateTime& value);

class CScheduleInfo : public Plxlibhelper400::CPropWireObject, public CInfoObjectLink {
  public:
    enum EType {
        eOnce = 0,
        eHourly = 1,
        eDaily = 2,
        eWeekly = 3,
        eMonthly = 4,
        eDayOfMonth = 5,
        eFirstMonday = 6,
        eLastDayOfMonth = 7,
        eType8 = 8,
        eType9 = 9,
    };
    // Interval parameter indexes.
    enum EInterval { eHours = 1, eMinutes = 2, eDayOfMonthIndex = 3, eMonths = 4, eDays = 5 };
    // HRESULT and message id of a schedule that fails its check.
    static constexpr HRESULT kValidationFailed = static_cast<HRESULT>(0x80042A2C);
    static constexpr unsigned int kValidationMessageId = 61918;

    CScheduleInfo(CInfoObject* parent, bool legacy);
    ~CScheduleInfo() override;

    void EnsureDefaults();
    int GetScheduleType();
    // false for a type outside 0-9 (nothing changes).
    bool SetScheduleType(int type);
    Kestrel400::SDateTime GetStartTime();
    Kestrel400::SDateTime GetEndTime();
    // false for an invalid date-time (nothing changes).
    bool SetStartTime(int type, const Kestrel400::SDateTime& start);
    bool SetEndTime(const Kestrel400::SDateTime& end);
    bool GetRunNow();
    bool SetRunNow(bool runNow);
    int GetInterval(int index);
    // false for a negative value (nothing changes); an unknown index is
    // reported and changes nothing.
    bool SetInterval(int index, int value);
    uint32_t GetCalendarItems(int runOn, int isDate, Kestrel400::CSmartRefCountPtr<CScheduleCalendarItems>& out);
    void ClearCalendar();
    void ResetIntervals(bool keepExisting);
    void EnsureTimeZoneId();
    void ApplyScheduleType();
    virtual void UpdateScheduleProps(bool reapplyType);
    void CheckDestinationCleared();
    void PrepareForSchedule();
    uint32_t GetFirstEventItems(Kestrel400::CSmartRefCountPtr<CEventItems>& out);
    uint32_t GetSecondEventItems(Kestrel400::CSmartRefCountPtr<CEventItems>& out);
    uint32_t GetObjectRelativesItems(Kestrel400::CSmartRefCountPtr<CObjectRelativesItems>& out);
    uint32_t GetDestinations(Kestrel400::CSmartRefCountPtr<CSchDestinationItems>& out);
    uint32_t GetNotifications(Kestrel400::CSmartRefCountPtr<CNotifications>& out);
    uint32_t GetDestination(bool single, CDestinationInfoPtr& out);
    void RemovePropertiesNotIn(const std::set<unsigned int>& keep);

    void SetWeekdayMask(unsigned int id, int mask);
    void SetHourly(int value);
    void SetIntervalSeconds(int seconds);
    void SetDestinationSet(bool value);
    bool GetDestinationSet();
    int GetInt154();
    Kestrel400::SWCharString GetText(unsigned int id);
    bool IsLegacy() const { return m_bLegacy; }
    bool GetParentCondition() const;
    int GetParent168() const;
    int GetParentStampId() const;
    void SetParentStampId(int value);

    // The schedule's own time zone.
    Kestrel400::STimeZone GetTimeZone() const;

    void RemoveChildReferences() override;
    void MarkParentDirty(unsigned int id) override;

  private:
    // Holds m_infoLock; a change this information reports to its object
    // while the lock is held (a member bag made on first use) reaches the
    // object when the outermost hold ends, so the order collection, object,
    // information is kept.
    class CInfoLock;
    // The object learns of a change of its scheduling information.
    void ReportChildUpdate() const;
    void RefreshMappedProperties();
    void OnceTypeStep(bool runNow);
    void SetDefaultEnd();
    void AddLegacyMonthlyEntries(int months, const Kestrel400::SDateTime& start);
    void AddLegacyDayOfMonthEntry(int day, const Kestrel400::SDateTime& start);
    void AddLastDayEntries(const Kestrel400::SDateTime& start);
    void StartForType(int type);
    void WriteAllWeekdayMasks(int mask);
    bool HasProp(unsigned int id) const;
    int ReadInt(unsigned int id) const;
    CDestinationInfoPtr ExistingFirstDestination() const;

    Kestrel400::CSmartRefCountPtr<CScheduleCalendarItems> m_pCalendar[2][2];
    mutable Kestrel400::CS_Wrapper m_infoLock;
    mutable std::atomic<std::thread::id> m_infoLockOwner{};  // the thread holding m_infoLock
    mutable int m_infoLockDepth = 0;                          // its holds (under m_infoLock)
    mutable bool m_childUpdatePending = false;                 // a report waiting for the release
    Kestrel400::CSmartRefCountPtr<CEventItems> m_pFirstEvents;
    Kestrel400::CSmartRefCountPtr<CEventItems> m_pSecondEvents;
    Kestrel400::CSmartRefCountPtr<CObjectRelativesItems> m_pObjectRelatives;
    CDestinationInfoPtr m_pFirstDestination;
    CDestinationInfoPtr m_pSingleDestination;
    uint32_t m_StoreTimeZoneId;
    bool m_bInitialised = false;
    bool m_bLegacy;
    Kestrel400::CSmartRefCountPtr<CNotifications> m_pNotifications;
    Kestrel400::CSmartRefCountPtr<CSchDestinationItems> m_pDestinationList;
};
typedef Kestrel400::CSmartRefCountPtr<CScheduleInfo> CScheduleInfoPtr;
