// The harness itself: the program starts on an ephemeral loopback port,
// prints its address, answers on its fixed keys, and is gone once killed.
#include "fake_cms_process.h"

#include <gtest/gtest.h>

#include <future>

#include "broker/broker_record.h"
#include "fake_script.h"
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

// A program that does not end by itself is killed and reaped, not waited for
// without end.
TEST(FakeCmsProcess, WaitForAProgramThatDoesNotEndIsBounded) {
  FakeCmsTest::FakeCmsProcess cms;
  EXPECT_EQ(-1, cms.WaitForExit(50));
  EXPECT_FALSE(cms.Running());
  EXPECT_EQ(-1, cms.WaitForExit());
}

FakeCms::Script Hang() { return FakeCmsTest::MakeScript(FakeCms::act_hang); }

// A hung call goes on when the control releases it, and a shut-down releases
// every hung call before the program ends.
TEST(FakeCmsProcess, HungCallsEndOnReleaseAndOnShutDown) {
  FakeCmsTest::FakeCmsProcess cms;
  FakeCms::Control_var control = cms.Control();
  control->setScript("Session", Hang());
  CORBA::Object_var obj = cms.Object("Session");
  PLX::PLXs::Session_var session = PLX::PLXs::Session::_narrow(obj.in());

  auto released = std::async(std::launch::async, [&] { return session->UserLogoff(); });
  EXPECT_EQ(1u, control->awaitHung(1));
  control->releaseHung();
  EXPECT_EQ(PLX_PLXs_S_OK, released.get());

  auto atShutDown = std::async(std::launch::async, [&] {
    try {
      return session->UserLogoff() == PLX_PLXs_S_OK;
    } catch (const CORBA::SystemException&) {
      return true;  // the connection closed under the call
    }
  });
  EXPECT_EQ(1u, control->awaitHung(1));
  control->shutdown();
  EXPECT_TRUE(atShutDown.get());
  EXPECT_EQ(0, cms.WaitForExit());
}

// A server killed in the middle of a call: the caller gets a system exception.
TEST(FakeCmsProcess, KilledMidCallRaisesCommFailure) {
  FakeCmsTest::FakeCmsProcess cms;
  FakeCms::Control_var control = cms.Control();
  control->setScript("Session", Hang());
  CORBA::Object_var obj = cms.Object("Session");
  PLX::PLXs::Session_var session = PLX::PLXs::Session::_narrow(obj.in());
  auto call = std::async(std::launch::async, [&] { session->UserLogoff(); });
  EXPECT_EQ(1u, control->awaitHung(1));
  cms.Kill();
  EXPECT_THROW(call.get(), CORBA::COMM_FAILURE);
}

}  // namespace
