// What the session manager's start-up hands on: the proxy factory on its
// broker and adapter, the broker and the SOCKS route to the connection
// objects (which then go through the route), and the refresh thread that its
// end joins.
#include <gtest/gtest.h>

#include "cluster_test_support.h"
#include "fake_cms_process.h"

namespace {

using Kestrel400::SWCharString;

TEST(SessionManagerStartupItems, TheProxyFactoryAndTheSOCKSRouteReachTheirHolders) {
    VmTest::TemporaryRegistry registry("startup-items");
    SessionTest::StartedManager manager;
    ASSERT_TRUE(manager.started);
    IntProxyFactoryPtr proxyFactory = manager->GetProxyFactory();
    ASSERT_TRUE(proxyFactory);
    CORBA::ORB_var orb = manager->GetORB();
    CORBA::BOA_var boa = manager->GetBOA();
    EXPECT_EQ(orb.in(), proxyFactory->GetORB());
    EXPECT_EQ(boa.in(), proxyFactory->GetBOA());
    EXPECT_EQ(manager.get(), proxyFactory->GetSessionManager());

    FakeCmsTest::FakeCmsProcess cms;
    const SWCharString name(cms.Address());
    APSObjectsPtr direct;
    manager->GetAPSObjects(direct, name, true);
    ASSERT_TRUE(direct);  // the connection objects have the manager's broker

    // Through a SOCKS route this broker cannot take, a new CMS cannot be reached.
    ASSERT_TRUE(manager->SetSOCKSURI(u"socks://relay.invalid:1080"));
    EXPECT_EQ(SWCharString(u"socks://relay.invalid:1080"), manager->GetAPSObjectsMap().GetSOCKSURI());
    const SWCharString other(u"localhost:" + SWCharString(std::to_string(cms.Port())));
    APSObjectsPtr routed;
    try {
        manager->GetAPSObjects(routed, other, true);
        FAIL() << "the route was not used";
    } catch (const Plxlibhelper400::GenericClientException& e) {
        EXPECT_EQ(42168u, e.get_MessageId());
        ASSERT_EQ(1, e.get_MessageParams().GetSize());
        EXPECT_EQ(other, e.get_MessageParams()[0]);
    }
    // A cleared route is cleared for the connection objects too.
    ASSERT_TRUE(manager->SetSOCKSURI(nullptr));
    EXPECT_TRUE(manager->GetAPSObjectsMap().GetSOCKSURI().isEmpty());
    manager->GetAPSObjects(routed, other, true);
    EXPECT_TRUE(routed);
}

}  // namespace
