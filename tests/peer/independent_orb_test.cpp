// The client's wire against an ORB that is not omniORB (combat_peer.tcl, on
// tcl-combat): 8-bit text with non-ASCII characters and wide text with
// surrogate pairs both ways, anys holding property sequences both ways, and
// exception ids that differ from the declared one only in version or prefix.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/minorCode.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "child_process.h"
#include "names.h"

namespace {

// A bound for the peer's start (loading Tcl and the ORB), so a broken setup
// cannot hang the test.
constexpr int kStartTimeoutMs = 20000;

CORBA::WChar* W(const std::u16string& text) { return Broker::NewCorbaWString(text); }
std::u16string U(const CORBA::WChar* text) { return Broker::FromCorbaWString(text); }

class IndependentOrb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CORBA::ORB_var orb = Broker::StartBroker();
    s_peer = std::make_unique<FakeCmsTest::ChildProcess>(
        std::vector<std::string>{TCLSH_PROGRAM, PEER_SCRIPT, PEER_TYPES});
    std::string logonIor, adminIor;
    if (!s_peer->ReadLine(logonIor, kStartTimeoutMs) || !s_peer->ReadLine(adminIor, kStartTimeoutMs)) return;
    CORBA::Object_var logon = orb->string_to_object(logonIor.c_str());
    s_logon = PLX::PLXs::LogonEx4::_narrow(logon.in());
    CORBA::Object_var admin = orb->string_to_object(adminIor.c_str());
    s_admin = PLX::PLXa::PLXServiceAdmin::_narrow(admin.in());
  }
  static void TearDownTestSuite() {
    CORBA::release(s_logon);
    CORBA::release(s_admin);
    s_logon = PLX::PLXs::LogonEx4::_nil();
    s_admin = PLX::PLXa::PLXServiceAdmin::_nil();
    s_peer.reset();  // kills and reaps the peer
  }
  void SetUp() override {
    ASSERT_FALSE(CORBA::is_nil(s_logon)) << "the peer gave no logon service";
    ASSERT_FALSE(CORBA::is_nil(s_admin)) << "the peer gave no service administration";
  }

  static inline std::unique_ptr<FakeCmsTest::ChildProcess> s_peer;
  static inline PLX::PLXs::LogonEx4_ptr s_logon = PLX::PLXs::LogonEx4::_nil();
  static inline PLX::PLXa::PLXServiceAdmin_ptr s_admin = PLX::PLXa::PLXServiceAdmin::_nil();
};

// The peer answers the client information it decoded, with its length in
// characters: UTF-8 in memory here, the peer's own code set on the wire.
TEST_F(IndependentOrb, EightBitTextTravelsBothWays) {
  PLX::PLXs::Buffer data;
  data.length(3);
  data[0] = 1;
  data[1] = 2;
  data[2] = 250;
  CORBA::String_var result;
  PLX::PLXs::Buffer_var challenge;
  const PLX::PLXs::STATUS status =
      s_logon->UserLogonEx4(1200, "caf\u00e9 Zo\u00eb", data, L"secMeridor", result.out(), challenge.out());
  EXPECT_EQ(PLX::PLXs::S_CONTINUE_NEEDED, status);
  EXPECT_STREQ("caf\u00e9 Zo\u00eb|8|Zo\u00eb \u00e0 la caf\u00e9", result.in());
  ASSERT_EQ(3u, challenge->length());
  EXPECT_EQ(250, challenge[0]);
  EXPECT_EQ(1, challenge[2]);
}

TEST_F(IndependentOrb, WideTextWithSurrogatePairsTravelsBothWays) {
  CORBA::WString_var name = s_admin->getName();
  EXPECT_EQ(u"Serveur \u00e9t\u00e9 \u4e2d \U0001F600!", U(name.in()));

  const std::u16string key = u"cl\u00e9 \U0001F600\U00010348";
  const std::u16string value = u"\U0001F601 \u00fc";
  CORBA::WString_var wideKey = W(key);
  CORBA::Any any;
  CORBA::WString_var wideValue = W(value);
  any <<= wideValue.in();
  s_admin->setParam(wideKey.in(), any);
  PLX::SeqNames_var names = s_admin->getAvailableParameters();
  bool found = false;
  for (CORBA::ULong i = 0; i < names->length(); ++i) found = found || U(names[i].in()) == key;
  EXPECT_TRUE(found);
  CORBA::Any_var back = s_admin->getParam(wideKey.in());
  const CORBA::WChar* text = nullptr;
  ASSERT_TRUE(back.in() >>= text);
  EXPECT_EQ(value, U(text));
}

