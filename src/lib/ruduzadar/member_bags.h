// Member bags shared by the schedule information and the destinations: the
// lookup that adds a missing member bag, and the list that hands out one
// object per member of a member-managed bag (cached by member number and
// renumbered when a member is removed).
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "plxhelper/wire_object.h"

// The count property of the member-managed lists.
inline constexpr unsigned int kMemberCountPropId = 32;

// Status 0 with the member bag id of bag, adding it (empty) when it is
// missing; 2 when it can be neither found nor added, 1 when id holds no bag.
int GetOrCreatePropertyBag(Plxlibhelper400::CWireObject& bag, unsigned int id,
                           Plxlibhelper400::CPropWireObjectPtr& out);

// Status 0 with the member bag id of bag declared member-managed (count
// property 32, no template); the status of GetOrCreatePropertyBag otherwise.
int GetManagedMemberBag(Plxlibhelper400::CWireObject& bag, unsigned int id,
                        Plxlibhelper400::CPropWireObjectPtr& out);

// TItem is made from a member bag and has RemoveChildReferences().
template <class TItem>
class CMemberItems : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::CSmartRefCountPtr<TItem> TItemPtr;

    explicit CMemberItems(Plxlibhelper400::CPropWireObjectPtr bag) : m_pBag(std::move(bag)) {}

    int GetCount() const {
        Kestrel400::CS_Lock lock(m_lock);
        return m_pBag ? m_pBag->GetMemberCount() : 0;
    }
    bool GetItem(int n, TItemPtr& out) {
        Kestrel400::CS_Lock lock(m_lock);
        if (const TItemPtr* cached = m_Cache.Lookup(n)) {
            out = *cached;
            return true;
        }
        Plxlibhelper400::CPropWireObjectPtr member;
        if (!m_pBag || !m_pBag->GetMemberBag(n, member) || !member) return false;
        out = TItemPtr(new TItem(member));
        m_Cache.SetAt(n, out);
        return true;
    }
    // Adds a member; its number, 0 when it could not be added.
    int AddItem() {
        Kestrel400::CS_Lock lock(m_lock);
        return m_pBag ? m_pBag->AddMemberBag() : 0;
    }
    bool RemoveItem(int n) {
        Kestrel400::CS_Lock lock(m_lock);
        if (!m_pBag) return false;
        const int count = m_pBag->GetMemberCount();
        const bool removed = m_pBag->RemoveMember(n);
        m_Cache.RemoveKey(n);
        for (int k = n + 1; k <= count; ++k) {
            TItemPtr* cached = m_Cache.Lookup(k);
            if (!cached) continue;
            TItemPtr moved = std::move(*cached);
            m_Cache.RemoveKey(k);
            m_Cache.SetAt(k - 1, moved);
        }
        return removed;
    }
    void RemoveChildReferences() {
        Kestrel400::CS_Lock lock(m_lock);
        for (auto& [n, item] : m_Cache)
            if (item) item->RemoveChildReferences();
        m_pBag = nullptr;
    }
    Plxlibhelper400::CPropWireObjectPtr GetBag() const {
        Kestrel400::CS_Lock lock(m_lock);
        return m_pBag;
    }
    int CachedCount() const {
        Kestrel400::CS_Lock lock(m_lock);
        return m_Cache.GetCount();
    }

  private:
    Plxlibhelper400::CPropWireObjectPtr m_pBag;
    mutable Kestrel400::CS_Wrapper m_lock;
    Kestrel400::SIMap<int, TItemPtr> m_Cache;
};

// Makes the list over the managed member bag id of bag on first use.
template <class TList>
uint32_t GetOrMakeMemberList(Plxlibhelper400::CWireObject* bag, unsigned int id,
                             Kestrel400::CSmartRefCountPtr<TList>& slot, Kestrel400::CSmartRefCountPtr<TList>& out) {
    if (!slot) {
        if (!bag) return Plxlibhelper400::PLX_BAG_MISSING;
        Plxlibhelper400::CPropWireObjectPtr member;
        const int status = GetManagedMemberBag(*bag, id, member);
        if (status != Plxlibhelper400::PLX_BAG_FOUND) return static_cast<uint32_t>(status);
        slot = Kestrel400::CSmartRefCountPtr<TList>(new TList(member));
    }
    out = slot;
    return 0;
}
