// A cluster record: the round-robin order of its member lists, freshness on
// an injected clock, members taken out of service and the persisted list.
#include <gtest/gtest.h>

#include <atomic>

#include "plxhelper/cluster_cache.h"
#include "session/cluster_info.h"
#include "session/session_registry.h"
#include "test_support/temporary_registry.h"

namespace {

using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using ClusterInfo = CInfoSessionManager::ClusterInfo;

class ClusterInfoTest : public ::testing::Test {
  protected:
    ClusterInfoTest() : m_registry("cluster-info") {}

    // The record keeps a pointer to m_cache and a clock that reads m_now through this fixture, so
    // it must not outlive the test. Setting m_now takes effect at the record's next look at the
    // clock.
    Kestrel400::CSmartRefCountPtr<ClusterInfo> Record(int randomStart) {
        return Kestrel400::CSmartRefCountPtr<ClusterInfo>(
            new ClusterInfo(&m_cache, randomStart, [this] { return m_now.load(); }));
    }

    static CInfoSessionManager::ActiveMembers Active(std::initializer_list<const char16_t*> names) {
        CInfoSessionManager::ActiveMembers set;
        for (const char16_t* n : names) set.Add(n);
        return set;
    }

    // Not a plain read: GetApsList moves the starting member on, so each call changes what the
    // next one returns.
    static std::vector<std::u16string> List(ClusterInfo& record) {
        SIArray<SWCharString> list;
        record.GetApsList(list);
        std::vector<std::u16string> out;
        for (const SWCharString& s : list) out.push_back(s.str());
        return out;
    }

    // The marker tells a cluster without a persisted entry from one whose list is empty.
    SWCharString Persisted(const char16_t* cluster) {
        SWCharString members, name;
        if (!m_cache.GetCachedMembers(cluster, members, name)) return u"<none>";
        return members;
    }

    // Declared before m_cache, so it is constructed first and destroyed last and the cache never
    // exists without it.
    VmTest::TemporaryRegistry m_registry;
    Plxlibhelper400::CAPSClusterCacheManager m_cache;
    std::atomic<uint32_t> m_now{1000};
};

TEST_F(ClusterInfoTest, EachListStartsOneMemberFurtherOnAndDeadMembersComeLast) {
    auto record = Record(1);
    SIArray<SWCharStringCI> inactive;
    inactive.Add(u"d");
    // The active members are ordered without regard to case as A, b, c, whatever order they were
    // added in. Start 1 gives b, c, A; the next lists start at c and at A, and the fourth is back
    // at b. The inactive d does not take part in the rotation.
    record->SetMembers(u"@orchard", Active({u"c", u"A", u"b"}), inactive);
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c", u"A", u"d"}), List(*record));
    EXPECT_EQ((std::vector<std::u16string>{u"c", u"A", u"b", u"d"}), List(*record));
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"b", u"c", u"d"}), List(*record));
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c", u"A", u"d"}), List(*record));

    // A large random start is reduced by the number of members first.
    auto other = Record(7);
    // 7 reduced by 3 members leaves 1, so the list starts at b.
    other->SetMembers(u"@orchard", Active({u"a", u"b", u"c"}), {});
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c", u"a"}), List(*other));
    // No active member: only the inactive ones.
    auto empty = Record(5);
    // With no active member there is no count to reduce the start 5 by, so this case must not
    // divide by zero.
    empty->SetMembers(u"@orchard", Active({}), inactive);
    EXPECT_EQ((std::vector<std::u16string>{u"d"}), List(*empty));
}

TEST_F(ClusterInfoTest, FreshForJustUnder180000MsAndStaleWhenTheClockWraps) {
    auto record = Record(0);
    m_now = 5000;
    record->Touch();
    // The limit is exclusive: an age of 179999 ms is fresh, 180000 ms is not.
    m_now = 5000 + 179999;
    EXPECT_TRUE(record->IsFresh());
    m_now = 5000 + 180000;
    EXPECT_FALSE(record->IsFresh());
    m_now = 4999;  // below the stamp: wrapped
    EXPECT_FALSE(record->IsFresh());
    // SetMembers stamps the record.
    m_now = 0xFFFFFF00u;
    // The stamp lies 255 ms before the last clock value. Age has to be taken as a difference:
    // stamp + 180000 would overflow 32 bits to 179744 and make the record look stale.
    record->SetMembers(u"@orchard", Active({u"a"}), {});
    m_now = 0xFFFFFFFFu;
    EXPECT_TRUE(record->IsFresh());
}

TEST_F(ClusterInfoTest, InvalidatedMembersMoveToTheInactiveListAndThePersistedListFollows) {
    auto record = Record(0);
    record->SetMembers(u"@Orchard", Active({u"Ledger:6401", u"quill:6402"}), {});
    // The persisted text is in lower case with a semicolon after every member, and is found
    // although the cluster was set as "@Orchard".
    EXPECT_EQ(SWCharString(u"ledger:6401;quill:6402;"), Persisted(u"@orchard"));

    // The name matches regardless of case, and the member moves behind the active ones in the
    // persisted text.
    record->InvalidateAPS(u"LEDGER:6401");
    EXPECT_EQ(1, record->GetActiveMembers().GetCount());
    ASSERT_EQ(1, record->GetInactiveMembers().GetSize());
    EXPECT_EQ(SWCharString(u"quill:6402;ledger:6401;"), Persisted(u"@orchard"));

    // Already inactive, or never a member: the lists stay, the text is written again.
    m_cache.RemoveCache(u"@orchard");
    // The entry was removed just before, so the text found below must have been written by these
    // calls. The unknown slate:6403 must not appear in it.
    record->InvalidateAPS(u"ledger:6401");
    record->InvalidateAPS(u"slate:6403");
    EXPECT_EQ(1, record->GetInactiveMembers().GetSize());
    EXPECT_EQ(SWCharString(u"quill:6402;ledger:6401;"), Persisted(u"@orchard"));
}

TEST_F(ClusterInfoTest, TheConnectedCMSIsForgottenWithTheLastSession) {
    auto record = Record(0);
    record->SetConnectedCMS(u"ledger:6401");
    EXPECT_TRUE(record->IsConnectedTo(u"LEDGER:6401"));
    // Being connected does not count as use; only counted sessions do.
    EXPECT_FALSE(record->InUse());
    record->CountSession(true);
    record->CountSession(true);
    EXPECT_TRUE(record->InUse());
    record->CountSession(false);
    EXPECT_TRUE(record->IsConnectedTo(u"ledger:6401"));
    // Two sessions were counted in, so this second withdrawal brings the count to zero, and only
    // then is the connected CMS dropped.
    record->CountSession(false);
    EXPECT_FALSE(record->InUse());
    EXPECT_FALSE(record->IsConnectedTo(u"ledger:6401"));
}

}  // namespace