TEST_F(IndependentOrb, AnyHoldingAPropertySequenceTravelsBothWays) {
  PLX::SeqProperty sent;
  sent.length(3);
  sent[0].name = W(u"\u00e9t\u00e9 \U0001F600");
  CORBA::WString_var wide = W(u"\u4e2d\U0001F600");
  sent[0].value <<= wide.in();
  sent[0].flag = 0x08000000;
  sent[1].name = W(u"count");
  sent[1].value <<= static_cast<CORBA::Long>(-42);
  sent[1].flag = 0;
  sent[2].name = W(u"text");
  sent[2].value <<= "caf\u00e9";
  sent[2].flag = 7;
  CORBA::Any any;
  any <<= sent;
  s_admin->setParam(L"sent", any);
  CORBA::Any_var echoed = s_admin->getParam(L"sent");
  CORBA::Any_var own = s_admin->getParam(L"properties");

  for (const CORBA::Any* answer : {&echoed.in(), &own.in()}) {
    const PLX::SeqProperty* props = nullptr;
    ASSERT_TRUE(*answer >>= props);
    ASSERT_EQ(3u, props->length());
    EXPECT_EQ(u"\u00e9t\u00e9 \U0001F600", U((*props)[0].name.in()));
    const CORBA::WChar* w = nullptr;
    ASSERT_TRUE((*props)[0].value >>= w);
    EXPECT_EQ(u"\u4e2d\U0001F600", U(w));
    CORBA::Long count = 0;
    ASSERT_TRUE((*props)[1].value >>= count);
    EXPECT_EQ(-42, count);
    const char* narrow = nullptr;
    ASSERT_TRUE((*props)[2].value >>= narrow);
    EXPECT_STREQ("caf\u00e9", narrow);
  }
  const PLX::SeqProperty* props = nullptr;
  ASSERT_TRUE(echoed.in() >>= props);
  EXPECT_EQ(0x08000000, (*props)[0].flag);
  EXPECT_EQ(7, (*props)[2].flag);
}

// A user exception under an id the operation does not declare, even one that
// differs only in its version or prefix, is UNKNOWN, not completed; the
// declared id arrives with its members.
TEST_F(IndependentOrb, ForeignExceptionIdsArriveAsUnknown) {
  const std::string declared = PLX::plx_abuse::_PD_repoId;
  const std::string otherVersion = declared.substr(0, declared.rfind(':')) + ":3.1";
  const std::string noPrefix = "IDL:PLX/plx_abuse:3.2";
  ASSERT_NE(noPrefix, declared);
  for (const std::string& id : {otherVersion, noPrefix}) {
    SCOPED_TRACE(id);
    CORBA::WString_var request = W(u"raise " + std::u16string(id.begin(), id.end()));
    try {
      CORBA::Any_var none = s_admin->getParam(request.in());
      ADD_FAILURE() << "no exception";
    } catch (const CORBA::UNKNOWN& ex) {
      EXPECT_EQ(omni::UNKNOWN_UserException, ex.minor());
      EXPECT_EQ(CORBA::COMPLETED_NO, ex.completed());
    } catch (const CORBA::Exception& ex) {
      ADD_FAILURE() << "got " << ex._name();
    }
  }

  CORBA::WString_var request = W(u"raise " + std::u16string(declared.begin(), declared.end()));
  try {
    CORBA::Any_var none = s_admin->getParam(request.in());
    FAIL() << "no exception";
  } catch (const PLX::plx_abuse& ex) {
    EXPECT_EQ(7, ex.errCode);
    ASSERT_EQ(2u, ex.messages.length());
    ASSERT_EQ(PLX::mt_id, ex.messages[0]._d());
    EXPECT_EQ(61207, ex.messages[0].msgId().msgId);
    EXPECT_EQ(1, ex.messages[0].msgId().num_strings);
    ASSERT_EQ(PLX::mt_string, ex.messages[1]._d());
    EXPECT_EQ(u"peer \u00e4\U0001F600", U(ex.messages[1].msgString()));
    EXPECT_EQ(u"from the peer \u00df", U(ex.details.in()));
  }
}

}  // namespace
