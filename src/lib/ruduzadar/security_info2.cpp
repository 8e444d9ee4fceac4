/*
 * Tracks changes to security entries whose rights, limits and roles are named by descriptors, an
 * id plus two strings, instead of plain numbers. A change marked on a member passes through the
 * owner link to its entry, the model collects the marked entries, and AcceptChanges clears the
 * marks after a commit. An access level is not stored: SetLegacyLevel turns it into a role plus
 * the two special rights, and GetLegacyLevel works it out again from the sets. Init or InitNew
 * must run before an entry is used, since they supply the sets, the link and the level maps.
 */
#include "ruduzadar/security_info2.h"

#include <vector>

#include "kestrel/sassert.h"
#include "ruduzadar/security_entry_lists.h"
#include "ruduzadar/security_info.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;

// Sets are keyed without the state bit, so 3 and 0x40000003 with the same strings share one place.
// The ordering compares the whole id, so a lookup has to go through Key() to find its member.
RightDescriptor RightDescriptor::Key() const {
    return RightDescriptor(m_Id & ~kRightStateBit, m_First, m_Second);
}

// The strings are compared without regard to case, so (3, "this", "any") and (3, "This", "Any")
// are the same key. The id decides first, and the strings matter only between equal ids.
bool operator<(const RightDescriptor& a, const RightDescriptor& b) {
    if (a.m_Id != b.m_Id) return a.m_Id < b.m_Id;
    if (const int c = a.m_First.compareNoCase(b.m_First)) return c < 0;
    return a.m_Second.compareNoCase(b.m_Second) < 0;
}

// --- members

void CExplicitSecItem::SetDescriptor(const RightDescriptor& descriptor, bool markChanged) {
    if (markChanged) m_Flags |= eChanged;
    m_Descriptor = descriptor;
    if (const auto owner = GetOwner()) owner->MarkChanged();
}

void CExplicitSecItem::SetBase(const RightDescriptor& descriptor, bool markChanged, uint32_t base) {
    SetDescriptor(descriptor, markChanged);
    m_Base = base;
    if (markChanged) m_Flags |= eBaseChanged;
}

void CExplicitSecItem::MarkRemoved() {
    // The member stays in its set with the removed flag until AcceptChanges erases it, so the
    // removal can still be collected.
    m_Flags |= eChanged | eRemoved;
    if (const auto owner = GetOwner()) owner->MarkChanged();
}

CInfoObSecurityItem2Ptr CExplicitSecItem::GetOwner() const {
    return m_pOwner ? m_pOwner->Owner() : CInfoObSecurityItem2Ptr();
}

CExplicitSecItemPtr CExplicitSecItemsSet::AddItem(const RightDescriptor& descriptor, int32_t scope1, int32_t scope2,
                                                  bool markChanged) {
    CExplicitSecItemPtr item(new CExplicitSecItem());
    {
        // Only the copy of the link is made under the set's lock. The entry is called after the
        // lock is released, because entry methods lock the entry before the set and the reverse
        // order could deadlock.
        CS_Lock lock(m_lock);
        item->m_pOwner = m_pOwner;
    }
    // The fields are written directly, since SetDescriptor would mark the entry changed even when
    // markChanged is false, as it is for AddItems.
    item->m_Descriptor = descriptor;
    item->m_Scope1 = scope1;
    item->m_Scope2 = scope2;
    if (markChanged) {
        item->m_Flags |= CExplicitSecItem::eChanged;
        if (const CInfoObSecurityItem2Ptr owner = item->GetOwner()) owner->MarkChanged();
    }
    CS_Lock lock(m_lock);
    SetAt(descriptor.Key(), item);
    return item;
}

void CExplicitSecItemsSet::AddItems(const Kestrel400::SIArray<RightDescriptor>& descriptors) {
    for (const RightDescriptor& d : descriptors) AddItem(d, -1, -1, false);
}

CExplicitSecItemPtr CExplicitSecItemsSet::AddItemWithBase(const RightDescriptor& descriptor, int32_t scope1,
                                                          int32_t scope2, bool markChanged, uint32_t base) {
    CExplicitSecItemPtr item = AddItem(descriptor, scope1, scope2, markChanged);
    item->m_Base = base;
    if (markChanged) item->m_Flags |= CExplicitSecItem::eBaseChanged;
    return item;
}

