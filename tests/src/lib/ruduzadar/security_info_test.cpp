// Object security information: principals from entry names, access levels
// turned into rights and recognised again (both rule sets of server
// versions), the accept step after a commit, and for the model with roles the
// descriptor order, legacy levels with roles and their scopes.
#include <gtest/gtest.h>

#include "kestrel/sassert.h"
#include "ruduzadar/security_info.h"
#include "ruduzadar/security_info2.h"

namespace {

using Kestrel400::SWCharString;

// Level n holds the rights 100 .. 100 + 2n - 1; right 105 carries the state bit.
CAccessLevelTablePtr LevelTable() {
    // Indexes 1 to 5 are filled here. Tests may change the table they get, as the call builds a
    // new one each time.
    CAccessLevelTablePtr table(new CAccessLevelTable());
    for (int level = 1; level <= 5; ++level) {
        table->m_Levels[level] = CRightsSetPtr(new CRightsSet());
        // The levels are cumulative: level 1 gets 100 and 101, level 3 gets 100 to 105, level 5
        // gets 100 to 109. So 110 and 300, used by the tests below, lie outside every level.
        for (uint32_t r = 100; r < 100u + 2 * level; ++r) table->m_Levels[level]->AddRight(r, 1, 2, true, false);
    }
    return table;
}

CRightsSetPtr Rights(std::initializer_list<uint32_t> values) {
    CRightsSetPtr set(new CRightsSet());
    // The members carry -1, -1, false, false, unlike the 1, 2, true, false of the level table.
    // Expected results that match a level therefore rest on the right ids, not on these values.
    for (uint32_t v : values) set->AddRight(v, -1, -1, false, false);
    return set;
}

// Returns the keys in the order in which the set iterates, so comparisons with it depend on order;
// expected lists are written in ascending order. A right marked removed can still be a member of
// the set, so it is filtered by its flag.
std::vector<int> Keys(const CRightsSetPtr& set, bool withRemoved = false) {
    std::vector<int> keys;
    for (const auto& [key, right] : *set)
        if (withRemoved || !(right->m_Flags & CRight::eRemoved)) keys.push_back(key);
    return keys;
}

TEST(SecurityInfo, PrincipalFromTheEntryName) {
    CInfoObSecurityInfoPtr model(new CInfoObSecurityInfo(900));
    // The id is passed nowhere but in the name: "#42" has to be parsed to give principal 42.
    CInfoObSecurityItemPtr item = model->AddItem(SWCharString(u"#42"), SWCharString(), true, false, Rights({}),
                                                 Rights({}), nullptr, LevelTable(), false, false);
    EXPECT_EQ(42, item->GetPrincipalId());
    CInfoObSecurityItemPtr fresh(new CInfoObSecurityItem(900));
    // The other direction: InitNew gets the id 7 and has to build the name "#7". A new entry
    // starts at level 0, the value that stands for no recognised level.
    fresh->InitNew(7, LevelTable(), false);
    EXPECT_EQ(u"#7", fresh->GetName().str());
    EXPECT_EQ(0u, fresh->GetAccessLevel());
}

TEST(SecurityInfo, RecognisedLevels) {
    // The cases sit around level 3, which is 100 to 105. Rights 63 and 64 may be added without
    // changing the result, while one foreign right gives 0: 110 is past level 5's last right 109,
    // and 101 with the state bit is a different value from plain 101.
    struct Case {
        const char* name;
        std::vector<uint32_t> rights;
        unsigned int level;
    } cases[] = {
        {"level 3 and right 64", {100, 101, 102, 103, 104, 105, 64}, 3},
        {"level 3 with both special rights", {100, 101, 102, 103, 104, 105, 63, 64}, 3},
        {"level 1", {100, 101, 63, 64}, 1},
        {"one right more than level 5", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 63}, 0},
        {"a level right with its state bit", {100, 101 | kRightStateBit, 63}, 0},
        {"a right outside every level", {100, 300, 63}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rights() takes an initializer_list, which cannot be made from a vector at run time, so
        // the set is filled by hand with the same arguments.
        CRightsSetPtr rights(new CRightsSet());
        for (uint32_t v : c.rights) rights->AddRight(v, -1, -1, false, false);
        CInfoObSecurityItemPtr item(new CInfoObSecurityItem(900));
        item->InitNew(1, LevelTable(), false);
        // 99 is no expected result, so a call that leaves the output untouched fails, also in the
        // cases that expect 0.
        unsigned int level = 99;
        item->DetermineAccessLevel(rights, LevelTable(), level, true, false);
        EXPECT_EQ(c.level, level);
    }
}

TEST(SecurityInfo, AccessLevelsToRightsAndBack) {
    // Every pair of version and level gets its own table, model and entry, so removed rights and
    // flags of one round cannot reach the next.
    for (unsigned int version : {900u, 1200u}) {
        for (unsigned int level = 1; level <= 5; ++level) {
            SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(level));
            CAccessLevelTablePtr table = LevelTable();
            CInfoObSecurityInfoPtr model(new CInfoObSecurityInfo(version));
            // A custom entry with a right outside the levels.
            CInfoObSecurityItemPtr item = model->AddItem(SWCharString(u"#5"), SWCharString(), false, false,
                                                         Rights({100, 300, 63, 64}), Rights({}), nullptr, table,
                                                         false, false);
            // For level 2 under version 900 the set starts as 100, 300, 63, 64 and has to end as
            // 63, 64, 100, 101, 102, 103, with 300 marked removed.
            item->SetAccessLevel(level);
            EXPECT_TRUE(item->GetFlags() & CInfoObSecurityItem::eChanged);
            // Both special rights were in the starting set, and choosing a level has to keep them,
            // so neither absence flag may appear.
            EXPECT_FALSE(item->GetFlags() & (CInfoObSecurityItem::eRight63Absent | CInfoObSecurityItem::eRight64Absent));
            // From kSecurityRulesVersion on, the level itself is what the entry has to report. The
            // checks on expanded rights and on accepting below run for the older rules alone.
            if (version >= kSecurityRulesVersion) {
                EXPECT_EQ(level, item->GetAccessLevel());  // the server expands the level
                continue;
            }
            std::vector<int> want;
            for (int r = 100; r < 100 + 2 * static_cast<int>(level); ++r) want.push_back(r);
            // The special rights go first because 63 and 64 sort before 100 and the vectors are
            // compared element by element; level 1 gives 63, 64, 100, 101.
            std::vector<int> withSpecial = {63, 64};
            withSpecial.insert(withSpecial.end(), want.begin(), want.end());
            EXPECT_EQ(withSpecial, Keys(item->GetRights()));
            EXPECT_EQ(1u, item->GetRights()->count(300));  // kept as removed until accepted
            unsigned int found = 0;
            // Right 300 is still in the set here, marked removed. Recognition has to skip such
            // rights, since 300 counted as present would lie outside every level and give 0.
            item->DetermineAccessLevel(item->GetRights(), table, found, false, false);
            EXPECT_EQ(level, found);

            // The accept is called on the model and has to reach the entry: it erases the rights
            // marked removed, then leaves no changed flag on the entry or on the rights that stay.
            model->AcceptChanges();
            EXPECT_EQ(0u, item->GetRights()->count(300));
            EXPECT_FALSE(item->GetFlags() & CInfoObSecurityItem::eChanged);
            for (const auto& [key, right] : *item->GetRights()) EXPECT_FALSE(right->m_Flags & CRight::eChanged) << key;
        }
    }
}

