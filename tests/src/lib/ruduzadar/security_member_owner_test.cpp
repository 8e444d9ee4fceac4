// Members of security entries (rights, limits, roles) that callers keep after
// the members left their sets and after the entries went: they still mark
// their entry while it lives, and mark nothing (touching no freed entry)
// once it has gone. The address sanitizer build catches a dangling entry.
#include <gtest/gtest.h>

#include <functional>

#include "kestrel/sassert.h"
#include "ruduzadar/security_info.h"
#include "ruduzadar/security_info2.h"

namespace {

using Kestrel400::SWCharString;

CRightsSetPtr Rights(std::initializer_list<uint32_t> values) {
    CRightsSetPtr set(new CRightsSet());
    for (uint32_t v : values) set->AddRight(v, -1, -1, false, false);
    return set;
}

TEST(SecurityMemberOwner, ARightThatLeftItsSetOutlivesItsEntrySafely) {
    CInfoObSecurityInfoPtr model(new CInfoObSecurityInfo(kSecurityRulesVersion));
    CInfoObSecurityItemPtr item =
        model->AddItem(SWCharString(u"#42"), SWCharString(), false, false, Rights({100, 101}), Rights({200}), nullptr,
                       CAccessLevelTablePtr(new CAccessLevelTable()), false, false);
    // Starts from a state with nothing pending, as after a commit.
    model->AcceptChanges();
    // These pointers are taken while the members are still in their sets and keep them alive once
    // the sets let go.
    CRightPtr right = item->GetRights()->Present(100);
    CRightPtr limit = item->GetLimits()->Present(200);
    ASSERT_TRUE(right && limit);

    item->MarkAllRemoved();
    // Under these rules the rights leave the set at once, without waiting for an accept. That
    // makes the kept pointer a member outside its set.
    EXPECT_TRUE(item->GetRights()->empty());
    EXPECT_EQ(item.get(), right->GetOwner().get()) << "the entry lives on: still the owner";

    // The model's list and the local pointer both hold the entry, so both have to go before it is
    // destroyed.
    model = nullptr;
    item = nullptr;
    EXPECT_FALSE(right->GetOwner());
    // Each of these calls would mark the owner. With the owner gone they may change just the
    // member itself, which the flag check below confirms still works.
    right->MarkRemoved();
    right->SetValue(7, true);
    limit->SetBase(3, true, 1);
    EXPECT_TRUE(right->m_Flags & CRight::eRemoved);
}

// An entry with one right, one limit and role 11. Level 3 maps to role 17 and back, so
// SetLegacyLevel(3) is accepted and really replaces role 11.
struct RoleEntry {
    RoleEntry() {
        CExplicitSecItemsSetPtr rights(new CExplicitSecItemsSet()), limits(new CExplicitSecItemsSet()),
            roles(new CExplicitSecItemsSet());
        rights->AddItem(RightDescriptor(300, u"this", u"any"), 1, 2, false);
        limits->AddItem(RightDescriptor(400, u"this", u"any"), 1, 2, false);
        roles->AddItem(RightDescriptor::Role(11), 0, 1, false);
        CInfoObSecurityItem2::CLevelMap levelToRole, roleToLevel;
        levelToRole.SetAt(3, 17);
        roleToLevel.SetAt(17, 3);
        item = model->AddItem(8, SWCharString(u"#8"), rights, limits, roles, levelToRole, roleToLevel, false, false,
                              true);
        model->AcceptChanges();
    }
    CInfoObSecurityInfo2Ptr model{new CInfoObSecurityInfo2()};
    CInfoObSecurityItem2Ptr item;
};

TEST(SecurityMemberOwner, RightsAndRolesThatLeftTheirSetsOutliveTheirEntrySafely) {
    const struct {
        const char* name;
        // The way in which the members leave their sets; what must hold afterwards is the same for
        // each.
        std::function<void(CInfoObSecurityItem2&)> leave;
    } cases[] = {
        {"a legacy level", [](CInfoObSecurityItem2& e) { e.SetLegacyLevel(3); }},
        {"all removed", [](CInfoObSecurityItem2& e) { e.MarkAllRemoved(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own entry, because the end of the loop body destroys it.
        RoleEntry e;
        CExplicitSecItemPtr right = e.item->GetRights()->Present(RightDescriptor(300, u"this", u"any"));
        CExplicitSecItemPtr role = e.item->GetRoles()->Present(RightDescriptor::Role(11));
        ASSERT_TRUE(right && role);

        c.leave(*e.item);
        // The role is out of its set before any accept, in both cases.
        EXPECT_FALSE(e.item->GetRoles()->Present(RightDescriptor::Role(11)));
        // Accepting first clears the entry's changed flag, so the flag checked next can come from
        // role->MarkRemoved() alone.
        e.item->AcceptChanges();
        role->MarkRemoved();
        EXPECT_TRUE(e.item->GetFlags() & CInfoObSecurityItem2::eChanged) << "the entry lives on: still marked";

        e.model = nullptr;
        e.item = nullptr;
        EXPECT_FALSE(right->GetOwner());
        EXPECT_FALSE(role->GetOwner());
        right->MarkRemoved();
        role->SetDescriptor(RightDescriptor::Role(12), true);
        EXPECT_TRUE(right->m_Flags & CExplicitSecItem::eRemoved);
    }
}

TEST(SecurityMemberOwner, TheEntryListGoingCutsMembersInAndOutOfTheirSets) {
    RoleEntry e;
    CExplicitSecItemPtr inSet = e.item->GetLimits()->Present(RightDescriptor(400, u"this", u"any"));
    CExplicitSecItemPtr left = e.item->GetRights()->Present(RightDescriptor(300, u"this", u"any"));
    // Takes right 300 out while limit 400 stays in, so the cut is checked for a member in its set
    // and for one outside.
    e.item->GetRights()->RemoveItem(RightDescriptor(300, u"this", u"any"));
    // Members lose their owner when the model goes, even though the entry lives on through e.item.
    // An entry without its model is therefore no longer told of changes.
    e.model = nullptr;  // the entry itself is still held
    EXPECT_FALSE(inSet->GetOwner());
    EXPECT_FALSE(left->GetOwner());
    left->MarkRemoved();
    // Neither RemoveItem nor the mark on the cut-off member sets the flag.
    EXPECT_FALSE(e.item->GetFlags() & CInfoObSecurityItem2::eChanged);
}

}  // namespace
