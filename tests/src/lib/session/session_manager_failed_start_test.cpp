// A broker start that fails leaves the process without a broker and the
// manager unstarted, so that a later start can succeed.
#include <gtest/gtest.h>

#include "broker/broker_record.h"
#include "plxhelper/broker_setup.h"
#include "session/session_manager.h"
#include "session_test_support.h"

namespace {

TEST(SessionManagerFailedStart, AFailedStartReturnsFalseAndALaterOneWorks) {
    VmTest::TemporaryRegistry registry("session-registry");
    SessionTest::LogCapture log;
    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager);
    char program[] = "client";
    char option[] = "-ORBnoSuchOmniOrbOption";
    char value[] = "1";
    char* argv[] = {program, option, value, nullptr};
    EXPECT_FALSE(manager->InitializeWithServiceFactory(3, argv));
    EXPECT_TRUE(log.Has("CInfoSessionManager::Initialize: broker failure INITIALIZE"));
    EXPECT_FALSE(Broker::HasBroker());
    EXPECT_FALSE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
    CORBA::ORB_var none = manager->GetORB();
    EXPECT_TRUE(CORBA::is_nil(none));

    EXPECT_TRUE(manager->InitializeDefault());
    EXPECT_TRUE(Broker::HasBroker());
    EXPECT_TRUE(Plxlibhelper400::ServiceMgrFactory::IsInitialized());
}

}  // namespace
