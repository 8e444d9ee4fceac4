// Location forwards are followed without the caller seeing them; every
// reference has a call time-out, so a forward loop or a silent server ends in
// TIMEOUT instead of waiting for ever.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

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
    logon->GetParams(L"secMeridor", params.out());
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

// A loopback port on which nothing listens: bound, never listening, so a
// connection is refused at once and nobody else can take the port.
class ClosedPort {
 public:
  ClosedPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no closed port");
    m_port = ntohs(address.sin_port);
  }
  ~ClosedPort() { ::close(m_fd); }
  int Port() const { return m_port; }

 private:
  int m_fd;
  int m_port = 0;
};

// A forward to a server that is gone fails about as fast as a direct call to
// it, with the broker's TRANSIENT, long before the call's time is up; the
// reference, back on its original profile, serves the next call.
TEST_F(ForwardTimeout, ForwardToAServerThatIsGoneEndsInTransient) {
  constexpr unsigned long kLongMs = 60000;
  ClosedPort closed;
  CORBA::ORB_var orb = Broker::CurrentBroker();
  const std::string dead = "corbaloc::1.2@127.0.0.1:" + std::to_string(closed.Port()) + "/Logon";
  CORBA::Object_var target = orb->string_to_object(dead.c_str());
  PLX::PLXs::Logon_var direct = PLX::PLXs::Logon::_unchecked_narrow(target.in());
  PLX::SeqProperty_var params;
  EXPECT_THROW(direct->GetParams(L"m", params.out()), CORBA::TRANSIENT);

  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  Broker::SetReferenceCallTimeOut(logon.in(), kLongMs);
  SetScript("Logon", WireTest::Forward(target.in()));
  EXPECT_THROW(logon->GetParams(L"m", params.out()), CORBA::TRANSIENT);

  FakeCms::Control_var control = Control();
  control->clearScript("Logon");
  logon->GetParams(L"m", params.out());
  ASSERT_EQ(1u, params->length());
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
