// CInfoObSecurityInfo2: the security settings of principals on an InfoObject
// for servers with custom roles: per principal, explicit rights, limits and
// roles, each member keyed by a right descriptor (right id and two qualifying
// texts). An entry translates between the legacy access levels and the custom
// roles that stand for them. Changes are marked as in CInfoObSecurityInfo.
//
// The entry owns its sets and the sets own their members; a member reaches
// its entry through the entry's owner link (security_owner_link.h), which the
// entry breaks when its list goes (ReleaseRights) and when it is destroyed,
// so a member kept past its set or its entry marks nothing.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "ruduzadar/security_owner_link.h"

class CInfoObSecurityItem2;
typedef CSecurityOwnerLink<CInfoObSecurityItem2> CSecurityItem2Link;
typedef Kestrel400::CSmartRefCountPtr<CSecurityItem2Link> CSecurityItem2LinkPtr;

struct RightDescriptor {
    RightDescriptor() : m_Id(0), m_First(u"this"), m_Second(u"any") {}
    RightDescriptor(uint32_t id, const Kestrel400::SWCharString& first, const Kestrel400::SWCharString& second)
        : m_Id(id), m_First(first), m_Second(second) {}
    // A role: (role id, empty, empty).
    static RightDescriptor Role(uint32_t roleId) { return RightDescriptor(roleId, u"", u""); }
    // The key form: the state bit cleared.
    RightDescriptor Key() const;
    friend bool operator<(const RightDescriptor& a, const RightDescriptor& b);

    uint32_t m_Id;
    Kestrel400::SWCharString m_First;
    Kestrel400::SWCharString m_Second;
};

class CExplicitSecItem : public Kestrel400::CRefCount {
  public:
    enum EFlags : uint32_t { eChanged = 0x1, eRemoved = 0x2, eBaseChanged = 0x4 };
    void SetDescriptor(const RightDescriptor& descriptor, bool markChanged);
    void SetBase(const RightDescriptor& descriptor, bool markChanged, uint32_t base);
    void MarkRemoved();
    // The entry of this member with a reference; null once it has gone.
    Kestrel400::CSmartRefCountPtr<CInfoObSecurityItem2> GetOwner() const;

    RightDescriptor m_Descriptor;
    uint32_t m_Flags = 0;
    uint32_t m_Base = 0;
    int32_t m_Scope1 = -1;
    int32_t m_Scope2 = -1;
    Kestrel400::SWCharString m_Name;
    CSecurityItem2LinkPtr m_pOwner;
};
typedef Kestrel400::CSmartRefCountPtr<CExplicitSecItem> CExplicitSecItemPtr;

class CExplicitSecItemsSet : public Kestrel400::SIMap<RightDescriptor, CExplicitSecItemPtr>,
                             public Kestrel400::CRefCount {
  public:
    CExplicitSecItemPtr AddItem(const RightDescriptor& descriptor, int32_t scope1, int32_t scope2, bool markChanged);
    void AddItems(const Kestrel400::SIArray<RightDescriptor>& descriptors);
    CExplicitSecItemPtr AddItemWithBase(const RightDescriptor& descriptor, int32_t scope1, int32_t scope2,
                                        bool markChanged, uint32_t base);
    bool RemoveItem(const RightDescriptor& descriptor);
    void SetOwner(const CSecurityItem2LinkPtr& owner);
    // The member of descriptor that is present and not marked removed.
    CExplicitSecItemPtr Present(const RightDescriptor& descriptor) const;

  private:
    CSecurityItem2LinkPtr m_pOwner;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CExplicitSecItemsSet> CExplicitSecItemsSetPtr;

class CInfoObSecurityItem2 : public Kestrel400::CRefCount {
  public:
    enum EFlags : uint32_t {
        eChanged = 0x1,
        eRemoved = 0x2,
        eRight63Absent = 0x4,
        eRight64Absent = 0x8,
        eRightsByLevel = 0x10,
        eRolesByLevel = 0x40,
    };
    typedef Kestrel400::SIMap<int, int> CLevelMap;

    ~CInfoObSecurityItem2() override;

    void Init(int32_t principalId, const Kestrel400::SWCharString& name, CExplicitSecItemsSetPtr rights,
              CExplicitSecItemsSetPtr limits, CExplicitSecItemsSetPtr roles, const CLevelMap& levelToRole,
              const CLevelMap& roleToLevel, bool right64Absent, bool right63Absent);
    void InitNew(int32_t principalId, const CLevelMap& levelToRole, const CLevelMap& roleToLevel);
    CExplicitSecItemsSetPtr GetRights() const;
    CExplicitSecItemsSetPtr GetLimits() const;
    CExplicitSecItemsSetPtr GetRoles() const;
    // Levels outside 1-5 are ignored; a level (other than 1) without a custom
    // role is reported and leaves the entry as it was.
    void SetLegacyLevel(int level);
    int GetLegacyLevel() const;
    void MarkAllRemoved();
    void SetRight63Absent(bool absent);
    void SetRight64Absent(bool absent);
    void ReleaseRights();
    void MarkChanged();
    void AcceptChanges();

    uint32_t GetFlags() const;
    int32_t GetPrincipalId() const { return m_PrincipalId; }
    bool IsNew() const { return m_bNew; }

  private:
    // The link every member of this entry holds (made when first needed).
    const CSecurityItem2LinkPtr& LinkToThis();
    void SetRightAbsent(uint32_t right, uint32_t flag, bool absent);

    uint32_t m_Flags = 0;
    int32_t m_PrincipalId = 0;
    Kestrel400::SWCharString m_Name;
    bool m_bNew = false;
    CLevelMap m_LevelToRole;
    CLevelMap m_RoleToLevel;
    CExplicitSecItemsSetPtr m_pSets[3];  // explicit rights, limits, roles
    CSecurityItem2LinkPtr m_pLink;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityItem2> CInfoObSecurityItem2Ptr;

class CInfoObSecurityItems2 : public Kestrel400::SIArray<CInfoObSecurityItem2Ptr>, public Kestrel400::CRefCount {
  public:
    ~CInfoObSecurityItems2() override;
    bool m_bOption = true;
    bool m_bKeepRights = false;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityItems2> CInfoObSecurityItems2Ptr;

class CInfoObSecurityInfo2 : public Kestrel400::CRefCount {
  public:
    CInfoObSecurityItems2Ptr GetSecurityForObject();
    CInfoObSecurityItems2Ptr GetNewSecurityForObject();
    CInfoObSecurityItem2Ptr AddItem(int32_t principalId, const Kestrel400::SWCharString& name,
                                    CExplicitSecItemsSetPtr rights, CExplicitSecItemsSetPtr limits,
                                    CExplicitSecItemsSetPtr roles, const CInfoObSecurityItem2::CLevelMap& levelToRole,
                                    const CInfoObSecurityItem2::CLevelMap& roleToLevel, bool right64Absent,
                                    bool right63Absent, bool option);
    void CollectChangedItems(Kestrel400::SIArray<CInfoObSecurityItem2Ptr>& out) const;
    void AcceptChanges();

  private:
    CInfoObSecurityItems2Ptr m_SecurityForObject;
    CInfoObSecurityItems2Ptr m_NewSecurityForObject;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityInfo2> CInfoObSecurityInfo2Ptr;
