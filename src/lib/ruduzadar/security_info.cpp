/*
 * Keeps the rights of principals on an object as entries in lists and tracks which of them have
 * changed. A change to a right sets a flag on it and travels through the owner link to the entry,
 * where CollectChangedItems later finds it. Init or InitNew has to run first, since they give an
 * entry its sets and the sets their link. Below kSecurityRulesVersion, setting a level rebuilds
 * the rights set from the level table, and loading an entry finds its level by comparing the two.
 * Nested locks are taken in the order model, list, entry, set; entry methods call each other with
 * the lock held, so it has to be re-entrant.
 */
#include "ruduzadar/security_info.h"

#include <vector>

#include "kestrel/sassert.h"
#include "ruduzadar/security_entry_lists.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;

// --- rights

void CRight::SetValue(uint32_t value, bool markChanged) {
    m_Value = value;
    // Without markChanged the value is stored quietly: the flags and the entry stay as they were.
    // A marked change also drops the level flags, because the right then no longer comes from a
    // level.
    if (!markChanged) return;
    m_Flags = (m_Flags & ~(eLevel | eLevel2)) | eChanged;
    if (const auto owner = GetOwner()) owner->MarkChanged();
}

void CRight::SetBase(uint32_t value, bool markChanged, uint32_t base) {
    SetValue(value, markChanged);
    m_Base = base;
    if (markChanged) m_Flags |= eBaseChanged;
}

// The right stays in its set with the removed flag, so the removal can still be collected. For the
// rights and limits sets, the entry's AcceptChanges erases it later.
void CRight::MarkRemoved() {
    m_Flags |= eChanged | eRemoved;
    if (const auto owner = GetOwner()) owner->MarkChanged();
}

void CRight::SetOwner(const CSecurityItemLinkPtr& owner) { m_pOwner = owner; }

CInfoObSecurityItemPtr CRight::GetOwner() const { return m_pOwner ? m_pOwner->Owner() : CInfoObSecurityItemPtr(); }

CRightPtr CRightsSet::AddRight(uint32_t value, int32_t scope1, int32_t scope2, bool levelDerived, bool markChanged,
                               bool) {
    CRightPtr right(new CRight());
    CSecurityItemLinkPtr link;
    {
        // The link is copied under the set's lock and the lock is let go before the entry is
        // called. Entry methods lock the entry first and the set second, so calling the entry with
        // the set locked could deadlock.
        CS_Lock lock(m_lock);
        link = m_pOwner;
    }
    if (markChanged)
        if (const CInfoObSecurityItemPtr owner = link ? link->Owner() : CInfoObSecurityItemPtr()) {
            owner->MarkChanged();
            // Done before the new right is in the set, so this converts just the rights already
            // there.
            owner->ConvertToCustom();
        }
    right->SetOwner(link);
    right->SetValue(value, markChanged);
    // Has to follow SetValue, which clears the level flags on a marked change. The else branch is
    // needed too: a new CRight starts with both level flags set, and an unmarked SetValue leaves
    // them on.
    if (levelDerived)
        right->m_Flags |= CRight::eLevel | CRight::eLevel2;
    else
        right->m_Flags &= ~(CRight::eLevel | CRight::eLevel2);
    right->m_Scope1 = scope1;
    right->m_Scope2 = scope2;
    CS_Lock lock(m_lock);
    // The values 3 and 0x40000003 both go to key 3, so a set holds one right per id, whatever its
    // state bit.
    SetAt(KeyOf(value), right);
    return right;
}

void CRightsSet::AddRights(const Kestrel400::SIArray<uint32_t>& values, bool levelDerived) {
    for (uint32_t value : values) AddRight(value, -1, -1, levelDerived, false);
}

CRightPtr CRightsSet::AddRightWithBase(uint32_t value, int32_t scope1, int32_t scope2, bool levelDerived,
                                       bool markChanged, uint32_t base) {
    CRightPtr right = AddRight(value, scope1, scope2, levelDerived, markChanged);
    if (right) right->SetBase(value, markChanged, base);
    return right;
}

