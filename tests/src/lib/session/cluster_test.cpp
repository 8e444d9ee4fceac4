// CMS and cluster names against a cluster of fake CMS processes: member lists
// from a live member and from the persisted cache, dead members taken out and
// the next one tried, and answers that do not add up.
#include <gtest/gtest.h>

#include <algorithm>

#include "cluster_test_support.h"
#include "kestrel/sassert.h"
#include "session/cms_names.h"

namespace {

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;
using SessionTest::StartedManager;
using SessionTest::ToUTF8;

class ClusterTest : public SessionTest::ClusterSuite {
  protected:
    static std::vector<std::string> Sorted(const CInfoSessionManager::CMSList& list) {
        std::vector<std::string> names = ToUTF8(list);
        std::sort(names.begin(), names.end());
        return names;
    }
    SWCharString Persisted(const char16_t* cluster) {
        SWCharString members, name;
        if (!Plxlibhelper400::CAPSClusterCacheManager().GetCachedMembers(cluster, members, name)) return u"<none>";
        return members;
    }
    // The failure of a call, as code and message id.
    template <class F>
    static std::pair<unsigned int, unsigned int> Failure(F call) {
        try {
            call();
        } catch (const GenericClientException& e) {
            return {static_cast<unsigned int>(e.get_ErrorCode()), e.get_MessageId()};
        }
        return {0, 0};
    }
    // Quiet diagnostic assertions for the scope.
    struct QuietAsserts {
        QuietAsserts() : previous(Kestrel400::SetAssertObserver([](const Kestrel400::SAssertReport&) {})) {}
        ~QuietAsserts() { Kestrel400::SetAssertObserver(previous); }
        Kestrel400::SAssertObserver previous;
    };
};

TEST_F(ClusterTest, AMemberNameResolvesToTheWholeClusterWhichIsPersisted) {
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    SWCharStringCI name = Name(1);
    CInfoSessionManager::CMSList list;
    ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
    EXPECT_EQ(SWCharString(u"@orchard"), name);
    EXPECT_EQ(AllNames(), Sorted(list));

    SWCharStringCI cluster;
    EXPECT_TRUE(manager->FindClusterOfAPS(Name(2), cluster));
    EXPECT_EQ(SWCharString(u"@orchard"), cluster);
    std::vector<std::string> persisted;
    for (const SWCharString& m : SessionNames::MembersFromCacheText(Persisted(u"@orchard"))) persisted.push_back(m.toUTF8());
    EXPECT_EQ(AllNames(), persisted);
    SWCharString info;
    manager->GetSystemInfo(info, u"@orchard");
    EXPECT_NE(std::string::npos, info.toUTF8().find("@orchard"));

    // The fresh record answers "@orchard" without asking any member, one
    // member further on each time.
    const unsigned long before = Queries(0) + Queries(1) + Queries(2);
    SWCharStringCI clusterName = u"@Orchard";
    CInfoSessionManager::CMSList again;
    ASSERT_TRUE(manager->GetApsNameFromCluster(clusterName, again));
    EXPECT_EQ(AllNames(), Sorted(again));
    EXPECT_NE(list[0], again[0]);
    EXPECT_EQ(before, Queries(0) + Queries(1) + Queries(2));
}

TEST_F(ClusterTest, ALaterManagerStartsFromThePersistedMemberList) {
    {
        StartedManager first;
        SWCharStringCI name = Name(0);
        CInfoSessionManager::CMSList list;
        ASSERT_TRUE(first->GetApsNameFromCluster(name, list));
    }
    StartedManager manager;
    SWCharStringCI name = u"@orchard";
    CInfoSessionManager::CMSList list;
    ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
    EXPECT_EQ(AllNames(), Sorted(list));

    // Nothing persisted, or a list without members: "Invalid cache information".
    Plxlibhelper400::CAPSClusterCacheManager().UpdateCache(u"@broken", u";;", false);
    for (const char16_t* unknown : {u"@nowhere", u"@broken"}) {
        SWCharStringCI other = unknown;
        EXPECT_EQ(std::make_pair(0x80042A01u, 48069u), Failure([&] { manager->GetApsNameFromCluster(other, list); }));
    }
}

TEST_F(ClusterTest, ADeadMemberIsTakenOutAndTheNextTried) {
    // The persisted list names the member that is down first.
    Cluster().Kill(0);
    Cluster().SetAlive(0, false);
    Plxlibhelper400::CAPSClusterCacheManager().UpdateCache(
        u"@orchard", (Name(0) + u";" + Name(1) + u";" + Name(2) + u";").toLower(), false);
    {
        StartedManager manager;
        SWCharStringCI name = u"@orchard";
        CInfoSessionManager::CMSList list;
        ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
        ASSERT_EQ(3, list.GetSize());
        EXPECT_EQ(Name(0).toUTF8(), list[2].toUTF8());  // reported dead: last
        EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(Name(0)));
        auto record = manager->FindCluster(u"@orchard");
        ASSERT_TRUE(record);
        EXPECT_EQ(2, record->GetActiveMembers().GetCount());
    }
    Cluster().Restart(0);
    Cluster().SetAlive(0, true);
}

