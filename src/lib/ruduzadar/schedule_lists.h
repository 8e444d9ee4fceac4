// The lists of the schedule information: calendar entries (member bags of a
// calendar bag), destination lists and the notifications.
#pragma once

#include <cstdint>

#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/sdatetime.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/destination_info.h"
#include "ruduzadar/member_bags.h"

namespace CalendarProps {
inline constexpr unsigned int kSecondFlag = 1841;
inline constexpr unsigned int kFirstFlag = 1842;
inline constexpr unsigned int kEndDay = 1844;
inline constexpr unsigned int kEndMonth = 1845;
inline constexpr unsigned int kEndYear = 1846;
inline constexpr unsigned int kStartDay = 1847;
inline constexpr unsigned int kStartMonth = 1848;
inline constexpr unsigned int kStartYear = 1849;
inline constexpr unsigned int kExtra = 1853;
inline constexpr unsigned int kDayOfWeek = 1854;
}  // namespace CalendarProps

inline constexpr int CALITEM_RUNON = 1;
inline constexpr int CALITEM_DAY = 0;

// Calendar entries, numbered from 1. An entry whose parts name no possible
// date (month above 12, day above 31, day of week outside 1-7) or whose range
// ends before it starts is refused: the add answers 0 and the bag stays as it
// was.
class CScheduleCalendarItems : public Kestrel400::CRefCount {
  public:
    CScheduleCalendarItems(Plxlibhelper400::CPropWireObjectPtr bag, unsigned int countPropId,
                           const Kestrel400::SWCharString& templateName);
    int GetCount() const;
    int AddItem();
    // Parts of 0 (or less) are left out of the entry.
    int AddDayEntry(int startDay, int startMonth, int startYear, int endDay, int endMonth, int endYear,
                    int dayOfWeek, int extra = 0);
    int AddDateEntry(int day, int month, int year, int endDay, int endMonth, int endYear, bool firstFlag,
                     bool secondFlag);
    int AddDateEntry(const Kestrel400::SDateTime& when, const Kestrel400::STimeZone& zone, bool firstFlag,
                     bool secondFlag);
    Plxlibhelper400::CPropWireObjectPtr GetBag() const;
    void RemoveChildReferences();

  private:
    // A new member bag; its number, 0 when none could be added. Under the lock.
    int NewEntry(Plxlibhelper400::CPropWireObjectPtr& entry);

    Plxlibhelper400::CPropWireObjectPtr m_pBag;
    mutable Kestrel400::CS_Wrapper m_lock;
};

typedef CMemberItems<CDestinationInfo> CSchDestinationItems;

class CScheduleInfo;

class CNotifications : public Kestrel400::CRefCount {
  public:
    explicit CNotifications(Plxlibhelper400::CPropWireObjectPtr bag) : m_pBag(std::move(bag)) {}
    // The list over member bag 575 (first) or 576 of the notifications bag.
    uint32_t GetDestinations(bool first, Kestrel400::CSmartRefCountPtr<CSchDestinationItems>& out);
    int GetCount() const;  // property 574
    void RemoveChildReferences();

    static constexpr unsigned int kCount = 574;
    static constexpr unsigned int kFirstDestinations = 575;
    static constexpr unsigned int kSecondDestinations = 576;

  private:
    Plxlibhelper400::CPropWireObjectPtr m_pBag;
    mutable Kestrel400::CS_Wrapper m_lock;
    Kestrel400::CSmartRefCountPtr<CSchDestinationItems> m_pFirst;
    Kestrel400::CSmartRefCountPtr<CSchDestinationItems> m_pSecond;
};