// Erases at once and marks nothing. The descriptor may carry the state bit, which Key() strips.
bool CExplicitSecItemsSet::RemoveItem(const RightDescriptor& descriptor) {
    CS_Lock lock(m_lock);
    return RemoveKey(descriptor.Key());
}

// Sets and members hold their own copies of the link, so both are updated together; null cuts them
// off from the entry.
void CExplicitSecItemsSet::SetOwner(const CSecurityItem2LinkPtr& owner) {
    CS_Lock lock(m_lock);
    m_pOwner = owner;
    for (auto& [key, item] : *this)
        if (item) item->m_pOwner = owner;
}

// A member marked removed is reported as missing although it is still in the map; Lookup does find
// it.
CExplicitSecItemPtr CExplicitSecItemsSet::Present(const RightDescriptor& descriptor) const {
    CS_Lock lock(m_lock);
    const CExplicitSecItemPtr* item = Lookup(descriptor.Key());
    if (!item || !*item || ((*item)->m_Flags & CExplicitSecItem::eRemoved)) return CExplicitSecItemPtr();
    return *item;
}

// --- entries

CInfoObSecurityItem2::~CInfoObSecurityItem2() { ReleaseRights(); }

// One link serves the whole entry, so breaking it once reaches members that have already left
// their sets. Callers hold m_lock.
const CSecurityItem2LinkPtr& CInfoObSecurityItem2::LinkToThis() {
    if (!m_pLink) m_pLink = CSecurityItem2LinkPtr(new CSecurityItem2Link(this));
    return m_pLink;
}

void CInfoObSecurityItem2::MarkChanged() {
    CS_Lock lock(m_lock);
    m_Flags |= eChanged;
}

uint32_t CInfoObSecurityItem2::GetFlags() const {
    CS_Lock lock(m_lock);
    return m_Flags;
}

void CInfoObSecurityItem2::Init(int32_t principalId, const SWCharString& name, CExplicitSecItemsSetPtr rights,
                                CExplicitSecItemsSetPtr limits, CExplicitSecItemsSetPtr roles,
                                const CLevelMap& levelToRole, const CLevelMap& roleToLevel, bool right64Absent,
                                bool right63Absent) {
    CS_Lock lock(m_lock);
    m_PrincipalId = principalId;
    m_Name = name;
    KESTREL_ASSERT_MSG(rights != nullptr, "prRights");
    KESTREL_ASSERT_MSG(limits != nullptr, "prLimits");
    KESTREL_ASSERT_MSG(roles != nullptr, "prRoles");
    m_pSets[0] = std::move(rights);
    m_pSets[1] = std::move(limits);
    m_pSets[2] = std::move(roles);
    m_LevelToRole = levelToRole;
    m_RoleToLevel = roleToLevel;
    for (CExplicitSecItemsSetPtr& set : m_pSets) {
        // Each slot is non-null after this loop, even if the caller passed null.
        if (!set) set = CExplicitSecItemsSetPtr(new CExplicitSecItemsSet());
        set->SetOwner(LinkToThis());
    }
    // Comes after SetOwner because these may add or mark a right, which reports through the link.
    // If an argument disagrees with the rights set, the set is adjusted to it and the entry starts
    // out changed; if they agree, it stays unmarked.
    SetRight64Absent(right64Absent);
    SetRight63Absent(right63Absent);
}

// Starts with three empty sets and no changed mark, so the entry is not collected until something
// is set on it. m_bNew matters later in SetRightAbsent.
void CInfoObSecurityItem2::InitNew(int32_t principalId, const CLevelMap& levelToRole, const CLevelMap& roleToLevel) {
    CS_Lock lock(m_lock);
    m_bNew = true;
    m_PrincipalId = principalId;
    m_LevelToRole = levelToRole;
    m_RoleToLevel = roleToLevel;
    for (CExplicitSecItemsSetPtr& set : m_pSets) {
        set = CExplicitSecItemsSetPtr(new CExplicitSecItemsSet());
        set->SetOwner(LinkToThis());
    }
}

// The result is the entry's own set, so edits through it change the entry.
CExplicitSecItemsSetPtr CInfoObSecurityItem2::GetRights() const {
    CS_Lock lock(m_lock);
    return m_pSets[0];
}
CExplicitSecItemsSetPtr CInfoObSecurityItem2::GetLimits() const {
    CS_Lock lock(m_lock);
    return m_pSets[1];
}
CExplicitSecItemsSetPtr CInfoObSecurityItem2::GetRoles() const {
    CS_Lock lock(m_lock);
    return m_pSets[2];
}