// Erases at once and marks neither the right nor the entry, unlike CRight::MarkRemoved.
// AcceptChanges uses it for removals that are already done with.
bool CRightsSet::RemoveRight(int key) {
    CS_Lock lock(m_lock);
    return RemoveKey(key);
}

// The set and its rights must hold the same link, as rights report changes through their own copy.
// A null owner cuts both off from the entry.
void CRightsSet::SetOwner(const CSecurityItemLinkPtr& owner) {
    CS_Lock lock(m_lock);
    m_pOwner = owner;
    for (auto& [key, right] : *this)
        if (right) right->SetOwner(owner);
}

CInfoObSecurityItemPtr CRightsSet::GetOwner() const {
    CS_Lock lock(m_lock);
    return m_pOwner ? m_pOwner->Owner() : CInfoObSecurityItemPtr();
}

// A right marked removed is still in the map but counts as missing here; callers that need to see
// it use Lookup instead.
CRightPtr CRightsSet::Present(int key) const {
    CS_Lock lock(m_lock);
    const CRightPtr* right = Lookup(key);
    if (!right || !*right || ((*right)->m_Flags & CRight::eRemoved)) return CRightPtr();
    return *right;
}

// --- entries

CInfoObSecurityItem::~CInfoObSecurityItem() { ReleaseRights(); }

// All sets and rights of an entry share this one link, so a single Break in ReleaseRights cuts
// them all off. It takes no lock itself; the callers hold m_lock.
const CSecurityItemLinkPtr& CInfoObSecurityItem::LinkToThis() {
    if (!m_pLink) m_pLink = CSecurityItemLinkPtr(new CSecurityItemLink(this));
    return m_pLink;
}

void CInfoObSecurityItem::MarkChanged() {
    CS_Lock lock(m_lock);
    m_Flags |= eChanged;
}

uint32_t CInfoObSecurityItem::GetFlags() const {
    CS_Lock lock(m_lock);
    return m_Flags;
}
unsigned int CInfoObSecurityItem::GetAccessLevel() const {
    CS_Lock lock(m_lock);
    return m_AccessLevel;
}
// Hands out the entry's own set, not a copy, so changes made through the result are changes to the
// entry. SetAccessLevel may later put another set in its place.
CRightsSetPtr CInfoObSecurityItem::GetRights() const {
    CS_Lock lock(m_lock);
    return m_pSets[0];
}
CRightsSetPtr CInfoObSecurityItem::GetLimits() const {
    CS_Lock lock(m_lock);
    return m_pSets[1];
}
CRightsSetPtr CInfoObSecurityItem::GetThird() const {
    CS_Lock lock(m_lock);
    return m_pSets[2];
}

