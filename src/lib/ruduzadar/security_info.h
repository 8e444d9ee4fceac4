// CInfoObSecurityInfo: the security settings that principals have on an
// InfoObject, for servers that know only access levels. Each entry holds a
// principal's explicit rights, limits and a third set, either as one of the
// predefined access levels (1-5) or as custom rights (level 0). Changes are
// marked on entries and rights so that only changed entries are sent; after a
// successful commit AcceptChanges clears the marks and drops what was removed.
//
// A right is a 32-bit value: its id in the low bits and the state bit
// 0x40000000; sets are keyed by the value without the state bit. The rights
// 63 and 64 are kept in step with the entry flags 0x10 and 0x20.
//
// The entry owns its sets and the sets own their rights; a right reaches its
// entry through the entry's owner link (security_owner_link.h), which
// ReleaseRights (run when an entry list goes) and the entry's destructor
// break, so a right kept past its set or its entry marks nothing.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "ruduzadar/security_owner_link.h"

class CInfoObSecurityItem;
typedef CSecurityOwnerLink<CInfoObSecurityItem> CSecurityItemLink;
typedef Kestrel400::CSmartRefCountPtr<CSecurityItemLink> CSecurityItemLinkPtr;

inline constexpr uint32_t kRightStateBit = 0x40000000;
inline constexpr uint32_t kRightSpecial63 = 63;
inline constexpr uint32_t kRightSpecial64 = 64;
inline constexpr unsigned int kSecurityRulesVersion = 1200;

class CRight : public Kestrel400::CRefCount {
  public:
    enum EFlags : uint32_t { eLevel = 0x1, eChanged = 0x2, eRemoved = 0x4, eLevel2 = 0x8, eBaseChanged = 0x10 };

    void SetValue(uint32_t value, bool markChanged);
    void SetBase(uint32_t value, bool markChanged, uint32_t base);
    void MarkRemoved();
    void SetOwner(const CSecurityItemLinkPtr& owner);
    // The entry of this right with a reference; null once it has gone.
    Kestrel400::CSmartRefCountPtr<CInfoObSecurityItem> GetOwner() const;

    uint32_t m_Value = 0;
    uint32_t m_Flags = eLevel | eLevel2;
    uint32_t m_Base = 0;
    int32_t m_Scope1 = -1;
    int32_t m_Scope2 = -1;
    Kestrel400::SWCharString m_Name;
    CSecurityItemLinkPtr m_pOwner;
};
typedef Kestrel400::CSmartRefCountPtr<CRight> CRightPtr;

class CRightsSet : public Kestrel400::SIMap<int, CRightPtr>, public Kestrel400::CRefCount {
  public:
    explicit CRightsSet(bool flag = false) : m_bFlag(flag) {}
    CRightPtr AddRight(uint32_t value, int32_t scope1, int32_t scope2, bool levelDerived, bool markChanged,
                       bool extra = false);
    void AddRights(const Kestrel400::SIArray<uint32_t>& values, bool levelDerived);
    CRightPtr AddRightWithBase(uint32_t value, int32_t scope1, int32_t scope2, bool levelDerived, bool markChanged,
                               uint32_t base);
    bool RemoveRight(int key);
    void SetOwner(const CSecurityItemLinkPtr& owner);
    Kestrel400::CSmartRefCountPtr<CInfoObSecurityItem> GetOwner() const;
    // The right of key that is present and not marked removed; null otherwise.
    CRightPtr Present(int key) const;
    static int KeyOf(uint32_t value) { return static_cast<int>(value & ~kRightStateBit); }

    bool m_bFlag;

  private:
    CSecurityItemLinkPtr m_pOwner;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CRightsSet> CRightsSetPtr;

// The rights that make up each access level, indexed 0-5.
class CAccessLevelTable : public Kestrel400::CRefCount {
  public:
    CRightsSetPtr m_Levels[6];
};
typedef Kestrel400::CSmartRefCountPtr<CAccessLevelTable> CAccessLevelTablePtr;

class CInfoObSecurityItem : public Kestrel400::CRefCount {
  public:
    enum EFlags : uint32_t {
        eFollowsLevel = 0x1,
        eChanged = 0x2,
        eRemoved = 0x4,
        eReadOnly = 0x8,
        eRight63Absent = 0x10,
        eRight64Absent = 0x20,
    };