// Replaces the rights and roles by what the level stands for and leaves the limits alone. If level
// 4 maps to role 77, the roles set holds just 77 and the rights set just 63 and 64. Level 1 has no
// role and is told by the two special rights alone. Levels outside 1 to 5 change nothing.
void CInfoObSecurityItem2::SetLegacyLevel(int level) {
    CS_Lock lock(m_lock);
    if (level < 1 || level > 5 || !m_pSets[0] || !m_pSets[2]) return;
    int roleId = 0;
    // The role is looked up before anything changes: a level without a custom
    // role leaves the entry as it was.
    if (level != 1 && !m_LevelToRole.Lookup(level, roleId)) {
        KESTREL_ASSERT_MSG(false, "Legacy role can't be mapped to an existing custom role in the system");
        return;
    }
    m_pSets[2]->clear();
    m_Flags |= eRolesByLevel;
    m_pSets[0]->clear();
    m_Flags |= eRightsByLevel;
    if (level != 1) m_pSets[2]->AddItem(RightDescriptor::Role(static_cast<uint32_t>(roleId)), -1, -1, true);
    // Both special rights went with the clear above, so these calls add them again as changed.
    // Running them before the clear would lose them.
    SetRight64Absent(false);
    SetRight63Absent(false);
    m_Flags |= eChanged;
}

// Works back from the sets: no role and two rights is level 1, and a single role is looked up in
// the role map, so role 77 gives 4 if it is mapped so. 0 means that no level fits, as with two or
// more roles.
int CInfoObSecurityItem2::GetLegacyLevel() const {
    CS_Lock lock(m_lock);
    const size_t roles = m_pSets[2] ? m_pSets[2]->size() : 0;
    const size_t rights = m_pSets[0] ? m_pSets[0]->size() : 0;
    if (roles == 0 && rights == 2) return 1;
    if (roles != 1) return 0;
    const CExplicitSecItemPtr& role = m_pSets[2]->begin()->second;
    KESTREL_ASSERT_MSG(role != nullptr, "role != NULL");
    int level = 0;
    if (role) m_RoleToLevel.Lookup(static_cast<int>(role->m_Descriptor.m_Id), level);
    return level;
}

// Members are dropped rather than marked one by one; the entry's removed flag stands for them all.
// The entry itself stays in its list until the model's AcceptChanges.
void CInfoObSecurityItem2::MarkAllRemoved() {
    CS_Lock lock(m_lock);
    for (CExplicitSecItemsSetPtr& set : m_pSets)
        if (set) set->clear();
    m_Flags |= eChanged | eRemoved;
}

void CInfoObSecurityItem2::SetRightAbsent(uint32_t right, uint32_t flag, bool absent) {
    CS_Lock lock(m_lock);
    if (!m_pSets[0]) return;
    // The strings are part of the key, so a right with the same id but other strings is not
    // touched.
    const RightDescriptor descriptor(right, u"this", u"any");
    CExplicitSecItemsSet& rights = *m_pSets[0];
    if (!absent) {
        // Present ignores a member marked removed, so asking for the right again puts a fresh one
        // under the same key.
        if (!rights.Present(descriptor)) rights.AddItem(descriptor, 0, 0, true);
        m_Flags &= ~flag;
        return;
    }
    m_Flags |= flag;
    // In a new entry the right is added first so that there is a member to mark as removed. An
    // existing entry without the right only gets the flag.
    if (m_bNew && !rights.Lookup(descriptor.Key())) rights.AddItem(descriptor, 0, 0, true);
    if (CExplicitSecItemPtr* item = rights.Lookup(descriptor.Key()))
        if (*item) (*item)->MarkRemoved();
}

void CInfoObSecurityItem2::SetRight63Absent(bool absent) { SetRightAbsent(kRightSpecial63, eRight63Absent, absent); }
void CInfoObSecurityItem2::SetRight64Absent(bool absent) { SetRightAbsent(kRightSpecial64, eRight64Absent, absent); }

