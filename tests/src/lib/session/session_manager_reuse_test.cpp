// The session manager reuses a broker that another component of the process
// started, and shuts down in order.
#include <gtest/gtest.h>

#include <atomic>

#include "broker/broker_record.h"
#include "plxhelper/broker_setup.h"
#include "session/session_manager.h"
#include "session/session_registry.h"
#include "session_test_support.h"

namespace {

class SessionManagerReuse : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CORBA::ORB_var orb = Broker::StartBroker(); }
    VmTest::TemporaryRegistry m_registry{"session-registry"};
};

TEST_F(SessionManagerReuse, AnExistingBrokerIsUsedWithoutItsSettings) {
    ASSERT_TRUE(QXRRegistry().WriteValue(u"ConnectionTimeout", u"30000"));
    ASSERT_TRUE(QXRRegistry().WriteValue(u"RequestPortLower", u"not a port"));
    SessionTest::LogCapture log;
    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager);
    ASSERT_TRUE(manager->InitializeDefault());
    CORBA::ORB_var existing = Broker::CurrentBroker();
    CORBA::ORB_var used = manager->GetORB();
    EXPECT_EQ(existing.in(), used.in());
    CORBA::BOA_var boa = manager->GetBOA();
    EXPECT_FALSE(CORBA::is_nil(boa));
    EXPECT_EQ(Broker::kDefaultCallTimeOutMs, Broker::BrokerCallTimeOutMs());
    EXPECT_TRUE(manager->GetBrokerStartup().properties.getProperties().empty());
    EXPECT_FALSE(log.Has("log 28/49601"));  // no broker setting was read
    EXPECT_FALSE(manager->Initialize(0, nullptr));
}

// The refresh thread of a manager; notes what it saw when it was stopped.
class RecordingThread : public Kestrel400::TerminatingThread {
  public:
    void run() override {
        while (!sleep_with_stop_alarm(60000)) {
        }
        m_serviceFactoryAtStop = Plxlibhelper400::ServiceMgrFactory::IsInitialized();
        m_stopped = true;
    }
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_serviceFactoryAtStop{false};
};

class ManagerWithThread : public CInfoSessionManager {
  public:
    void Start(RecordingThread* thread) {
        Kestrel400::TerminatingThreadHandle handle(thread);
        handle->start();
        SetRefreshThread(handle);
    }
};

TEST_F(SessionManagerReuse, ShutDownStopsTheRefreshThreadBeforeReleasingTheServices) {
    ManagerWithThread* manager = new ManagerWithThread;
    ASSERT_TRUE(manager->InitializeDefault());
    RecordingThread* thread = new RecordingThread;
    Kestrel400::TerminatingThreadHandle keep(thread);
    manager->Start(thread);
    EXPECT_TRUE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    SessionTest::LogCapture log;
    manager->release();
    EXPECT_TRUE(thread->m_stopped);
    EXPECT_FALSE(thread->isAlive());
    EXPECT_TRUE(thread->m_serviceFactoryAtStop);  // the thread ended before the factory was released
    EXPECT_FALSE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    EXPECT_TRUE(log.Has("CInfoSessionManager::~CInfoSessionManager ends."));
    EXPECT_TRUE(Broker::HasBroker());
}

TEST_F(SessionManagerReuse, TheSOCKSRouteIsKeptAndNeverTraced) {
    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager);
    SessionTest::LogCapture log;
    EXPECT_TRUE(manager->SetSOCKSURI(u"socks://user:secret@proxy:1080"));
    EXPECT_EQ(manager->GetSOCKSURI(), u"socks://user:secret@proxy:1080");
    EXPECT_TRUE(manager->SetSOCKSURI(u""));
    EXPECT_TRUE(manager->GetSOCKSURI().isEmpty());
    EXPECT_TRUE(manager->SetSOCKSURI(u"socks://proxy:1080"));
    EXPECT_TRUE(manager->SetSOCKSURI(nullptr));
    EXPECT_TRUE(manager->GetSOCKSURI().isEmpty());
    EXPECT_FALSE(log.Has("secret"));
    EXPECT_FALSE(log.Has("proxy"));
}

TEST_F(SessionManagerReuse, AManagerThatNeverStartedReleasesNothing) {
    Plxlibhelper400::ServiceMgrFactory::init();  // held by someone else
    { Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager); }
    EXPECT_TRUE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    Plxlibhelper400::ServiceMgrFactory::release();
}

}  // namespace
