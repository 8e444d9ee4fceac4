// Reaching the server factory of a CMS by host and port, against the fake CMS.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/IIOP.h>
#include <omniORB4/omniIOR.h>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "plxhelper/service_names.h"
#include "plxhelper/simple_factory.h"
#include "test_support/loopback_listener.h"

namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::NativeChar_Services;
using Plxlibhelper400::TRVNSimpleFactoryMgr;

// The process's broker, listening on loopback so that its own port answers.
class ResolveSocketTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Broker::BrokerSettings settings;
        settings.options = {{"endPoint", "giop:tcp:127.0.0.1:0"}};
        s_orb = Broker::StartBroker(settings);
        CORBA::Object_var rootObj = s_orb->resolve_initial_references("RootPOA");
        PortableServer::POA_var root = PortableServer::POA::_narrow(rootObj.in());
        PortableServer::POAManager_var manager = root->the_POAManager();
        manager->activate();
    }
    static void TearDownTestSuite() { CORBA::release(s_orb); }

    bool Resolve(const std::string& host, int port) {
        return TRVNSimpleFactoryMgr::ResolveSocket(
            SWCharString(host), port, NativeChar_Services::PLX_APSServer, s_orb, m_factory, m_error, m_code);
    }

    static CORBA::ORB_ptr s_orb;
    ImplServ_TRVNFactory_var m_factory;
    SWCharString m_error;
    int m_code = -1;
};
CORBA::ORB_ptr ResolveSocketTest::s_orb = CORBA::ORB::_nil();

// A loopback port that nothing listens on (taken, then let go).
int UnusedPort() { return VmTest::LoopbackListener().Port(); }

TEST_F(ResolveSocketTest, ReachesTheFactoryOfTheFakeCms) {
    FakeCmsTest::FakeCmsProcess cms;
    ASSERT_TRUE(Resolve("127.0.0.1", cms.Port())) << m_error.toUTF8();
    EXPECT_EQ(0, m_code);
    ASSERT_FALSE(CORBA::is_nil(m_factory));
    CORBA::WString_var version = m_factory->versionInfo();
    EXPECT_EQ(u"12.0.0.1200", Broker::FromCorbaWString(version.in()));
    EXPECT_TRUE(Resolve("localhost", cms.Port())) << m_error.toUTF8();
}

TEST_F(ResolveSocketTest, FailuresAreToldApartByTheirCodes) {
    EXPECT_FALSE(Resolve("127.0.0.1", UnusedPort()));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_NO_SERVER, m_code);
    EXPECT_TRUE(CORBA::is_nil(m_factory));
    EXPECT_FALSE(m_error.isEmpty());

    // This process's own broker answers, but holds no server factory.
    CORBA::Object_var rootObj = s_orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var root = PortableServer::POA::_narrow(rootObj.in());
    CORBA::Object_var local = root->create_reference("IDL:Nothing:1.0");
    // Its listening port, read from a reference it made.
    int ownPort = 0;
    omniIOR* parsed = local->_PR_getobj()->_getIOR();
    for (CORBA::ULong i = 0; i < parsed->iopProfiles().length(); ++i) {
        if (parsed->iopProfiles()[i].tag != IOP::TAG_INTERNET_IOP) continue;
        IIOP::ProfileBody body;
        IIOP::unmarshalProfile(parsed->iopProfiles()[i], body);
        ownPort = body.address.port;
    }
    parsed->release();
    ASSERT_GT(ownPort, 0);
    EXPECT_FALSE(Resolve("127.0.0.1", ownPort));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_NOT_A_FACTORY, m_code);

    EXPECT_FALSE(Resolve("no-such-host.invalid", 6400));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_UNKNOWN_HOST, m_code);
    EXPECT_FALSE(Resolve("socks://proxy:1080/cms", 6400));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_SOCKS_ROUTE, m_code);
    EXPECT_FALSE(Resolve("127.0.0.1", 0));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_BAD_ARGUMENT, m_code);
    EXPECT_FALSE(TRVNSimpleFactoryMgr::ResolveSocket(u"127.0.0.1", 6400, nullptr, CORBA::ORB::_nil(),
                                                     m_factory, m_error, m_code));
    EXPECT_EQ(TRVNSimpleFactoryMgr::RS_BAD_ARGUMENT, m_code);
}

TEST(FactoryCorbaloc, NamesTheFactoryKeyAtHostAndPort) {
    EXPECT_EQ("corbaloc::1.2@cms1:6400/Factory", TRVNSimpleFactoryMgr::FactoryCorbaloc("cms1", 6400));
    EXPECT_EQ("corbaloc::1.2@[::1]:6400/Factory", TRVNSimpleFactoryMgr::FactoryCorbaloc("::1", 6400));
}

}  // namespace