TEST(SecurityInfo, RefusedLevelsAndReadOnlyEntries) {
    CAccessLevelTablePtr table = LevelTable();
    // The hole is made before Init, so the entry works with a table that has a null level. Level 4
    // is then within 1 to 5 but has no rights to give, while 6 is outside the range.
    table->m_Levels[4] = nullptr;
    CInfoObSecurityItemPtr item(new CInfoObSecurityItem(900));
    item->Init(SWCharString(u"#3"), SWCharString(), false, false, Rights({100, 63}), Rights({}), nullptr, table, false,
               false);
    // The flags are compared with a snapshot and not with 0, because Init may already have set
    // some: right 64, for one, is not in the starting set.
    const uint32_t flags = item->GetFlags();
    item->SetAccessLevel(6);  // no such level
    item->SetAccessLevel(4);  // not in the table
    EXPECT_EQ(flags, item->GetFlags());
    // The set gives 63 before 100 although the rights were added the other way round.
    EXPECT_EQ((std::vector<int>{63, 100}), Keys(item->GetRights()));

    int reports = 0;
    // The observer holds a reference to the local counter, so the previous observer has to be put
    // back before this function ends.
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++reports; });
    CInfoObSecurityItemPtr locked(new CInfoObSecurityItem(900));
    // Both booleans after the names are true here. The three calls that follow would change an
    // ordinary entry, and here they have to leave it as it is.
    locked->Init(SWCharString(u"#4"), SWCharString(), true, true, Rights({100, 101, 63}), Rights({}), nullptr,
                 LevelTable(), false, false);
    locked->ConvertToCustom();
    locked->MarkAllRemoved();
    locked->SetRight64Absent(false);
    Kestrel400::SetAssertObserver(previous);
    // One report is expected for the three calls together; which of them makes it is not checked.
    EXPECT_EQ(1, reports);
    EXPECT_FALSE(locked->GetFlags() & (CInfoObSecurityItem::eChanged | CInfoObSecurityItem::eRemoved));
}

