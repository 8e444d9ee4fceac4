// Narrowing over real GIOP: generations are derived interfaces with their own
// ids, and the server's answer to the is-a question decides.
#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;

class Narrowing : public FakeCmsSuite {};

TEST_F(Narrowing, OlderGenerationGivesNilForNewerAndAProxyForItsOwn) {
  FakeCms::Control_var control = Control();
  const CORBA::ULong asked = control->isACount("Logon");
  CORBA::Object_var obj = Cms().Object("Logon");

  PLX::PLXs::LogonEx4_var ex4 = PLX::PLXs::LogonEx4::_narrow(obj.in());
  PLX::PLXs::LogonEx3_var ex3 = PLX::PLXs::LogonEx3::_narrow(obj.in());
  PLX::PLXs::LogonEx_var ex = PLX::PLXs::LogonEx::_narrow(obj.in());
  PLX::PLXs::Logon_var logon = PLX::PLXs::Logon::_narrow(obj.in());
  EXPECT_TRUE(CORBA::is_nil(ex4));
  EXPECT_TRUE(CORBA::is_nil(ex3));
  EXPECT_TRUE(CORBA::is_nil(ex));
  ASSERT_FALSE(CORBA::is_nil(logon));
  EXPECT_GE(control->isACount("Logon"), asked + 4);  // each narrowing asked the server

  PLX::SeqProperty_var params;
  logon->GetParams(L"secMeridor", params.out());
  ASSERT_EQ(1u, params->length());
  EXPECT_EQ(u"secMeridor", WireTest::U(params[0].name.in()));
}

TEST_F(Narrowing, RuduZadarOfTheFirstGenerationAnswersOnlyItsOwnId) {
  CORBA::Object_var obj = Cms().Object("RuduZadar");
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXi::RuduZadarEx4_var(PLX::PLXi::RuduZadarEx4::_narrow(obj.in()))));
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXi::RuduZadarEx3_var(PLX::PLXi::RuduZadarEx3::_narrow(obj.in()))));
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXi::RuduZadarEx_var(PLX::PLXi::RuduZadarEx::_narrow(obj.in()))));
  PLX::PLXi::RuduZadar_var first = PLX::PLXi::RuduZadar::_narrow(obj.in());
  EXPECT_FALSE(CORBA::is_nil(first));

  CORBA::Object_var newest = Cms().Object("RuduZadarEx4");
  EXPECT_FALSE(CORBA::is_nil(PLX::PLXi::RuduZadarEx4_var(PLX::PLXi::RuduZadarEx4::_narrow(newest.in()))));
}

TEST_F(Narrowing, NilStaysNil) {
  CORBA::Object_var nil = CORBA::Object::_nil();
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXs::Logon_var(PLX::PLXs::Logon::_narrow(nil.in()))));
  EXPECT_TRUE(CORBA::is_nil(ImplServ::TRVNFactory_var(ImplServ::TRVNFactory::_narrow(nil.in()))));
  EXPECT_TRUE(CORBA::is_nil(PingerEx_var(PingerEx::_narrow(nil.in()))));
}

// A proxy of a derived interface answers for its bases itself, without a
// question to the server, and serves their operations.
TEST_F(Narrowing, DerivedProxyAnswersForItsBasesLocally) {
  PLX::PLXs::SessionBatchEx_var session = Ref<PLX::PLXs::SessionBatchEx>("Session");
  ASSERT_FALSE(CORBA::is_nil(session));
  FakeCms::Control_var control = Control();
  const CORBA::ULong asked = control->isACount("Session");
  PLX::PLXs::Session_var base = PLX::PLXs::Session::_narrow(session.in());
  PLX::PLXs::SessionBatch_var batch = PLX::PLXs::SessionBatch::_narrow(session.in());
  ASSERT_FALSE(CORBA::is_nil(base));
  ASSERT_FALSE(CORBA::is_nil(batch));
  EXPECT_EQ(asked, control->isACount("Session"));

  CORBA::ULong expiry = 0;
  EXPECT_EQ(PLX_PLXs_S_GRANTED, base->GetPasswordExpiry(expiry));
  EXPECT_EQ(42u, expiry);
  PLX::PLXs::Batch::BatchInStream none;
  PLX::PLXs::Batch::BatchOutStream_var answers;
  batch->Process(none, answers.out());
  EXPECT_EQ(0u, answers->length());
  // a run-time type test against a generation's proxy class tells the same
  EXPECT_NE(nullptr, dynamic_cast<PLX::PLXs::_objref_SessionEx*>(session.in()));
}

TEST_F(Narrowing, SessionBatchAndBatchAreUnrelated) {
  CORBA::Object_var obj = Cms().Object("Batch");
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXs::SessionBatch_var(PLX::PLXs::SessionBatch::_narrow(obj.in()))));
  CORBA::Object_var session = Cms().Object("Session");
  EXPECT_TRUE(CORBA::is_nil(PLX::PLXs::Batch_var(PLX::PLXs::Batch::_narrow(session.in()))));
}

TEST_F(Narrowing, FileStoreNarrowsToBothModulesForms) {
  CORBA::Object_var obj = Cms().Object("FileStore");
  TRVN::TRVNfs::FileStore_var store = TRVN::TRVNfs::FileStore::_narrow(obj.in());
  TRVN::TRVNfs::FileStoreEx_var ex = TRVN::TRVNfs::FileStoreEx::_narrow(obj.in());
  ASSERT_FALSE(CORBA::is_nil(store));
  ASSERT_FALSE(CORBA::is_nil(ex));
  // the inherited operations keep their names on the wire
  EXPECT_EQ(u"Input", WireTest::U(CORBA::WString_var(store->getLogicalName()).in()));
  // a service of another interface is no file store
  CORBA::Object_var logon = Cms().Object("Logon");
  EXPECT_TRUE(CORBA::is_nil(TRVN::TRVNfs::FileStore_var(TRVN::TRVNfs::FileStore::_narrow(logon.in()))));
}

// Callers treat an unreachable server as a failed server: narrowing raises
// TRANSIENT rather than answering nil.
TEST(NarrowingUnreachable, RaisesTransient) {
  std::string loc;
  {
    FakeCmsTest::FakeCmsProcess cms;
    loc = cms.Corbaloc("Logon");
  }
  CORBA::ORB_var orb = Broker::StartBroker();
  CORBA::Object_var obj = orb->string_to_object(loc.c_str());
  EXPECT_THROW(PLX::PLXs::Logon_var(PLX::PLXs::Logon::_narrow(obj.in())), CORBA::TRANSIENT);
}

}  // namespace
