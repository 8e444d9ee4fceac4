// The session manager keeps one file repository manager per CMS, made with
// the client time-out of the registry, and releases them when it ends.
#include <gtest/gtest.h>

#include "filerepo_test_support.h"
#include "session/session_manager.h"
#include "session/session_registry.h"
#include "test_support/temporary_registry.h"

using FileRepoTest::FrsFarm;

namespace {

TEST(SessionManagerFileRepository, OneManagerPerCmsUntilShutDown) {
    CORBA::ORB_var orb = Broker::StartBroker();
    VmTest::TemporaryRegistry registry{"filerepo-session"};
    ASSERT_TRUE(UserSDKRegistry(u"FRS").WriteValue(u"ClientTimeoutInMilliSeconds", u"1234"));
    FrsFarm farm(1);
    const Kestrel400::SWCharString name = farm.CmsName();
    {
        Kestrel400::CSmartRefCountPtr<CInfoSessionManager> manager(new CInfoSessionManager);
        FileRepositoryMgr::Ptr first = manager->GetFileRepositoryMgr(name);
        ASSERT_TRUE(first.get());
        EXPECT_EQ(1234u, first->GetTracker()->GetClientTimeOut());
        EXPECT_EQ(first.get(), manager->GetFileRepositoryMgr(name.toLower()).get());
        EXPECT_EQ(1u, FileRepositoryMgr::InstanceUsers(name));
        EXPECT_FALSE(manager->GetFileRepositoryMgr(u"").get()) << "nothing to watch: none, and none kept";
        EXPECT_TRUE(first->IsServerUp(u"Input"));
    }
    EXPECT_EQ(0u, FileRepositoryMgr::InstanceUsers(name));
}

}  // namespace
