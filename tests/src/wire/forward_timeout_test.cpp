// Location forwards are followed without the caller seeing them; every
// reference has a call time-out, so a forward loop or a silent server ends in
// TIMEOUT instead of waiting for ever.
#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;

constexpr unsigned long kShortMs = 400;
constexpr unsigned long kProcessCallTimeOutMs = 1500;

// This program's broker bounds every call by a short time-out.
class ForwardTimeout : public FakeCmsSuite {
 protected:
  static void SetUpTestSuite() {
    Broker::BrokerSettings settings;
    settings.callTimeOutMs = kProcessCallTimeOutMs;
    CORBA::ORB_var orb = Broker::StartBroker(settings);
    FakeCmsSuite::SetUpTestSuite();
  }
};

TEST_F(ForwardTimeout, ForwardIsFollowedAndOnlyTheFinalOutcomeIsSeen) {
  CORBA::Object_var target = Cms().Object("LogonB");
  SetScript("Logon", WireTest::Forward(target.in()));
  PLX::MessageSeq none;
  SetScript("LogonB", WireTest::Abuse(0x2903, none, u"from the forward target"));

  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  PLX::SeqProperty_var params;
  try {
    logon->GetParams(L"secEnterprise", params.out());
    FAIL() << "the target's exception did not arrive";
  } catch (const PLX::plx_abuse& ex) {
    EXPECT_EQ(0x2903, ex.errCode);
    EXPECT_EQ(u"from the forward target", WireTest::U(ex.details.in()));
  }

  // the target answers normally: so does the call
  FakeCms::Control_var control = Control();
  control->clearScript("LogonB");
  PLX::PLXs::Logon_var again = Ref<PLX::PLXs::Logon>("Logon");
  again->GetParams(L"m", params.out());
  ASSERT_EQ(1u, params->length());
  EXPECT_EQ(u"m", WireTest::U(params[0].name.in()));
}

TEST_F(ForwardTimeout, ForwardLoopEndsInTimeout) {
  CORBA::Object_var self = Cms().Object("Logon");
  SetScript("Logon", WireTest::Forward(self.in()));
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  PLX::SeqProperty_var params;
  EXPECT_THROW(logon->GetParams(L"m", params.out()), CORBA::TIMEOUT);

  // the next call on the same thread starts its own time
  FakeCms::Control_var control = Control();
  control->clearScript("Logon");
  PLX::PLXs::Logon_var fresh = Ref<PLX::PLXs::Logon>("Logon");
  fresh->GetParams(L"m", params.out());
  EXPECT_EQ(1u, params->length());
}

// The call's time runs out while the forward target keeps silent: the failed
// forwarded call is not retried past its deadline, and the reference, back on
// its original profile, serves the next call.
TEST_F(ForwardTimeout, SilentForwardTargetEndsInTimeoutAndLaterCallsWork) {
  CORBA::Object_var target = Cms().Object("LogonB");
  SetScript("Logon", WireTest::Forward(target.in()));
  SetScript("LogonB", WireTest::Script(FakeCms::act_hang));
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  Broker::SetReferenceCallTimeOut(logon.in(), kShortMs);
  PLX::SeqProperty_var params;
  EXPECT_THROW(logon->GetParams(L"m", params.out()), CORBA::TIMEOUT);

  FakeCms::Control_var control = Control();
  control->clearScript("Logon");
  control->clearScript("LogonB");
  control->releaseHung();
  logon->GetParams(L"m", params.out());
  ASSERT_EQ(1u, params->length());
  EXPECT_EQ(u"m", WireTest::U(params[0].name.in()));
}

TEST_F(ForwardTimeout, SilentServerEndsInTimeoutAndLaterCallsWork) {
  SetScript("Session", WireTest::Script(FakeCms::act_hang));
  PLX::PLXs::Session_var session = Ref<PLX::PLXs::Session>("Session");
  Broker::SetReferenceCallTimeOut(session.in(), kShortMs);
  EXPECT_THROW(session->UserLogoff(), CORBA::TIMEOUT);

  FakeCms::Control_var control = Control();
  control->clearScript("Session");
  control->releaseHung();
  EXPECT_EQ(PLX_PLXs_S_OK, session->UserLogoff());
}

TEST_F(ForwardTimeout, OnewayReturnsWhileTheServerHangs) {
  SetScript("Pinger", WireTest::Script(FakeCms::act_hang));
  PingerEx_var pinger = Ref<PingerEx>("Pinger");
  Broker::SetReferenceCallTimeOut(pinger.in(), kShortMs);
  SeqSessionIds ids;
  ids.length(1);
  ids[0] = WireTest::W(u"S1");
  pinger->PingEx(ids);  // no reply is awaited
  FakeCms::Control_var control = Control();
  EXPECT_EQ(1u, control->awaitHung(1));
  control->clearScript("Pinger");
  control->releaseHung();
  SeqSessionIds_var seen = control->awaitPings(1);
  ASSERT_EQ(1u, seen->length());
  EXPECT_EQ(u"S1", WireTest::U(seen[0].in()));
}

}  // namespace
