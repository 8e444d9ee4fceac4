// The harness itself: the program starts on an ephemeral loopback port,
// prints its address, answers on its fixed keys, and is gone once killed.
#include "fake_cms_process.h"

#include <gtest/gtest.h>

#include "broker/broker_record.h"
#include "names.h"

namespace {

TEST(FakeCmsProcess, StartsOnLoopbackAndAnswersOnFixedKeys) {
  FakeCmsTest::FakeCmsProcess cms;
  EXPECT_EQ(0u, cms.Address().rfind("127.0.0.1:", 0));
  EXPECT_GT(cms.Port(), 0);
  FakeCms::Control_var control = cms.Control();
  ASSERT_FALSE(CORBA::is_nil(control));
  CORBA::Object_var factory = control->lookup("Factory");
  EXPECT_FALSE(CORBA::is_nil(factory));
  CORBA::Object_var none = control->lookup("NoSuchKey");
  EXPECT_TRUE(CORBA::is_nil(none));
}

TEST(FakeCmsProcess, KilledServerIsUnreachable) {
  CORBA::Object_var obj;
  {
    FakeCmsTest::FakeCmsProcess cms;
    obj = cms.Object("Factory");
    ImplServ::TRVNFactory_var factory = ImplServ::TRVNFactory::_narrow(obj.in());
    ASSERT_FALSE(CORBA::is_nil(factory));
    cms.Kill();
    EXPECT_FALSE(cms.Running());
    EXPECT_THROW(factory->isServerReady(), CORBA::SystemException);
  }
}

TEST(FakeCmsProcess, RestartsOnTheSamePort) {
  FakeCmsTest::FakeCmsProcess first;
  const std::string endpoint = "giop:tcp:" + first.Address();
  first.Kill();
  FakeCmsTest::FakeCmsProcess second(endpoint);
  EXPECT_EQ(first.Address(), second.Address());
  FakeCms::Control_var control = second.Control();
  EXPECT_FALSE(CORBA::is_nil(control));
}

TEST(FakeCmsProcess, ControlShutDownEndsTheProgram) {
  FakeCmsTest::FakeCmsProcess cms;
  FakeCms::Control_var control = cms.Control();
  control->shutdown();
  EXPECT_EQ(0, cms.WaitForExit());
}

}  // namespace