TEST(SecurityInfo, RemovedEntriesLeaveAtAccept) {
    CInfoObSecurityInfoPtr model(new CInfoObSecurityInfo(1200));
    CInfoObSecurityItemPtr kept = model->AddItem(SWCharString(u"#1"), SWCharString(), false, false,
                                                 Rights({100, 63, 64}), Rights({7}), nullptr, LevelTable(), false, false);
    CInfoObSecurityItemPtr gone = model->AddItem(SWCharString(u"#2"), SWCharString(), false, false,
                                                 Rights({100, 63, 64}), Rights({}), nullptr, LevelTable(), false, false);
    // The entry stays in the model after this call and leaves it at AcceptChanges, so that a
    // commit can still find it among the changed entries.
    gone->MarkAllRemoved();
    // The right is added through the limits set and not through the entry. The entry must still
    // count as changed, which shows that a set passes changes on to its entry.
    kept->GetLimits()->AddRight(8, 0, 0, false, true);
    Kestrel400::SIArray<CInfoObSecurityItemPtr> changed;
    model->CollectChangedItems(changed);
    // One entry is here because it was removed, the other because of the new limit 8.
    EXPECT_EQ(2u, changed.size());
    model->AcceptChanges();
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(1u, model->GetSecurityForObject()->size());
    // The pointers are compared: the model keeps the same entry object, so callers' pointers stay
    // valid across an accept.
    EXPECT_EQ(kept.get(), (*model->GetSecurityForObject())[0].get());
    EXPECT_EQ((std::vector<int>{7, 8}), Keys(kept->GetLimits()));
}

// --- with roles

TEST(SecurityInfo2, DescriptorOrder) {
    // Both directions are listed because two false results mean equal keys, which is how an
    // ordered container recognises a duplicate. In the last case 0x80000001 is greater than 2;
    // compared as signed 32-bit numbers it would be negative and come first.
    struct Case {
        RightDescriptor a, b;
        bool less, greater;
    } cases[] = {
        {{5, u"This", u"ANY"}, {5, u"this", u"any"}, false, false},  // the same key
        {{5, u"a", u"z"}, {5, u"b", u"a"}, true, false},              // first qualifier decides
        {{5, u"a", u"b"}, {5, u"A", u"c"}, true, false},
        {{4, u"z", u"z"}, {5, u"a", u"a"}, true, false},              // the id first
        {{0x80000001u, u"", u""}, {2, u"", u""}, false, true},        // ids compare unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.less, c.a < c.b);
        EXPECT_EQ(c.greater, c.b < c.a);
    }
    CExplicitSecItemsSetPtr set(new CExplicitSecItemsSet());
    // The two adds name one member: neither the state bit on 9 nor the letter case makes a second
    // key. The second add has to win, so m_Scope1 ends as 3 and not -1, and a third spelling still
    // removes the member.
    set->AddItem(RightDescriptor(9 | kRightStateBit, u"this", u"any"), -1, -1, false);
    set->AddItem(RightDescriptor(9, u"THIS", u"Any"), 3, 4, false);
    ASSERT_EQ(1u, set->size());
    EXPECT_EQ(3, set->begin()->second->m_Scope1);
    EXPECT_TRUE(set->RemoveItem(RightDescriptor(9, u"this", u"ANY")));
}

// An entry with right 300 and role 11, held by the model and by the test. The caller chooses which
// levels have a role; the reverse map is built from that, so the two cannot disagree.
struct RoleEntry {
    CInfoObSecurityInfo2Ptr model{new CInfoObSecurityInfo2()};
    CInfoObSecurityItem2Ptr item;
    explicit RoleEntry(const CInfoObSecurityItem2::CLevelMap& levelToRole) {
        CExplicitSecItemsSetPtr rights(new CExplicitSecItemsSet()), limits(new CExplicitSecItemsSet()),
            roles(new CExplicitSecItemsSet());
        rights->AddItem(RightDescriptor(300, u"this", u"any"), 1, 2, false);
        roles->AddItem(RightDescriptor::Role(11), 0, 1, false);
        CInfoObSecurityItem2::CLevelMap roleToLevel;
        // Turns level to role into role to level: 3 to 17 becomes 17 to 3, which reading a level
        // back from the roles needs.
        for (const auto& [level, role] : levelToRole) roleToLevel.SetAt(role, level);
        item = model->AddItem(8, SWCharString(u"#8"), rights, limits, roles, levelToRole, roleToLevel, false, false,
                              true);
        // Clears the marks left by building the entry, so any changed flag seen later comes from
        // the test's own calls.
        model->AcceptChanges();
    }
};

