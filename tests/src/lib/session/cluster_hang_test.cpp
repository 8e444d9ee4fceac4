// A member that hangs: the member query ends within the broker's call
// time-out with the failure of a member query, and the member is taken out of
// its cluster.
#include <gtest/gtest.h>

#include <chrono>

#include "broker/broker_record.h"
#include "cluster_test_support.h"
#include "fake_script.h"

namespace {

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;

constexpr unsigned long kCallTimeOutMs = 500;

class ClusterHangTest : public SessionTest::ClusterSuite {
  protected:
    static void SetUpTestSuite() {
        Broker::BrokerSettings settings;
        settings.callTimeOutMs = kCallTimeOutMs;
        CORBA::ORB_var orb = Broker::StartBroker(settings);  // the manager adopts it
        ClusterSuite::SetUpTestSuite();
    }
};

TEST_F(ClusterHangTest, AHungMemberFailsWithinTheCallTimeOutAndLeavesItsCluster) {
    SessionTest::StartedManager manager;
    ASSERT_TRUE(manager.started);
    SWCharStringCI name = Name(1);
    CInfoSessionManager::CMSList list;
    ASSERT_TRUE(manager->GetApsNameFromCluster(name, list));

    const FakeCms::Script hang = FakeCmsTest::MakeScript(FakeCms::act_hang);
    FakeCms::Control_var control = Cluster().Control(0);
    control->setScript("StoreRuduZadarEx4", hang);

    const auto start = std::chrono::steady_clock::now();
    SWCharStringCI clusterName = u"@orchard";
    CInfoSessionManager::ClusterInfoPtr record = manager->FindCluster(u"@orchard");
    SWCharStringCI connected;
    try {
        manager->GetApsListFromNS(Name(0), u"@orchard", clusterName, record, connected, true);
        ADD_FAILURE() << "a hung member answered";
    } catch (const Plxlibhelper400::GenericClientException& e) {
        EXPECT_EQ(static_cast<HRESULT>(0x80042A01), e.get_ErrorCode());
        EXPECT_EQ(48074u, e.get_MessageId());
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));  // bounded by the time-out, not by the server
    control->releaseHung();
    control->clearScript("StoreRuduZadarEx4");

    ASSERT_TRUE(record);
    bool inactive = false;
    for (const SWCharString& m : record->GetInactiveMembers()) inactive = inactive || m == Name(0);
    EXPECT_TRUE(inactive);
}

}  // namespace