void CInfoObSecurityItem::Init(const SWCharString& name, const SWCharString& secondName, bool followsLevel,
                               bool readOnly, CRightsSetPtr rights, CRightsSetPtr limits, CRightsSetPtr third,
                               CAccessLevelTablePtr levels, bool firstOption, bool secondOption) {
    CS_Lock lock(m_lock);
    m_Name = name;
    m_SecondName = secondName;
    m_Flags = followsLevel ? (m_Flags | eFollowsLevel) : (m_Flags & ~eFollowsLevel);
    m_Flags = readOnly ? (m_Flags | eReadOnly) : (m_Flags & ~eReadOnly);
    // The id is read from the digits after the first character: "#12" gives 1, then 1 * 10 + 2 =
    // 12. Reading stops at the first other character, and a name with no digit in second place
    // gives 0.
    m_PrincipalId = 0;
    const std::u16string& text = name.str();
    for (size_t i = 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        m_PrincipalId = m_PrincipalId * 10 + (text[i] - u'0');
    m_bSecondOption = secondOption;
    m_pLevels = std::move(levels);
    // Without a level table the entry keeps its name, flags and id but gets no sets, which is why
    // other methods test m_pSets for null.
    if (!m_pLevels) return;
    KESTREL_ASSERT_MSG(rights != nullptr, "prRights");
    KESTREL_ASSERT_MSG(limits != nullptr, "prLimits");
    m_pSets[0] = std::move(rights);
    m_pSets[1] = std::move(limits);
    m_pSets[2] = std::move(third);
    m_bFirstOption = firstOption;
    for (CRightsSetPtr& set : m_pSets) {
        if (!set)
            set = CRightsSetPtr(new CRightsSet(true));
        // The link must be in place before the special rights are handled below, because a right
        // added there reaches the entry through it.
        set->SetOwner(LinkToThis());
    }
    if (m_ServerVersion < kSecurityRulesVersion) {
        // Here the special rights affect only the flags and never force level 0, because anyway is
        // true.
        DetermineAccessLevel(m_pSets[0], m_pLevels, m_AccessLevel, true, false);
    } else {
        // The flags are made to agree with the loaded set. For a right that is simply missing this
        // sets the flag alone, so loading does not mark the entry changed.
        SetRight64Absent(!m_pSets[0]->Present(kRightSpecial64));
        SetRight63Absent(!m_pSets[0]->Present(kRightSpecial63));
    }
}

// Starts an entry with empty sets and custom rights; id 12 gets the name "#12", the form that Init
// parses. Nothing is marked changed yet, and m_bNew alters how SetRightAbsent treats a special
// right that was never there.
void CInfoObSecurityItem::InitNew(int32_t principalId, CAccessLevelTablePtr levels, bool secondOption) {
    CS_Lock lock(m_lock);
    m_Flags &= ~eFollowsLevel;
    m_bNew = true;
    m_PrincipalId = principalId;
    m_bSecondOption = secondOption;
    m_pLevels = std::move(levels);
    if (!m_pLevels) return;
    m_Name = SWCharString(u"#") + SWCharString(std::to_string(principalId));
    for (int k = 0; k < 3; ++k) {
        m_pSets[k] = CRightsSetPtr(new CRightsSet(k == 2));
        m_pSets[k]->SetOwner(LinkToThis());
    }
    m_AccessLevel = 0;
}

void CInfoObSecurityItem::SetSpecialFlagsFrom(const CRightsSet& rights) {
    m_Flags = rights.Present(kRightSpecial64) ? (m_Flags & ~eRight64Absent) : (m_Flags | eRight64Absent);
    m_Flags = rights.Present(kRightSpecial63) ? (m_Flags & ~eRight63Absent) : (m_Flags | eRight63Absent);
}

// Finds the level whose rights are exactly those given, leaving out 63 and 64, and writes it to
// level; 0 means none fits. The special flags of the entry are updated on the way, even when no
// level is found.
void CInfoObSecurityItem::DetermineAccessLevel(const CRightsSetPtr& rights, const CAccessLevelTablePtr& levels,
                                               unsigned int& level, bool anyway, bool count64) {
    CS_Lock lock(m_lock);
    level = 0;
    if (!rights) return;
    SetSpecialFlagsFrom(*rights);
    const bool specialAbsent = (m_Flags & eRight63Absent) || ((m_Flags & eRight64Absent) && count64);
    if (specialAbsent && !(m_Flags & eFollowsLevel) && !anyway) return;
    size_t n = 0;
    for (const auto& [key, right] : *rights)
        if (right && !(right->m_Flags & CRight::eRemoved)) ++n;
    // Both special rights were counted in the loop above if present, so n cannot fall below zero.
    if (rights->Present(kRightSpecial64)) --n;
    if (rights->Present(kRightSpecial63)) --n;
    if (!levels) return;
    for (unsigned int candidate = 5; candidate >= 1; --candidate) {
        const CRightsSetPtr& set = levels->m_Levels[candidate];
        // A level with more rights than n cannot match. With rights 3, 4, 63 and 64, n is 2 and a
        // level of 3 and 4 fits; one more right 5 makes n 3 and that level fails the size test
        // below.
        if (!set || set->size() > n) continue;
        bool all = true;
        for (const auto& [key, levelRight] : *set) {
            const int k = CRightsSet::KeyOf(levelRight ? levelRight->m_Value : 0);
            const CRightPtr mine = rights->Present(k);
            // The stored value must equal the bare key, so a right with the state bit set, such as
            // 0x40000003 for key 3, does not count towards a level.
            if (!mine || mine->m_Value != static_cast<uint32_t>(k)) {
                all = false;
                break;
            }
        }
        if (all && set->size() == n) {
            level = candidate;
            return;
        }
    }
}

void CInfoObSecurityItem::SetAccessLevel(unsigned int level) {
    CS_Lock lock(m_lock);
    if (level > 5) return;
    if (level == m_AccessLevel && !(m_Flags & eFollowsLevel)) return;
    if (!m_pLevels || (level >= 1 && !m_pLevels->m_Levels[level])) return;
    m_AccessLevel = level;
    // Level 0 keeps the present rights and only detaches them from the level.
    if (level == 0) {
        ConvertToCustom();
        m_Flags |= eChanged;
        return;
    }
    if (m_ServerVersion >= kSecurityRulesVersion) {
        // Cleared before the special rights are added: AddRight calls ConvertToCustom, which would
        // otherwise mark every right of the set as changed. The other rights are not expanded from
        // the table for these servers.
        m_Flags &= ~eFollowsLevel;
        SetRight64Absent(false);
        SetRight63Absent(false);
        m_Flags |= eChanged;
        return;
    }
    const CRightsSet& levelSet = *m_pLevels->m_Levels[level];
    // The new set is built apart and replaces the old one at the end. With old rights 3 and 5 and
    // a level of 3 and 4, right 3 is moved over, 4 is added, and 5 is carried along marked
    // removed.
    CRightsSetPtr working(new CRightsSet(m_pSets[0] ? m_pSets[0]->m_bFlag : false));
    CRightsSetPtr explicitSet = m_pSets[0] ? m_pSets[0] : CRightsSetPtr(new CRightsSet());
    auto addFromLevel = [&](const CRight& levelRight) {
        CRightPtr added = working->AddRight(levelRight.m_Value, levelRight.m_Scope1, levelRight.m_Scope2, false, false);
        // The working set has no link yet, so the mark is put on the right directly; the entry
        // itself is marked at the end.
        added->m_Flags |= CRight::eChanged;
    };
    if (m_Flags & eFollowsLevel) {
        for (const auto& [key, levelRight] : levelSet)
            if (levelRight) addFromLevel(*levelRight);
    } else {
        for (const auto& [key, levelRight] : levelSet) {
            if (!levelRight) continue;
            const int k = CRightsSet::KeyOf(levelRight->m_Value);
            CRightPtr* present = explicitSet->Lookup(k);
            if (!present || !*present) {
                addFromLevel(*levelRight);
                continue;
            }
            // A counted copy is taken because present points into the map and RemoveKey below
            // would leave it dangling.
            CRightPtr moved = *present;
            if ((moved->m_Value & kRightStateBit) != (levelRight->m_Value & kRightStateBit))
                moved->SetValue(levelRight->m_Value, true);
            explicitSet->RemoveKey(k);
            working->SetAt(k, moved);
        }
        // Whatever is left has no counterpart in the level. It moves to the new set as removed, so
        // that the removal is not lost with the old set.
        for (auto& [key, left] : *explicitSet) {
            if (!left) continue;
            left->MarkRemoved();
            working->SetAt(key, left);
        }
        explicitSet->clear();
    }
    m_Flags &= ~eFollowsLevel;
    working->SetOwner(LinkToThis());
    m_pSets[0] = working;
    // These work on m_pSets[0], so they must come after the new set is in place. If the loop above
    // marked 63 or 64 removed, they count as missing and are added afresh.
    SetRight64Absent(false);
    SetRight63Absent(false);
    m_Flags |= eChanged;
}

// Keeps a special right and its entry flag in step. A read-only entry, or one without a rights
// set, is left untouched, flag included.
void CInfoObSecurityItem::SetRightAbsent(uint32_t id, uint32_t flag, bool absent) {
    CS_Lock lock(m_lock);
    if ((m_Flags & eReadOnly) || !m_pSets[0]) return;
    CRightsSet& rights = *m_pSets[0];
    if (!absent) {
        if (!rights.Present(static_cast<int>(id))) rights.AddRight(id, 0, 0, false, true);
        m_Flags &= ~flag;
        return;
    }
    m_Flags |= flag;
    // A new entry gets the right first and has it marked removed right after, so its absence is
    // recorded in the set. An existing entry that lacks the right only gets the flag and is not
    // marked changed.
    if (m_bNew && !rights.Lookup(static_cast<int>(id))) rights.AddRight(id, 0, 0, false, true);
    if (CRightPtr* right = rights.Lookup(static_cast<int>(id)))
        if (*right) (*right)->MarkRemoved();
}

void CInfoObSecurityItem::SetRight63Absent(bool absent) { SetRightAbsent(kRightSpecial63, eRight63Absent, absent); }
void CInfoObSecurityItem::SetRight64Absent(bool absent) { SetRightAbsent(kRightSpecial64, eRight64Absent, absent); }

// Turns rights that follow a level into rights of their own: values stay, level flags go, and each
// is marked changed. An entry that does not follow a level is left alone.
void CInfoObSecurityItem::ConvertToCustom() {
    CS_Lock lock(m_lock);
    if (m_Flags & eReadOnly) {
        KESTREL_ASSERT_MSG(false, "false");
        return;
    }
    if (!(m_Flags & eFollowsLevel)) return;
    if (m_pSets[0])
        for (auto& [key, right] : *m_pSets[0])
            if (right) right->m_Flags = (right->m_Flags & ~(CRight::eLevel | CRight::eLevel2)) | CRight::eChanged;
    m_Flags = (m_Flags & ~eFollowsLevel) | eChanged;
}

void CInfoObSecurityItem::MarkAllRemoved() {
    CS_Lock lock(m_lock);
    if (m_Flags & eReadOnly) return;
    for (CRightsSetPtr& set : m_pSets) {
        if (!set) continue;
        // Older servers keep the rights as marked removals, newer ones get emptied sets. In both
        // cases the entry stays listed until the model's AcceptChanges drops it.
        if (m_ServerVersion < kSecurityRulesVersion) {
            for (auto& [key, right] : *set)
                if (right) right->MarkRemoved();
        } else {
            set->clear();
        }
    }
    m_Flags |= eChanged | eRemoved;
}

// May run more than once, as when DropRemovedEntries calls it and the destructor follows; the
// second run finds no link to break. The rights themselves stay in their sets.
void CInfoObSecurityItem::ReleaseRights() {
    CS_Lock lock(m_lock);
    for (CRightsSetPtr& set : m_pSets)
        if (set) set->SetOwner(nullptr);
    // also the rights that have left their sets
    if (m_pLink) m_pLink->Break();
    m_pLink = nullptr;
}

void CInfoObSecurityItem::AcceptChanges() {
    CS_Lock lock(m_lock);
    for (int k = 0; k < 2; ++k) {
        if (!m_pSets[k]) continue;
        // Keys are gathered first, since erasing inside the loop would invalidate its iterator.
        std::vector<int> removed;
        for (auto& [key, right] : *m_pSets[k]) {
            if (!right) continue;
            if (right->m_Flags & CRight::eRemoved)
                removed.push_back(key);
            else
                right->m_Flags &= ~CRight::eChanged;
        }
        for (int key : removed) m_pSets[k]->RemoveRight(key);
    }
    // The entry's own removed flag is kept, because DropRemovedEntries looks for it next.
    m_Flags &= ~eChanged;
}

// --- lists and the model

CInfoObSecurityItems::~CInfoObSecurityItems() {
    // Otherwise the links are broken even for entries that someone else still holds.
    if (m_bKeepRights) return;
    for (CInfoObSecurityItemPtr& item : *this)
        if (item) item->ReleaseRights();
}

CInfoObSecurityInfo::~CInfoObSecurityInfo() { Clear(); }

CInfoObSecurityItemsPtr CInfoObSecurityInfo::GetSecurityForObject() {
    CS_Lock lock(m_lock);
    if (!m_SecurityForObject) m_SecurityForObject = CInfoObSecurityItemsPtr(new CInfoObSecurityItems());
    return m_SecurityForObject;
}

CInfoObSecurityItemsPtr CInfoObSecurityInfo::GetNewSecurityForObject() {
    CS_Lock lock(m_lock);
    if (!m_NewSecurityForObject) m_NewSecurityForObject = CInfoObSecurityItemsPtr(new CInfoObSecurityItems());
    return m_NewSecurityForObject;
}

CInfoObSecurityItemPtr CInfoObSecurityInfo::AddItem(const SWCharString& name, const SWCharString& secondName,
                                                    bool followsLevel, bool readOnly, CRightsSetPtr rights,
                                                    CRightsSetPtr limits, CRightsSetPtr third,
                                                    CAccessLevelTablePtr levels, bool firstOption, bool secondOption) {
    CS_Lock lock(m_lock);
    CInfoObSecurityItemsPtr list = GetSecurityForObject();
    CInfoObSecurityItemPtr item(new CInfoObSecurityItem(m_ServerVersion));
    item->Init(name, secondName, followsLevel, readOnly, std::move(rights), std::move(limits), std::move(third),
               std::move(levels), firstOption, secondOption);
    // The entry is fully set up before it becomes visible in the list.
    CS_Lock listLock(list->m_lock);
    list->push_back(item);
    return item;
}

// The entry goes into the working set, not into either list, so CollectChangedItems does not
// report it.
CInfoObSecurityItemPtr CInfoObSecurityInfo::AddNewItem(const SWCharString& name, bool followsLevel, bool readOnly,
                                                       CRightsSetPtr rights, CRightsSetPtr limits,
                                                       CRightsSetPtr third, CAccessLevelTablePtr levels,
                                                       bool firstOption, bool secondOption) {
    CInfoObSecurityItemPtr item(new CInfoObSecurityItem(m_ServerVersion));
    item->Init(name, SWCharString(), followsLevel, readOnly, std::move(rights), std::move(limits), std::move(third),
               std::move(levels), firstOption, secondOption);
    CS_Lock lock(m_lock);
    m_WorkingSet.SetAt(name, item);
    return item;
}

// Appends to out without clearing it; a list that was never asked for is null and skipped.
void CInfoObSecurityInfo::CollectChangedItems(Kestrel400::SIArray<CInfoObSecurityItemPtr>& out) const {
    CS_Lock lock(m_lock);
    CollectFlaggedEntries(m_SecurityForObject, CInfoObSecurityItem::eChanged, out);
    CollectFlaggedEntries(m_NewSecurityForObject, CInfoObSecurityItem::eChanged, out);
}

void CInfoObSecurityInfo::AcceptChanges() {
    CS_Lock lock(m_lock);
    Kestrel400::SIArray<CInfoObSecurityItemPtr> changed;
    // Collected before anything is accepted, because accepting clears the very flag that is
    // searched for.
    CollectChangedItems(changed);
    for (const CInfoObSecurityItemPtr& item : changed) item->AcceptChanges();
    DropRemovedEntries(m_SecurityForObject, CInfoObSecurityItem::eRemoved);
    // Only the references are dropped here. Clear also releases the rights, so entries held
    // elsewhere lose their link there but not here.
    m_WorkingSet.clear();
}

void CInfoObSecurityInfo::Clear() {
    CS_Lock lock(m_lock);
    for (auto& [name, item] : m_WorkingSet)
        if (item) item->ReleaseRights();
    m_WorkingSet.clear();
}