TEST(SecurityInfo2, LegacyLevelsThroughRoles) {
    // The expected right count is 2 once a level is set, for 63 and 64 with 300 gone. It is 3 when
    // nothing changes, although one right was passed in, so the entry already holds two more by
    // then. readBack is compared in the changed cases alone.
    struct Case {
        const char* name;
        int level;
        std::vector<uint32_t> roles;  // afterwards
        size_t rights;
        int readBack;
        bool changed;
    } cases[] = {
        {"level 1: only the special rights", 1, {}, 2, 1, true},
        {"level 3 mapped to role 17", 3, {17}, 2, 3, true},
        {"level 4 without a role: unchanged", 4, {11}, 3, 0, false},
        {"level 6: ignored", 6, {11}, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfoObSecurityItem2::CLevelMap levelToRole;
        // Level 3 is the one level with a role. Level 1 is accepted without one, level 4 is
        // refused for lack of one, and level 6 is out of range.
        levelToRole.SetAt(3, 17);
        RoleEntry e(levelToRole);
        int reports = 0;
        auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++reports; });
        e.item->SetLegacyLevel(c.level);
        Kestrel400::SetAssertObserver(previous);
        // The missing role of level 4 is reported, while the out-of-range level 6 is dropped
        // silently.
        EXPECT_EQ(c.level == 4 ? 1 : 0, reports);
        std::vector<uint32_t> roles;
        for (const auto& [key, role] : *e.item->GetRoles()) {
            roles.push_back(key.m_Id);
            EXPECT_TRUE(key.m_First.isEmpty() && key.m_Second.isEmpty());
            // Level 1 ends without roles, so this check runs for the new role 17 alone. In the
            // refused cases role 11 is still the accepted one and carries no such demand.
            if (c.changed) {
                EXPECT_TRUE(role->m_Flags & CExplicitSecItem::eChanged);
            }
        }
        EXPECT_EQ(c.roles, roles);
        EXPECT_EQ(c.rights, e.item->GetRights()->size());
        EXPECT_EQ(c.changed, (e.item->GetFlags() & CInfoObSecurityItem2::eChanged) != 0);
        if (c.changed) {
            EXPECT_TRUE(e.item->GetRights()->Present(RightDescriptor(63, u"this", u"any")));
            EXPECT_TRUE(e.item->GetRights()->Present(RightDescriptor(64, u"this", u"any")));
            EXPECT_EQ(c.readBack, e.item->GetLegacyLevel());
        } else {
            // A refused level must not have cleared the old rights first: 300 has to be there
            // still.
            EXPECT_TRUE(e.item->GetRights()->Present(RightDescriptor(300, u"this", u"any")));
        }
    }
}

TEST(SecurityInfo2, RolesWithScopesAndAccept) {
    CInfoObSecurityItem2::CLevelMap levelToRole;
    RoleEntry e(levelToRole);
    // Roles are members with their own scopes, keyed by (role id, "", "").
    CExplicitSecItemPtr role = e.item->GetRoles()->AddItem(RightDescriptor::Role(21), 2, 5, true);
    EXPECT_EQ(2, role->m_Scope1);
    EXPECT_EQ(5, role->m_Scope2);
    EXPECT_EQ(0, e.item->GetLegacyLevel());  // two roles: no legacy level
    CExplicitSecItemPtr limit = e.item->GetLimits()->AddItemWithBase(RightDescriptor(400, u"this", u"any"), 0, 0, true, 9);
    EXPECT_TRUE(limit->m_Flags & CExplicitSecItem::eBaseChanged);
    // Marks the right but leaves it in the set; AcceptChanges is what takes it out, as the later
    // Lookup shows.
    e.item->GetRights()->Present(RightDescriptor(300, u"this", u"any"))->MarkRemoved();
    Kestrel400::SIArray<CInfoObSecurityItem2Ptr> changed;
    e.model->CollectChangedItems(changed);
    // A new role, a new limit and a removed right are three changes to one entry, which is
    // collected once.
    ASSERT_EQ(1u, changed.size());
    e.model->AcceptChanges();
    EXPECT_FALSE(e.item->GetRights()->Lookup(RightDescriptor(300, u"this", u"any")));
    EXPECT_FALSE(limit->m_Flags & CExplicitSecItem::eChanged);
    EXPECT_FALSE(e.item->GetFlags() & CInfoObSecurityItem2::eChanged);

    // The entry leaves the model's list at the accept, although e.item still holds the object.
    e.item->MarkAllRemoved();
    e.model->AcceptChanges();
    EXPECT_TRUE(e.model->GetSecurityForObject()->empty());
}

}  // namespace