// Can be repeated, as the link is null after the first run. The sets and their members survive;
// they just no longer reach the entry.
void CInfoObSecurityItem2::ReleaseRights() {
    CS_Lock lock(m_lock);
    for (CExplicitSecItemsSetPtr& set : m_pSets)
        if (set) set->SetOwner(nullptr);
    // also the members that have left their sets
    if (m_pLink) m_pLink->Break();
    m_pLink = nullptr;
}

void CInfoObSecurityItem2::AcceptChanges() {
    CS_Lock lock(m_lock);
    for (int k = 0; k < 2; ++k) {
        if (!m_pSets[k]) continue;
        // Keys are copied out first, because erasing during the loop would invalidate its
        // iterator.
        std::vector<RightDescriptor> removed;
        for (auto& [key, item] : *m_pSets[k]) {
            if (!item) continue;
            if (item->m_Flags & CExplicitSecItem::eRemoved)
                removed.push_back(key);
            else
                item->m_Flags &= ~CExplicitSecItem::eChanged;
        }
        for (const RightDescriptor& key : removed) m_pSets[k]->RemoveItem(key);
    }
    // The removed flag must survive this, as DropRemovedEntries selects by it afterwards.
    m_Flags &= ~eChanged;
}

// --- lists and the model

CInfoObSecurityItems2::~CInfoObSecurityItems2() {
    // Without m_bKeepRights, the end of the list cuts the links even of entries still held
    // elsewhere.
    if (m_bKeepRights) return;
    for (CInfoObSecurityItem2Ptr& item : *this)
        if (item) item->ReleaseRights();
}

CInfoObSecurityItems2Ptr CInfoObSecurityInfo2::GetSecurityForObject() {
    CS_Lock lock(m_lock);
    if (!m_SecurityForObject) m_SecurityForObject = CInfoObSecurityItems2Ptr(new CInfoObSecurityItems2());
    return m_SecurityForObject;
}

CInfoObSecurityItems2Ptr CInfoObSecurityInfo2::GetNewSecurityForObject() {
    CS_Lock lock(m_lock);
    if (!m_NewSecurityForObject) m_NewSecurityForObject = CInfoObSecurityItems2Ptr(new CInfoObSecurityItems2());
    return m_NewSecurityForObject;
}

CInfoObSecurityItem2Ptr CInfoObSecurityInfo2::AddItem(int32_t principalId, const SWCharString& name,
                                                      CExplicitSecItemsSetPtr rights, CExplicitSecItemsSetPtr limits,
                                                      CExplicitSecItemsSetPtr roles,
                                                      const CInfoObSecurityItem2::CLevelMap& levelToRole,
                                                      const CInfoObSecurityItem2::CLevelMap& roleToLevel,
                                                      bool right64Absent, bool right63Absent, bool option) {
    CS_Lock lock(m_lock);
    // Read before GetSecurityForObject creates the list. The option counts only in the call that
    // creates it; if the list already exists, the argument is ignored.
    const bool first = !m_SecurityForObject;
    CInfoObSecurityItems2Ptr list = GetSecurityForObject();
    if (first) list->m_bOption = option;
    CInfoObSecurityItem2Ptr item(new CInfoObSecurityItem2());
    item->Init(principalId, name, std::move(rights), std::move(limits), std::move(roles), levelToRole, roleToLevel,
               right64Absent, right63Absent);
    // The list is locked inside the model's lock, the same order as when changes are collected or
    // removed entries dropped.
    CS_Lock listLock(list->m_lock);
    list->push_back(item);
    return item;
}

void CInfoObSecurityInfo2::CollectChangedItems(Kestrel400::SIArray<CInfoObSecurityItem2Ptr>& out) const {
    CS_Lock lock(m_lock);
    CollectFlaggedEntries(m_SecurityForObject, CInfoObSecurityItem2::eChanged, out);
    CollectFlaggedEntries(m_NewSecurityForObject, CInfoObSecurityItem2::eChanged, out);
}

void CInfoObSecurityInfo2::AcceptChanges() {
    CS_Lock lock(m_lock);
    Kestrel400::SIArray<CInfoObSecurityItem2Ptr> changed;
    // The search is by the changed flag, which accepting clears, so it has to come first. Dropping
    // comes last, and the references in changed keep dropped entries alive until the function
    // ends.
    CollectChangedItems(changed);
    for (const CInfoObSecurityItem2Ptr& item : changed) item->AcceptChanges();
    DropRemovedEntries(m_SecurityForObject, CInfoObSecurityItem2::eRemoved);
}
