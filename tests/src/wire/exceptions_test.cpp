// User exceptions over real GIOP: a declared id arrives as its class with its
// members; any other id, even one differing only in version or prefix, and
// any user exception of an operation that declares none, arrives as UNKNOWN.
#include <omniORB4/CORBA.h>
#include <omniORB4/minorCode.h>

#include <functional>

#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;

class Exceptions : public FakeCmsSuite {};

PLX::MessageSeq Mixed() {
  PLX::MessageSeq messages;
  messages.length(4);
  PLX::message_id first;
  first.msgId = 61207;
  first.num_strings = 2;
  messages[0].msgId(first);
  messages[1].msgString(WireTest::W(u"plug-in says \u00e4\U0001F600"));
  PLX::message_id second;
  second.msgId = -1;
  second.num_strings = 0;
  messages[2].msgId(second);
  messages[3].msgString(WireTest::W(u""));
  return messages;
}

TEST_F(Exceptions, DeclaredAbuseArrivesWithItsMembersInOrder) {
  FakeCms::Script script = WireTest::Abuse(0x2909, Mixed(), u"details \u00df");
  script.supplErrInfo <<= static_cast<CORBA::Long>(7);
  SetScript("Logon", script);
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  PLX::SeqProperty_var params;
  try {
    logon->GetParams(L"m", params.out());
    FAIL() << "no exception";
  } catch (const PLX_plx_abuse& ex) {
    EXPECT_EQ(0x2909, ex.errCode);
    ASSERT_EQ(4u, ex.messages.length());
    ASSERT_EQ(PLX_mt_id, ex.messages[0]._d());
    EXPECT_EQ(61207, ex.messages[0].msgId().msgId);
    EXPECT_EQ(2, ex.messages[0].msgId().num_strings);
    ASSERT_EQ(PLX_mt_string, ex.messages[1]._d());
    EXPECT_EQ(u"plug-in says \u00e4\U0001F600", WireTest::U(ex.messages[1].msgString()));
    ASSERT_EQ(PLX_mt_id, ex.messages[2]._d());
    EXPECT_EQ(-1, ex.messages[2].msgId().msgId);
    ASSERT_EQ(PLX_mt_string, ex.messages[3]._d());
    EXPECT_EQ(u"", WireTest::U(ex.messages[3].msgString()));
    EXPECT_EQ(u"details \u00df", WireTest::U(ex.details.in()));
    CORBA::Long suppl = 0;
    EXPECT_TRUE(ex.supplErrInfo >>= suppl);
    EXPECT_EQ(7, suppl);
    // copies are deep
    PLX_plx_abuse copy(ex);
    EXPECT_EQ(u"details \u00df", WireTest::U(copy.details.in()));
    EXPECT_EQ(4u, copy.messages.length());
  }
}

TEST_F(Exceptions, AbuseWithEmptyMembers) {
  SetScript("Session", WireTest::Abuse(0, PLX::MessageSeq(), u""));
  PLX::PLXs::Session_var session = Ref<PLX::PLXs::Session>("Session");
  try {
    session->UserLogoff();
    FAIL() << "no exception";
  } catch (const PLX::plx_abuse& ex) {
    EXPECT_EQ(0, ex.errCode);
    EXPECT_EQ(0u, ex.messages.length());
    EXPECT_EQ(u"", WireTest::U(ex.details.in()));
    CORBA::TypeCode_var tc = ex.supplErrInfo.type();
    EXPECT_EQ(CORBA::tk_null, tc->kind());
  }
}

// The look-alike servants ("ForeignLogon", "ForeignFactory", under the
// platform's interface ids) declare the foreign exceptions, so the fake really
// sends their ids and the client's own check decides: a look-alike under the
// declared id arrives as the declared class.
TEST_F(Exceptions, LookAlikeUnderTheDeclaredIdIsRecognised) {
  SetScript("ForeignLogon", WireTest::Foreign(FakeCms::AbuseSameId::_PD_repoId));
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("ForeignLogon");
  PLX::SeqProperty_var params;
  EXPECT_THROW(logon->GetParams(L"m", params.out()), PLX::plx_abuse);
}

// The platform's own servant raises the look-alike as the declared class.
TEST_F(Exceptions, LookAlikeRaisedByTheServantArrivesAsDeclared) {
  SetScript("Logon", WireTest::Foreign(FakeCms::AbuseSameId::_PD_repoId));
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  PLX::SeqProperty_var params;
  EXPECT_THROW(logon->GetParams(L"m", params.out()), PLX::plx_abuse);
}

