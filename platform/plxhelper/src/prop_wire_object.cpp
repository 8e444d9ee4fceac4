/*
 * Keeps numbered member bags in the property map of a wire object, one property id per member
 * number, and holds a separate bag of mapped properties. The member count comes from a count
 * property if one is set, otherwise from the bags found; adding or removing a member writes that
 * property as well. Methods holding m_lock call others that take it again, so the lock has to be
 * reentrant. Adding and removing change the map under the lock and call Changed after their own
 * lock scope has ended.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "plxhelper/wire_object.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

namespace Plxlibhelper400 {

void CPropWireObject::SetMemberManagedProperties(unsigned int countPropId, const SWCharString& templateName) {
    CS_Lock lock(m_lock);
    m_countPropId = countPropId;
    m_templateName = templateName;
}

// Walks down from the end of the member range to the first entry not marked deleted. Removed
// members keep their entries, so the last key alone would not do. Gives 0 when no member is left.
unsigned int CPropWireObject::HighestMember() const {
    CS_Lock lock(m_lock);
    const auto first = m_props.upper_bound(PLX_PROPID_MEMBER_BASE);
    for (auto it = m_props.upper_bound(MemberPropertyId(PLX_PROPID_MEMBER_MAX)); it != first;) {
        --it;
        if (!(it->second.flags & PLX_PROP_DELETED)) return MemberNumber(it->first);
    }
    return 0;
}

// A count property of 5 with members 1 to 3 gives 3, and a property of 2 gives 2. Without a count
// property the bags are counted, so members 1 and 3 alone also give 2.
int CPropWireObject::GetMemberCount() const {
    CS_Lock lock(m_lock);
    if (m_countPropId != 0) {
        // The count property comes from the server: no more than the members present.
        int32_t count = 0;
        if (!GetPropLong(m_countPropId, count) || count <= 0) return 0;
        return static_cast<int>(std::min(static_cast<unsigned int>(count), HighestMember()));
    }
    int n = 0;
    const auto end = m_props.upper_bound(MemberPropertyId(PLX_PROPID_MEMBER_MAX));
    for (auto it = m_props.upper_bound(PLX_PROPID_MEMBER_BASE); it != end; ++it)
        if (it->second.value.bag()) ++n;
    return n;
}

bool CPropWireObject::GetMemberBag(int n, CSmartRefCountPtr<CPropWireObject>& bag) const {
    if (n < 1 || static_cast<unsigned int>(n) > PLX_PROPID_MEMBER_MAX) {
        bag = nullptr;
        return false;
    }
    return GetPropertyBag(MemberPropertyId(static_cast<unsigned int>(n)), bag) == PLX_BAG_FOUND;
}

// Returns the new member's number, or 0 with nothing stored when the range is full. If the count
// property says 2 while member 4 exists, the new member becomes 5 and the property is set to 5.
int CPropWireObject::AddMemberBag(CSmartRefCountPtr<CPropWireObject>* out) {
    unsigned int n;
    CSmartRefCountPtr<CPropWireObject> member;
    {
        CS_Lock lock(m_lock);
        // Above every member present, so that a count behind them overwrites none.
        n = std::max(static_cast<unsigned int>(GetMemberCount()), HighestMember()) + 1;
        if (n > PLX_PROPID_MEMBER_MAX) return 0;
        CSmartRefCountPtr<CPropWireObject> pattern;
        if (!m_templateName.isEmpty() &&
            GetPropertyBag(LookupPropertyId(m_templateName), pattern) == PLX_BAG_FOUND)
            member = CopyBag(*pattern, m_urlVersion);
        else
            member = CSmartRefCountPtr<CPropWireObject>(new CPropWireObject(m_urlVersion));
        Store(MemberPropertyId(n), CWireValue(member), PLX_PROP_MEMBERBAG, false, true);
        if (m_countPropId != 0) Store(m_countPropId, CWireValue(static_cast<int32_t>(n)), 0, true, false);
    }
    const CWireValue value(member);
    Changed(MemberPropertyId(n), &value, true);
    if (m_countPropId != 0) {
        const CWireValue count(static_cast<int32_t>(n));
        Changed(m_countPropId, &count, true);
    }
    if (out) *out = member;
    return static_cast<int>(n);
}

// Removing 2 from members 1, 2 and 3 moves 3 down to 2, leaves 3 as a deleted entry, reports 2 and
// 3 as changed and sets the count property, if there is one, to 2. Returns false, with nothing
// changed, for a number outside 1 to the count.
bool CPropWireObject::RemoveMember(int n) {
    int count;
    PropMap gone;
    std::set<unsigned int> touched;  // member numbers whose entry changed
    {
        CS_Lock lock(m_lock);
        count = GetMemberCount();
        if (n < 1 || n > count) return false;
        const unsigned int first = static_cast<unsigned int>(n), last = static_cast<unsigned int>(count);
        // Only the members present move: each one above n comes one number down,
        // and a number that held a member and receives none becomes a removed entry.
        std::vector<std::pair<unsigned int, CWireProp>> moved;
        const auto end = m_props.upper_bound(MemberPropertyId(last));
        for (auto it = m_props.lower_bound(MemberPropertyId(first)); it != end; ++it) {
            CWireProp& prop = it->second;
            if (prop.flags & PLX_PROP_DELETED) continue;
            const unsigned int k = MemberNumber(it->first);
            touched.insert(k);
            if (k == first)
                gone[it->first].value = prop.value;
            else
                moved.emplace_back(k - 1, prop);
            // Clearing has to come after the copy into gone or moved, which takes the value and,
            // for moved, the old flags as well.
            prop.value = CWireValue();
            prop.flags |= PLX_PROP_DELETED | PLX_PROP_CHANGED;
            prop.replaced = false;
        }
        for (auto& [k, prop] : moved) {
            touched.insert(k);
            prop.flags |= PLX_PROP_CHANGED;
            prop.replaced = true;
            CWireProp& to = m_props[MemberPropertyId(k)];
            to = std::move(prop);
            // The child is attached again because its property id changed along with its number.
            if (CPropWireObject* child = to.value.bag()) AttachChild(MemberPropertyId(k), child);
        }
        if (m_countPropId != 0)
            Store(m_countPropId, CWireValue(static_cast<int32_t>(count - 1)), 0, true, false);
    }
    // The removed bag is still held by gone, so it can be detached although its map entry has been
    // cleared.
    DetachChildren(gone);
    for (unsigned int k : touched) Changed(MemberPropertyId(k), nullptr, true);
    if (m_countPropId != 0) {
        const CWireValue v(static_cast<int32_t>(count - 1));
        Changed(m_countPropId, &v, true);
    }
    return true;
}

void CPropWireObject::GetMappedProperties(CSmartRefCountPtr<CPropWireObject>& bag) const {
    CS_Lock lock(m_lock);
    bag = m_mapped;
}

void CPropWireObject::SetMappedProperties(const CSmartRefCountPtr<CPropWireObject>& bag) {
    CS_Lock lock(m_lock);
    // A bag holding a counted reference to itself would never drop to a count of zero, so passing
    // this object itself stores null.
    m_mapped = bag.get() == this ? nullptr : bag;
}

}  // namespace Plxlibhelper400
