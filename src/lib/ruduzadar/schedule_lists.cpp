/*
 * Turns calendar and notification calls into reads and writes of property bags, so the bag and not
 * the list object holds the data. Calendar adds check their parts first, then take the list's
 * lock, make a member bag through one shared helper and fill it in. The notifications object hands
 * out two destination lists over member bags of its own bag. Once references are removed the bag
 * pointer is null, and later counts and calendar adds answer 0.
 */
#include "ruduzadar/schedule_lists.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Plxlibhelper400::CPropWireObjectPtr;
namespace C = CalendarProps;

namespace {

// Tests upper bounds only, because a part of 0 or less means "not given" in a day entry; day 31 of
// month 2 passes here.
bool PossibleParts(int day, int month) { return day <= 31 && month <= 12; }

// Whether a range that both ends name ends before it starts.
bool Reversed(int startDay, int startMonth, int startYear, int endDay, int endMonth, int endYear) {
    // Full dates are compared as dates; note that SDate takes year, month, day, the reverse of the
    // parameter order here.
    if (startYear > 0 && endYear > 0 && startMonth > 0 && endMonth > 0 && startDay > 0 && endDay > 0) {
        const Kestrel400::SDate start(startYear, startMonth, startDay), end(endYear, endMonth, endDay);
        return end < start;
    }
    // With days alone, the numbers decide: day 20 to day 5 is reversed.
    if (startYear <= 0 && endYear <= 0 && startMonth <= 0 && endMonth <= 0 && startDay > 0 && endDay > 0)
        return endDay < startDay;
    // Any other mix of given and missing parts is not compared and passes, such as 20/12 to 5/1
    // without years.
    return false;
}

}  // namespace

CScheduleCalendarItems::CScheduleCalendarItems(CPropWireObjectPtr bag, unsigned int countPropId,
                                               const Kestrel400::SWCharString& templateName)
    : m_pBag(std::move(bag)) {
    // Tests the member, since the parameter has already been moved from.
    if (m_pBag) m_pBag->SetMemberManagedProperties(countPropId, templateName);
}

int CScheduleCalendarItems::GetCount() const {
    CS_Lock lock(m_lock);
    return m_pBag ? m_pBag->GetMemberCount() : 0;
}

int CScheduleCalendarItems::AddItem() {
    CS_Lock lock(m_lock);
    return m_pBag ? m_pBag->AddMemberBag() : 0;
}

// The caller must hold m_lock. A number without an entry becomes 0, so callers may use the entry
// whenever the result is not 0.
int CScheduleCalendarItems::NewEntry(CPropWireObjectPtr& entry) {
    const int n = m_pBag ? m_pBag->AddMemberBag(&entry) : 0;
    return entry ? n : 0;
}

int CScheduleCalendarItems::AddDayEntry(int startDay, int startMonth, int startYear, int endDay, int endMonth,
                                        int endYear, int dayOfWeek, int extra) {
    // Refusing before NewEntry keeps a bad call from leaving an empty member bag behind.
    if (!PossibleParts(startDay, startMonth) || !PossibleParts(endDay, endMonth) || dayOfWeek > 7 ||
        Reversed(startDay, startMonth, startYear, endDay, endMonth, endYear))
        return 0;
    CS_Lock lock(m_lock);
    CPropWireObjectPtr entry;
    const int n = NewEntry(entry);
    if (n == 0) return 0;
    const std::pair<unsigned int, int> parts[] = {{C::kStartYear, startYear}, {C::kStartMonth, startMonth},
                                                  {C::kStartDay, startDay},   {C::kEndYear, endYear},
                                                  {C::kEndMonth, endMonth},   {C::kEndDay, endDay},
                                                  {C::kExtra, extra},         {C::kDayOfWeek, dayOfWeek}};
    for (const auto& [id, value] : parts)
        if (value > 0) entry->SetProperty(id, static_cast<int32_t>(value));
    return n;
}

int CScheduleCalendarItems::AddDateEntry(int day, int month, int year, int endDay, int endMonth, int endYear,
                                         bool firstFlag, bool secondFlag) {
    // Unlike a day entry, both ends must be complete, valid dates, so the parts are later written
    // without a filter.
    if (!Kestrel400::SDate(year, month, day).IsValid() || !Kestrel400::SDate(endYear, endMonth, endDay).IsValid() ||
        Reversed(day, month, year, endDay, endMonth, endYear))
        return 0;
    CS_Lock lock(m_lock);
    CPropWireObjectPtr entry;
    const int n = NewEntry(entry);
    if (n == 0) return 0;
    // Both flags are written even when false.
    entry->SetProperty(C::kSecondFlag, secondFlag);
    entry->SetProperty(C::kFirstFlag, firstFlag);
    const std::pair<unsigned int, int> parts[] = {{C::kStartYear, year},  {C::kStartMonth, month},
                                                  {C::kStartDay, day},    {C::kEndYear, endYear},
                                                  {C::kEndMonth, endMonth}, {C::kEndDay, endDay}};
    for (const auto& [id, value] : parts) entry->SetProperty(id, static_cast<int32_t>(value));
    return n;
}

int CScheduleCalendarItems::AddDateEntry(const Kestrel400::SDateTime& when, const Kestrel400::STimeZone& zone,
                                         bool firstFlag, bool secondFlag) {
    if (!when.IsValid()) return 0;
    // The zone decides the calendar day: 23:30 UTC on 31 March is 1 April two hours further east.
    const Kestrel400::SDate d = when.GetDate(zone);
    return AddDateEntry(d.Day(), d.Month(), d.Year(), d.Day(), d.Month(), d.Year(), firstFlag, secondFlag);
}

CPropWireObjectPtr CScheduleCalendarItems::GetBag() const {
    CS_Lock lock(m_lock);
    return m_pBag;
}

void CScheduleCalendarItems::RemoveChildReferences() {
    CS_Lock lock(m_lock);
    m_pBag = nullptr;
}

uint32_t CNotifications::GetDestinations(bool first, CSmartRefCountPtr<CSchDestinationItems>& out) {
    CS_Lock lock(m_lock);
    // One flag picks both the property id and the cached list; the pairs 575 with m_pFirst and 576
    // with m_pSecond must stay together.
    return GetOrMakeMemberList(m_pBag.get(), first ? kFirstDestinations : kSecondDestinations,
                               first ? m_pFirst : m_pSecond, out);
}

int CNotifications::GetCount() const {
    CS_Lock lock(m_lock);
    int32_t count = 0;
    if (m_pBag) m_pBag->GetPropLong(kCount, count);
    return count;
}

void CNotifications::RemoveChildReferences() {
    CS_Lock lock(m_lock);
    if (m_pBag) m_pBag->RemoveChildReferences();
    // The list objects stay held here; only their own references are dropped. Either is null until
    // it has been asked for.
    if (m_pFirst) m_pFirst->RemoveChildReferences();
    if (m_pSecond) m_pSecond->RemoveChildReferences();
    m_pBag = nullptr;
}
