// CProcessInfo: the working form of an InfoObject's processing bag (how the
// server processes the object when it runs). Once made it is the object's
// processing bag; its changes mark the object changed in its collection.
//
// The managed-item holders keep one member-managed bag of the schedule
// information (its event lists and its object-relatives list) with a lock.
#pragma once

#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "plxhelper/wire_object.h"

class CInfoObject;

// The back reference of a helper to its InfoObject. The object owns its
// helpers and clears the reference when it goes, so the two never keep each
// other alive.
class CInfoObjectLink {
  public:
    explicit CInfoObjectLink(CInfoObject* parent) : m_pParent(parent) {}
    CInfoObject* GetParent() const;
    void DetachParent();

  private:
    mutable Kestrel400::CS_Wrapper m_lock;
    CInfoObject* m_pParent;
};

class CProcessInfo : public Plxlibhelper400::CPropWireObject, public CInfoObjectLink {
  public:
    // Copies the parent's processing bag, when it has one.
    explicit CProcessInfo(CInfoObject* parent);
    void MarkParentDirty(unsigned int id) override;
};
typedef Kestrel400::CSmartRefCountPtr<CProcessInfo> CProcessInfoPtr;

class CManagedItems : public Kestrel400::CRefCount {
  public:
    explicit CManagedItems(Plxlibhelper400::CPropWireObjectPtr bag) : m_pBag(std::move(bag)) {}
    Plxlibhelper400::CPropWireObjectPtr GetBag() const;
    void DropBag();
    Kestrel400::CS_Wrapper& GetLock() const { return m_lock; }

  private:
    Plxlibhelper400::CPropWireObjectPtr m_pBag;
    mutable Kestrel400::CS_Wrapper m_lock;
};

class CEventItems : public CManagedItems {
  public:
    using CManagedItems::CManagedItems;
};
class CObjectRelativesItems : public CManagedItems {
  public:
    using CManagedItems::CManagedItems;
};