    explicit CInfoObSecurityItem(unsigned int serverVersion) : m_ServerVersion(serverVersion) {}
    ~CInfoObSecurityItem() override;

    void Init(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& secondName, bool followsLevel,
              bool readOnly, CRightsSetPtr rights, CRightsSetPtr limits, CRightsSetPtr third,
              CAccessLevelTablePtr levels, bool firstOption, bool secondOption);
    void InitNew(int32_t principalId, CAccessLevelTablePtr levels, bool secondOption);
    // Levels above 5, the present level while the rights do not follow it, and
    // a level the table lacks change nothing.
    void SetAccessLevel(unsigned int level);
    void DetermineAccessLevel(const CRightsSetPtr& rights, const CAccessLevelTablePtr& levels, unsigned int& level,
                              bool anyway, bool count64);
    void MarkAllRemoved();
    void ConvertToCustom();
    void SetRight63Absent(bool absent);
    void SetRight64Absent(bool absent);
    void ReleaseRights();
    void MarkChanged();

    uint32_t GetFlags() const;
    unsigned int GetAccessLevel() const;
    int32_t GetPrincipalId() const { return m_PrincipalId; }
    const Kestrel400::SWCharString& GetName() const { return m_Name; }
    CRightsSetPtr GetRights() const;
    CRightsSetPtr GetLimits() const;
    CRightsSetPtr GetThird() const;
    // Drops changed marks and removed rights of the rights and limits sets.
    void AcceptChanges();

  private:
    // The link every member of this entry holds (made when first needed).
    const CSecurityItemLinkPtr& LinkToThis();
    void SetSpecialFlagsFrom(const CRightsSet& rights);
    void SetRightAbsent(uint32_t right, uint32_t flag, bool absent);

    uint32_t m_Flags = eFollowsLevel;
    int32_t m_PrincipalId = 0;
    unsigned int m_AccessLevel = 0;
    Kestrel400::SWCharString m_Name;
    Kestrel400::SWCharString m_SecondName;
    bool m_bFirstOption = false;
    bool m_bSecondOption = false;
    bool m_bNew = false;
    CAccessLevelTablePtr m_pLevels;
    CRightsSetPtr m_pSets[3];
    CSecurityItemLinkPtr m_pLink;
    mutable Kestrel400::CS_Wrapper m_lock;
    unsigned int m_ServerVersion;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityItem> CInfoObSecurityItemPtr;

class CInfoObSecurityItems : public Kestrel400::SIArray<CInfoObSecurityItemPtr>, public Kestrel400::CRefCount {
  public:
    ~CInfoObSecurityItems() override;
    Kestrel400::SWCharString m_Name;
    bool m_bKeepRights = false;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityItems> CInfoObSecurityItemsPtr;

class CInfoObSecurityInfo : public Kestrel400::CRefCount {
  public:
    explicit CInfoObSecurityInfo(unsigned int serverVersion) : m_ServerVersion(serverVersion) {}
    ~CInfoObSecurityInfo() override;

    CInfoObSecurityItemsPtr GetSecurityForObject();
    CInfoObSecurityItemsPtr GetNewSecurityForObject();
    CInfoObSecurityItemPtr AddItem(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& secondName,
                                   bool followsLevel, bool readOnly, CRightsSetPtr rights, CRightsSetPtr limits,
                                   CRightsSetPtr third, CAccessLevelTablePtr levels, bool firstOption,
                                   bool secondOption);
    CInfoObSecurityItemPtr AddNewItem(const Kestrel400::SWCharString& name, bool followsLevel, bool readOnly,
                                      CRightsSetPtr rights, CRightsSetPtr limits, CRightsSetPtr third,
                                      CAccessLevelTablePtr levels, bool firstOption, bool secondOption);
    void CollectChangedItems(Kestrel400::SIArray<CInfoObSecurityItemPtr>& out) const;
    void AcceptChanges();
    void Clear();
    unsigned int GetServerVersion() const { return m_ServerVersion; }

  private:
    CInfoObSecurityItemsPtr m_SecurityForObject;
    CInfoObSecurityItemsPtr m_NewSecurityForObject;
    Kestrel400::SIMap<Kestrel400::SWCharString, CInfoObSecurityItemPtr> m_WorkingSet;
    mutable Kestrel400::CS_Wrapper m_lock;
    bool m_bFlag = false;
    unsigned int m_ServerVersion;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObSecurityInfo> CInfoObSecurityInfoPtr;
