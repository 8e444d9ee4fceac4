// The session manager starts the process's broker from the registry. One
// broker per process: this program holds the one case where no broker runs
// before the manager starts.
#include <gtest/gtest.h>

#include "broker/broker_record.h"
#include "kestrel/sassert.h"
#include "plxhelper/broker_setup.h"
#include "session/session_manager.h"
#include "session/session_registry.h"
#include "session_test_support.h"

namespace {

TEST(SessionManagerStart, StartsTheBrokerFromTheRegistryOnce) {
    VmTest::TemporaryRegistry registry("session-registry");
    SessionTest::LogCapture log;
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ConnectionTimeout", u"30000"));
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ConnectionPool", u"7"));
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ThreadPoolSize", u"20"));
    ASSERT_TRUE(QXRRegistry().WriteValue(u"BindToIP", u"127.0.0.1"));
    ASSERT_TRUE(UserAPSClusterMembersRegistry().WriteValue(u"UseSpecifiedCMS", u"Yes"));
    ASSERT_FALSE(Broker::HasBroker());

    CInfoSessionManager* manager = new CInfoSessionManager;
    int asserts = 0;
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport&) { ++asserts; });
    EXPECT_TRUE(manager->ObjectToString(CORBA::Object::_nil()).isEmpty());  // no broker yet
    EXPECT_EQ(1, asserts);
    Kestrel400::SetAssertObserver(previous);

    char program[] = "client";
    char option[] = "-ORBgiopMaxMsgSize";
    char size[] = "4194304";
    char* argv[] = {program, option, size, nullptr};
    ASSERT_TRUE(manager->InitializeWithServiceFactory(3, argv));
    EXPECT_TRUE(Broker::HasBroker());
    EXPECT_TRUE(Broker::BrokerStartedHere());
    EXPECT_EQ(30000u, Broker::BrokerCallTimeOutMs());
    EXPECT_EQ(4194304u, omniORB::giopMaxMsgSize());  // the argument's option reached omniORB
    EXPECT_TRUE(manager->UseSpecifiedCMS());
    EXPECT_TRUE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    EXPECT_TRUE(Plxlibhelper400::CORBA_Init::WasInitialized());
    EXPECT_EQ(2, Plxlibhelper400::OCI_Config::GetServerType());
    std::string pool;
    EXPECT_TRUE(manager->GetBrokerStartup().properties.getProperty("ooc.orb.connectionPool", pool));
    EXPECT_EQ("7", pool);
    EXPECT_TRUE(log.Has("OB_RECONNECT_POLICY: not applicable"));

    CORBA::BOA_var boa = manager->GetBOA();
    EXPECT_FALSE(CORBA::is_nil(boa));
    CORBA::ORB_var orb = manager->GetORB();
    CORBA::Object_var object = orb->string_to_object("corbaloc::1.2@127.0.0.1:1/Factory");
    EXPECT_TRUE(manager->ObjectToString(object.in()).startsWith(u"IOR:"));

    // A second start is refused and changes nothing.
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ConnectionTimeout", u"40000"));
    EXPECT_FALSE(manager->Initialize(0, nullptr));
    EXPECT_EQ(30000u, Broker::BrokerCallTimeOutMs());
    CORBA::ORB_var same = manager->GetORB();
    EXPECT_EQ(orb.in(), same.in());

    manager->release();
    EXPECT_FALSE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    EXPECT_TRUE(Broker::HasBroker());  // the process's broker outlives the manager
    const int start = log.IndexOf("CInfoSessionManager::~CInfoSessionManager");
    const int end = log.IndexOf("CInfoSessionManager::~CInfoSessionManager ends.");
    EXPECT_GE(start, 0);
    EXPECT_GT(end, start);
}

}  // namespace