TEST_F(ClusterTest, AnUnreachableMemberLeavesItsClusterThoughItHasNoConnectionObjects) {
    StartedManager manager;
    SWCharStringCI name = Name(1);
    CInfoSessionManager::CMSList list;
    ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
    // Member 2 was never connected to: the connection map does not hold it.
    ASSERT_TRUE(manager->GetAPSObjectsMap().IsMissing(Name(2)));
    manager->InvalidateAPS(SWCharStringCI(), Name(2), true);
    auto record = manager->FindCluster(u"@orchard");
    ASSERT_TRUE(record);
    ASSERT_EQ(1, record->GetInactiveMembers().GetSize());
    EXPECT_EQ(Name(2).toUTF8(), record->GetInactiveMembers()[0].toUTF8());
    EXPECT_TRUE(Persisted(u"@orchard").endsWith(Name(2).toLower() + u";"));

    // A member that is held is dropped from the connection map as well.
    ASSERT_FALSE(manager->GetAPSObjectsMap().IsMissing(Name(1)));
    manager->InvalidateAPS(u"@orchard", Name(1), true);
    EXPECT_TRUE(manager->GetAPSObjectsMap().IsMissing(Name(1)));
    EXPECT_EQ(2, record->GetInactiveMembers().GetSize());
}

TEST_F(ClusterTest, AnswersThatDoNotAddUp) {
    using Object = FakeCmsTest::FakeCmsCluster::ServerObject;
    const std::vector<Object> own = Cluster().OwnServerObjects();
    QuietAsserts quiet;
    struct Case {
        const char* what;
        std::vector<Object> objects;
        const char16_t* requested;  // null: member 0's own name
        unsigned int code;
        unsigned int messageId;
        size_t members;  // of a list that resolves
    };
    std::vector<Object> duplicated = own;
    duplicated.push_back(own[1]);
    duplicated.push_back({own[2].name, own[2].cluster, false, own[2].ior});  // also reported dead
    std::vector<Object> badIor = own;
    badIor.push_back({"127.0.0.1:1", "@orchard", true, "IOR:zz"});
    std::vector<Object> otherCluster = own;
    for (Object& o : otherCluster) o.cluster = "@elsewhere";
    const Case cases[] = {
        {"no members", {}, nullptr, 0x80042A01u, 48074u, 0},
        {"duplicate members", duplicated, nullptr, 0, 0, 3},
        {"an IOR the broker cannot read", badIor, nullptr, 0, 0, 3},
        {"another cluster than asked for", otherCluster, u"@orchard", 0x80042A79u, 33000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cluster().SeedServerObjects(c.objects);
        StartedManager manager;
        const SWCharStringCI requested = c.requested ? SWCharString(c.requested) : Name(0);
        SWCharStringCI clusterName;
        CInfoSessionManager::ClusterInfoPtr record;
        SWCharStringCI connected;
        const auto failure = Failure([&] {
            manager->GetApsListFromNS(Name(0), requested, clusterName, record, connected, true);
        });
        EXPECT_EQ(std::make_pair(c.code, c.messageId), failure);
        if (c.members) {
            ASSERT_TRUE(record);
            CInfoSessionManager::CMSList list;
            record->GetApsList(list);
            EXPECT_EQ(AllNames(), Sorted(list));
        }
    }
}

TEST_F(ClusterTest, ACMSInNoClusterResolvesToItselfAlone) {
    std::vector<FakeCmsTest::FakeCmsCluster::ServerObject> lone = {Cluster().OwnServerObjects()[0]};
    lone[0].cluster.clear();
    Cluster().SeedServerObjects(lone);
    StartedManager manager;
    SWCharStringCI name = Name(0);
    CInfoSessionManager::CMSList list;
    ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ((std::vector<std::string>{Name(0).toUTF8()}), ToUTF8(list));
    SWCharStringCI cluster = u"unset";
    EXPECT_TRUE(manager->FindClusterOfAPS(Name(0), cluster));
    EXPECT_TRUE(cluster.isEmpty());
    // Known now: asked again, the CMS alone, without another query.
    const unsigned long before = Queries(0);
    SWCharStringCI again = Name(0);
    ASSERT_TRUE(manager->GetApsNameFromCluster(again, list));
    EXPECT_EQ(1, list.GetSize());
    EXPECT_EQ(before, Queries(0));
}

}  // namespace