// UNKNOWN with omniORB's minor code for a user exception it cannot match:
// not completed when the client found the id undeclared, "maybe completed"
// when the server replaced an exception it does not declare before sending.
void ExpectUnknown(const std::function<void()>& call, CORBA::CompletionStatus completed) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const CORBA::UNKNOWN& ex) {
    EXPECT_EQ(omni::UNKNOWN_UserException, ex.minor());
    EXPECT_EQ(completed, ex.completed());
  } catch (const CORBA::Exception& ex) {
    ADD_FAILURE() << "got " << ex._name();
  }
}

TEST_F(Exceptions, OtherIdsAndUndeclaredExceptionsArriveAsUnknown) {
  PLX::PLXs::Logon_var logon = Ref<PLX::PLXs::Logon>("ForeignLogon");
  ImplServ::TRVNFactory_var factory = Ref<ImplServ::TRVNFactory>("ForeignFactory");
  PLX::SeqProperty_var params;
  auto getParams = [&] { logon->GetParams(L"m", params.out()); };
  auto logonFree = [&] { logon->free(); };
  auto newService = [&] { CORBA::Object_var o = factory->newService(L"x", L""); };
  auto killServer = [&] { factory->killServer(0); };

  const struct {
    const char* what;
    const char* key;
    const char* repoId;
    std::function<void()> call;
  } cases[] = {
      {"plx_abuse of another version", "ForeignLogon", FakeCms::AbuseOtherVersion::_PD_repoId, getParams},
      {"plx_abuse without the prefix", "ForeignLogon", FakeCms::AbuseNoPrefix::_PD_repoId, getParams},
      {"plx_abuse of another prefix", "ForeignLogon", FakeCms::AbuseOtherPrefix::_PD_repoId, getParams},
      {"an exception nobody declares", "ForeignLogon", FakeCms::Undeclared::_PD_repoId, getParams},
      {"plx_abuse from free, which declares none", "ForeignLogon", PLX::plx_abuse::_PD_repoId, logonFree},
      {"connection_failure of another version", "ForeignFactory", FakeCms::FailureOtherVersion::_PD_repoId, newService},
      {"connection_failure without the prefix", "ForeignFactory", FakeCms::FailureNoPrefix::_PD_repoId, newService},
      {"plx_abuse from the factory", "ForeignFactory", PLX::plx_abuse::_PD_repoId, newService},
      {"anything from killServer", "ForeignFactory", FakeCms::Undeclared::_PD_repoId, killServer},
  };
  FakeCms::Control_var control = Control();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetScript(c.key, WireTest::Foreign(c.repoId));
    ExpectUnknown(c.call, CORBA::COMPLETED_NO);
    control->clearScript(c.key);
  }
}

TEST_F(Exceptions, ConnectionFailureArrivesWithItsMembers) {
  SetScript("Factory", WireTest::Abuse(1025, PLX::MessageSeq(), u"no such service"));
  ImplServ::TRVNFactory_var factory = Ref<ImplServ::TRVNFactory>("Factory");
  try {
    CORBA::Object_var o = factory->newService(L"PLXfs.IFileStore", L"");
    FAIL() << "no exception";
  } catch (const ImplServ_TRVNFactory::connection_failure& ex) {
    EXPECT_EQ(1025, ex.errNum);
    EXPECT_EQ(PLX_sev_error, ex.severity);
    EXPECT_EQ(u"no such service", WireTest::U(ex.reason.in()));
  }
}

// The reader's free declares plx_abuse, the file transfer factory's does not.
TEST_F(Exceptions, ReaderFreeDeclaresAbuse) {
  TRVN::TRVNfs::FileStore_var store = Ref<TRVN::TRVNfs::FileStore>("FileStore");
  PLX::PLXftp::FileSeqWriter_var writer = store->checkout(L"free.bin", 0);
  writer->flush();
  writer->free();
  PLX::PLXftp::FileSeqReader_var reader = store->get(L"free.bin");
  SetScript("Reader", WireTest::Abuse(0x2900, PLX::MessageSeq(), u"reader"));
  EXPECT_THROW(reader->free(), PLX::plx_abuse);
  SetScript("FileStore", WireTest::Abuse(0x2900, PLX::MessageSeq(), u"store"));
  ExpectUnknown([&] { store->free(); }, CORBA::COMPLETED_MAYBE);
}

}  // namespace
