#include "ruduzadar/process_info.h"

#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"

using Kestrel400::CS_Lock;

CInfoObject* CInfoObjectLink::GetParent() const {
    CS_Lock lock(m_lock);
    return m_pParent;
}

void CInfoObjectLink::DetachParent() {
    CS_Lock lock(m_lock);
    m_pParent = nullptr;
}

CProcessInfo::CProcessInfo(CInfoObject* parent)
    : CPropWireObject(parent->GetTimeZone(), parent->GetUrlVersion()), CInfoObjectLink(parent) {
    if (Plxlibhelper400::CWireObjectPtr bag = parent->GetProcessingBag(true))
        Set(*bag, Plxlibhelper400::ePropOptAll, false);
}

void CProcessInfo::MarkParentDirty(unsigned int) {
    // A change of the information is a child update of its object (when the
    // object still belongs to a collection).
    if (CInfoObject* parent = GetParent(); parent && parent->GetCollection()) parent->MarkChildUpdate();
}

Plxlibhelper400::CPropWireObjectPtr CManagedItems::GetBag() const {
    CS_Lock lock(m_lock);
    return m_pBag;
}

void CManagedItems::DropBag() {
    CS_Lock lock(m_lock);
    m_pBag = nullptr;
}
