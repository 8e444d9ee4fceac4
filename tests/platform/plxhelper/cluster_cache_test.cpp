/*
 * Checks a cache that maps cluster names to member lists and keeps them as registry values, so
 * that what one cache object writes another can read. The tests store lists through UpdateCache
 * and look them up either by a cluster name, which begins with "@", or by the name of one CMS
 * inside a list. A lookup fills two strings, the member list and the cluster name. A cluster name
 * given without its "@" gets one on update and removal, and a CMS that stands in two lists raises
 * an exception instead of yielding either.
 */
#include "plxhelper/cluster_cache.h"

#include <gtest/gtest.h>

#include "comrt/registry.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::CAPSClusterCacheManager;

class ClusterCacheTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so every test body starts with a registry
    // object of its own.
    VmTest::TemporaryRegistry m_registry{"cluster-cache"};
};

TEST_F(ClusterCacheTest, MemberListsPersistUnderTheUsersClusterMemberKey) {
    {
        // The inner scope destroys this cache before the reload, so the reads below cannot be
        // answered from its memory.
        CAPSClusterCacheManager cache;
        EXPECT_TRUE(cache.UpdateCache(u"@Sales", u"cms1:6400;cms2:6401;", false));
        EXPECT_TRUE(cache.UpdateCache(u"Finance", u"cms3:6400;", false));  // "@" added
    }
    ComRtRegReload();  // as a later process finds it
    Kestrel400::UserCompanyRegistry key(u"Meridor");
    key.appendKey(u"CMSClusterMembers");
    SWCharString stored;
    ASSERT_TRUE(key.ReadValue(u"@Sales", stored));
    EXPECT_EQ(stored, u"cms1:6400;cms2:6401;");

    const CAPSClusterCacheManager later;
    SWCharString members, cluster;
    ASSERT_TRUE(later.GetCachedMembers(u"@sales", members, cluster));
    EXPECT_EQ(members, u"cms1:6400;cms2:6401;");
    // A lookup by cluster name gives the name back as the caller spelled it, not as it is stored
    // (@Sales).
    EXPECT_EQ(cluster, u"@sales");
    ASSERT_TRUE(later.GetCachedMembers(u"@Finance", members, cluster));
    EXPECT_EQ(members, u"cms3:6400;");
}

TEST_F(ClusterCacheTest, ACmsNameFindsTheClusterThatHoldsIt) {
    CAPSClusterCacheManager cache;
    ASSERT_TRUE(cache.UpdateCache(u"@Sales", u"cms1:6400;cms2:6401;", false));
    ASSERT_TRUE(cache.UpdateCache(u"@Finance", u"cms3;", false));
    // This value lies in the same key as the lists and also holds cms1:6400. Counted as a cluster,
    // it would put cms1 in two clusters and the lookups below would raise.
    Kestrel400::UserCompanyRegistry(u"Meridor\\CMSClusterMembers")
        .WriteValue(u"UseSpecifiedCMS", u"cms1:6400");
    struct Case {
        const char16_t* name;
        const char16_t* cluster;  // null: not found
    };
    // A missing port counts as 6400 on either side: cms3 is stored bare and found as cms3:6400,
    // while cms2 does not match the stored cms2:6401.
    const Case cases[] = {
        {u"CMS1", u"@Sales"},        {u"cms1:6400", u"@Sales"}, {u"cms2:6401", u"@Sales"}, {u"cms2", nullptr},
        {u"cms3:6400", u"@Finance"}, {u"cms4", nullptr},        {u"@Unknown", nullptr},    {u"", nullptr}};
    for (const Case& c : cases) {
        SWCharString members(u"untouched"), cluster(u"untouched");
        const bool found = cache.GetCachedMembers(c.name, members, cluster);
        EXPECT_EQ(c.cluster != nullptr, found) << SWCharString(c.name).toUTF8();
        if (c.cluster) {
            EXPECT_EQ(cluster, c.cluster);
        } else {
            // A lookup that finds nothing must leave the caller's strings as they were.
            EXPECT_EQ(members, u"untouched");
        }
    }
}

TEST_F(ClusterCacheTest, ACmsInTwoClustersIsAnError) {
    CAPSClusterCacheManager cache;
    ASSERT_TRUE(cache.UpdateCache(u"@A", u"shared:6400;a:6400;", false));
    ASSERT_TRUE(cache.UpdateCache(u"@B", u"b:6400;SHARED:6400;", false));
    SWCharString members, cluster;
    try {
        cache.GetCachedMembers(u"shared", members, cluster);
        FAIL() << "no exception";
    } catch (const Plxlibhelper400::MultiClusterException& e) {
        // SHARED:6400 and shared are the same CMS, so both @A and @B are reported.
        EXPECT_EQ(2, e.GetClusters().GetSize());
    }
    // The clash concerns only the shared name; a stands in one list and is still found.
    EXPECT_TRUE(cache.GetCachedMembers(u"a", members, cluster));
}

TEST_F(ClusterCacheTest, UpdatesReplaceUnlessAskedToKeep) {
    CAPSClusterCacheManager cache;
    ASSERT_TRUE(cache.UpdateCache(u"@A", u"one;", false));
    // With true as the last argument an existing list stays, and the call still reports success.
    ASSERT_TRUE(cache.UpdateCache(u"@A", u"two;", true));
    SWCharString members, cluster;
    ASSERT_TRUE(cache.GetCachedMembers(u"@A", members, cluster));
    EXPECT_EQ(members, u"one;");
    ASSERT_TRUE(cache.UpdateCache(u"@A", u"two;", false));
    ASSERT_TRUE(cache.GetCachedMembers(u"@A", members, cluster));
    EXPECT_EQ(members, u"two;");
    EXPECT_FALSE(cache.UpdateCache(u"", u"x;", false));
    // A lone "@" is as empty a cluster name as no text at all.
    EXPECT_FALSE(cache.UpdateCache(u"@", u"x;", false));
    EXPECT_TRUE(cache.RemoveCache(u"A"));
    EXPECT_FALSE(cache.GetCachedMembers(u"@A", members, cluster));
    EXPECT_FALSE(cache.RemoveCache(u"@A"));
}

TEST_F(ClusterCacheTest, AnotherKeyCanBeGiven) {
    const Kestrel400::MeridorRegistry machine(1, u"CMSClusterMembers");
    CAPSClusterCacheManager cache(machine);
    ASSERT_TRUE(cache.UpdateCache(u"@M", u"m1;", false));
    SWCharString stored;
    EXPECT_TRUE(machine.ReadValue(u"@M", stored));
    SWCharString members, cluster;
    // A cache built without a key reads another place, so @M is unknown there.
    EXPECT_FALSE(CAPSClusterCacheManager().GetCachedMembers(u"@M", members, cluster));
    CAPSClusterCacheManager copy(cache);
    // The copy goes on using the key that was given to the original.
    EXPECT_TRUE(copy.GetCachedMembers(u"m1", members, cluster));
}

}  // namespace
