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

int CPropWireObject::GetMemberCount() const {
    CS_Lock lock(m_lock);
    if (m_countPropId != 0) {
        int32_t count = 0;
        return GetPropLong(m_countPropId, count) && count > 0 ? count : 0;
    }
    int n = 0;
    for (const auto& [id, prop] : m_props)
        if (MemberNumber(id) && prop.value.bag()) ++n;
    return n;
}

bool CPropWireObject::GetMemberBag(int n, CSmartRefCountPtr<CPropWireObject>& bag) const {
    if (n < 1 || static_cast<unsigned int>(n) > PLX_PROPID_MEMBER_MAX) {
        bag = nullptr;
        return false;
    }
    return GetPropertyBag(MemberPropertyId(static_cast<unsigned int>(n)), bag) == PLX_BAG_FOUND;
}

int CPropWireObject::AddMemberBag(CSmartRefCountPtr<CPropWireObject>* out) {
    int n;
    CSmartRefCountPtr<CPropWireObject> member;
    {
        CS_Lock lock(m_lock);
        n = GetMemberCount() + 1;
        if (static_cast<unsigned int>(n) > PLX_PROPID_MEMBER_MAX) return 0;
        CSmartRefCountPtr<CPropWireObject> pattern;
        if (!m_templateName.isEmpty() &&
            GetPropertyBag(LookupPropertyId(m_templateName), pattern) == PLX_BAG_FOUND)
            member = CopyBag(*pattern, m_urlVersion);
        else
            member = CSmartRefCountPtr<CPropWireObject>(new CPropWireObject(m_urlVersion));
        Store(MemberPropertyId(static_cast<unsigned int>(n)), CWireValue(member), PLX_PROP_MEMBERBAG, false,
              true);
        if (m_countPropId != 0) Store(m_countPropId, CWireValue(static_cast<int32_t>(n)), 0, true, false);
    }
    const CWireValue value(member);
    Changed(MemberPropertyId(static_cast<unsigned int>(n)), &value, true);
    if (m_countPropId != 0) {
        const CWireValue count(static_cast<int32_t>(n));
        Changed(m_countPropId, &count, true);
    }
    if (out) *out = member;
    return n;
}

bool CPropWireObject::RemoveMember(int n) {
    int count;
    PropMap gone;
    {
        CS_Lock lock(m_lock);
        count = GetMemberCount();
        if (n < 1 || n > count) return false;
        const auto removed = m_props.find(MemberPropertyId(static_cast<unsigned int>(n)));
        if (removed != m_props.end()) gone[removed->first].value = removed->second.value;
        for (int k = n; k < count; ++k) {
            const unsigned int to = MemberPropertyId(static_cast<unsigned int>(k));
            const auto from = m_props.find(MemberPropertyId(static_cast<unsigned int>(k + 1)));
            CWireProp moved;
            if (from != m_props.end()) moved = from->second;
            moved.flags |= PLX_PROP_CHANGED;
            moved.replaced = true;
            m_props[to] = moved;
            if (CPropWireObject* child = moved.value.bag()) AttachChild(to, child);
        }
        CWireProp& last = m_props[MemberPropertyId(static_cast<unsigned int>(count))];
        if (n == count && last.value.bag())
            gone[MemberPropertyId(static_cast<unsigned int>(count))].value = last.value;
        last.value = CWireValue();
        last.flags = (last.flags | PLX_PROP_DELETED | PLX_PROP_CHANGED);
        last.replaced = false;
        if (m_countPropId != 0)
            Store(m_countPropId, CWireValue(static_cast<int32_t>(count - 1)), 0, true, false);
    }
    DetachChildren(gone);
    for (int k = n; k <= count; ++k) Changed(MemberPropertyId(static_cast<unsigned int>(k)), nullptr, true);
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
    m_mapped = bag.get() == this ? nullptr : bag;
}

}  // namespace Plxlibhelper400
