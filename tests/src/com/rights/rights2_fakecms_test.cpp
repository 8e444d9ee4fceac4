// The rights-2 COM object against the fake CMS, driven through IDispatch by
// member name as a script drives it: every ISRightsAdmin2 operation at once
// and in a batch, a commit that fails on a lost connection and is retried
// after the reconnect with its changes, and a reply that cannot be read.
#include <gtest/gtest.h>

#include <memory>

#include "../../lib/rights/fake_cms_suite.h"  // the broker's headers before the COM types
#include "rights/batch_process.h"
#include "rights2_object.h"
#include "rights2_test_support.h"
#include "session/rights_creators.h"
#include "test_support/temporary_registry.h"

using Kestrel400::CSmartRefCountPtr;
using Rights2Test::Bool;
using Rights2Test::FakeSession;
using Rights2Test::Long;
using Rights2Test::Script;
using Rights2Test::Text;

namespace {

using RightsTest::MakeScript;

// What the rights-2 implementation uses of the session's client security.
class TestClientSecurity : public CRightsSecurityContext {
  public:
    // A fixed user id, so the tests need no logon.
    Kestrel400::SWCharString GetUserId() override { return u"#12"; }
    // There is no cache controller here, so the rights code must work when it gets null.
    CCacheController* GetCacheControllerForRights() override { return nullptr; }
    void ReleaseCacheControllerIfLast() override {}
};

class Rights2FakeCmsComTest : public RightsTest::FakeCmsSuite {
  protected:
    // A rights-2 object as the user session makes it, on the channel of a
    // CMS of version 12.
    void SetUp() override {
        CORBA::Object_var session = s_cms->Object("Session");
        CORBA::Object_var batch = s_cms->Object("Batch");
        // The implementation built below gets this channel, so the requests of the object go to
        // the fake server's Session and Batch services.
        CSmartRefCountPtr<BatchProcess> channel(CreateBatchProcess(1200, session.in(), batch.in()));
        CSmartRefCountPtr<TestClientSecurity> security(new TestClientSecurity());
        ASSERT_EQ(S_OK, SComCreateObject(&m_object));
        // m_object is a plain pointer, so its reference is counted by hand and given back in
        // TearDown. The QueryInterface below adds a second one, which m_rights2 owns.
        m_object->AddRef();
        // The object is given the address of a fixture member. TearDown releases the object before
        // the fixture's members are destroyed, so the session outlives its use there.
        m_object->SetSession(&m_session);
        m_object->m_ObjectLocale = 1033;
        m_object->SetRights2Impl(CreateRights2(channel, security));
        ASSERT_EQ(S_OK, m_object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_rights2)));
    }
    void TearDown() override {
        m_rights2.Release();
        // The pointer is still null if SetUp failed to create the object, and gtest runs TearDown
        // even then.
        if (m_object) m_object->Release();
        FakeCms::Control_var control = s_cms->Control();
        // A script stays in force until it is cleared. Clearing both here keeps a test that set
        // one, or stopped at a failed ASSERT, from changing the next test.
        control->clearScript("Session");
        control->clearScript("Rights2");
    }

    // Count of a collection property reached by name.
    LONG CountOf(IDispatch* object, const char16_t* property, std::vector<VARIANT> args = {}) {
        Script s;
        EXPECT_EQ(S_OK, s.Get(object, property, std::move(args)));
        return Count(s);
    }
    // The same for a collection property that fills the variable passed.
    LONG CountOfOut(IDispatch* object, const char16_t* property, std::vector<VARIANT> args = {}) {
        // GetInto passes a variable for the property to fill, which is how the Known collections,
        // Rights, limits and Roles are read. ExplicitPrincipals returns its collection and goes
        // through CountOf.
        Script s;
        EXPECT_EQ(S_OK, s.GetInto(object, property, std::move(args)));
        return Count(s);
    }
    static LONG Count(Script& s) {
        // The collection is taken out of s before s is used again, because the next Get replaces
        // the result.
        ATL::CComPtr<IDispatch> collection = s.Object();
        // Without a collection the count is -1, which no test expects, so a missing object cannot
        // pass for an empty collection.
        if (!collection) return -1;
        EXPECT_EQ(S_OK, s.Get(collection, u"Count"));
        return s.Number();
    }
    // Asks again on each call, so a test that calls it after a change reads the new state. On
    // failure the result is null, which the caller has to check.
    ATL::CComPtr<IDispatch> Principal(LONG object, LONG principal) {
        Script s;
        EXPECT_EQ(S_OK, s.Get(m_rights2, u"SecurityInfoForPrincipal", {Long(object), Long(principal)}));
        return s.Object();
    }

    VmTest::TemporaryRegistry m_registry{"rights2-fakecms"};
    FakeSession m_session;
    ATL::CComObject<CComRights2>* m_object = nullptr;
    ATL::CComPtr<IDispatch> m_rights2;
};

TEST_F(Rights2FakeCmsComTest, EveryOperationAtOnce) {
    // Each test that changes rights uses an object id of its own, 2001 to 2004, so entries left by
    // one test cannot alter the counts of another.
    const LONG object = 2001;
    Script s;
    // The arguments are right id, principal, object, scope, kind and value. The scope is written
    // "This" here and looked up as "this" further down.
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"SetRight",
                             {Long(3), Long(7), Long(object), Text(u"This"), Text(u"Folder"), Bool(true)}));
    // The member name is in lower case on purpose: a script's calls are resolved without regard to
    // case.
    ASSERT_EQ(S_OK,
              s.Method(m_rights2, u"setright",
                       {Long(6), Long(8), Long(object), Text(u"descendants"), Text(u"Doc"), Bool(false)}));
    ASSERT_EQ(S_OK,
              s.Method(m_rights2, u"SetLimit",
                       {Long(20), Long(7), Long(object), Text(u"descendants"), Text(u"Doc"), Long(50)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"SetRole", {Long(2), Long(7), Long(object)}));

    // the explicit principals, their entries by id, scope and kind
    ASSERT_EQ(S_OK, s.Get(m_rights2, u"ExplicitPrincipals", {Long(object)}));
    ATL::CComPtr<IDispatch> principals = s.Object();
    ASSERT_EQ(S_OK, s.Get(principals, u"Count"));
    // Four changes touch just the principals 7 and 8, so two are listed.
    EXPECT_EQ(2, s.Number());
    ASSERT_EQ(S_OK, s.Get(principals, u"Item", {Long(1)}));
    ATL::CComPtr<IDispatch> seven = s.Object();
    ASSERT_EQ(S_OK, s.Get(seven, u"id"));
    EXPECT_EQ(7, s.Number());
    ASSERT_EQ(S_OK, s.GetInto(seven, u"Rights"));
    ATL::CComPtr<IDispatch> rights = s.Object();
    ASSERT_EQ(S_OK, s.Get(rights, u"Item", {Long(3), Text(u"this"), Text(u"folder")}));
    ATL::CComPtr<IDispatch> right = s.Object();
    ASSERT_EQ(S_OK, s.Get(right, u"Value"));
    EXPECT_EQ(1, s.Number());
    EXPECT_EQ(1, CountOfOut(seven, u"limits"));
    EXPECT_EQ(1, CountOfOut(seven, u"Roles"));
    ASSERT_EQ(S_OK, s.Get(principals, u"Item", {Text(u"#8")}));
    ATL::CComPtr<IDispatch> eight = s.Object();
    ASSERT_EQ(S_OK, s.GetInto(eight, u"Rights"));
    ATL::CComPtr<IDispatch> eightRights = s.Object();
    ASSERT_EQ(S_OK, s.Get(eightRights, u"Item", {Long(6), Text(u"descendants"), Text(u"Doc")}));
    ATL::CComPtr<IDispatch> denied = s.Object();
    ASSERT_EQ(S_OK, s.Get(denied, u"Value"));
    // The denied right is present with the value 0. Had it been dropped, the Item call above would
    // have failed.
    EXPECT_EQ(0, s.Number());

    // what the CMS knows
    EXPECT_EQ(3, CountOfOut(m_rights2, u"KnownRights", {Long(object)}));
    EXPECT_EQ(2, CountOfOut(m_rights2, u"KnownLimits", {Long(object)}));
    ASSERT_EQ(S_OK, s.GetInto(m_rights2, u"KnownRoles"));
    ATL::CComPtr<IDispatch> roles = s.Object();
    ASSERT_EQ(S_OK, s.Get(roles, u"Item", {Long(2)}));
    ATL::CComPtr<IDispatch> role = s.Object();
    ASSERT_EQ(S_OK, s.Get(role, u"CUID"));
    // The type is asserted first because bstrVal is a member of a union and means something only
    // for VT_BSTR.
    ASSERT_EQ(VT_BSTR, s.result.vt);
    // The accented letter shows that text outside ASCII survives the way from the server to the
    // script.
    EXPECT_EQ(std::u16string(u"AR-r\u00e9dacteur"), std::u16string(s.result.bstrVal));

    // one principal's security
    ATL::CComPtr<IDispatch> of7 = Principal(object, 7);
    ASSERT_TRUE(of7);
    EXPECT_EQ(1, CountOfOut(of7, u"Rights"));
    EXPECT_EQ(1, CountOfOut(of7, u"limits"));
    EXPECT_EQ(1, CountOfOut(of7, u"Roles"));
    ASSERT_EQ(S_OK, s.Get(of7, u"Name"));
    // A missing name may arrive as an empty VARIANT or as a null BSTR, and both are accepted.
    EXPECT_TRUE(s.result.vt == VT_EMPTY || (s.result.vt == VT_BSTR && !s.result.bstrVal));

    // removals, one by one and all at once
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRight",
                             {Long(3), Long(7), Long(object), Text(u"this"), Text(u"Folder")}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveLimit",
                             {Long(20), Long(7), Long(object), Text(u"descendants"), Text(u"Doc")}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRole", {Long(2), Long(7), Long(object)}));
    // A new query, because the collections of of7 were read before the removals.
    ATL::CComPtr<IDispatch> after = Principal(object, 7);
    EXPECT_EQ(0, CountOfOut(after, u"Rights"));
    EXPECT_EQ(0, CountOfOut(after, u"limits"));
    EXPECT_EQ(0, CountOfOut(after, u"Roles"));
    // Principal 7 has no entries left and drops out of the list, so only 8 remains.
    EXPECT_EQ(1, CountOf(m_rights2, u"ExplicitPrincipals", {Long(object)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRights", {Long(8), Long(object)}));
    // Principal 8 has neither limits nor roles. Removing them all the same succeeds, so callers
    // need not look first.
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveLimits", {Long(8), Long(object)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRoles", {Long(8), Long(object)}));
    EXPECT_EQ(0, CountOf(m_rights2, u"ExplicitPrincipals", {Long(object)}));
    EXPECT_EQ(0, m_session.ReconnectCount());
}

TEST_F(Rights2FakeCmsComTest, ABatchReachesTheServerAtCommitAndAQueryInsideItFails) {
    const LONG object = 2002;
    Script s;
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"GetISBatch"));
    ATL::CComPtr<IDispatch> batch = s.Object();
    ASSERT_TRUE(batch);
    // The batch object and m_rights2 work together: changes made on m_rights2 from here on are
    // collected until the batch object commits or rolls back.
    ASSERT_EQ(S_OK, s.Method(batch, u"Batch"));
    EXPECT_EQ(vmSecOK, s.Number());
    // S_OK inside a batch means that the change was accepted into the batch, not that the server
    // has carried it out.
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"SetRight",
                             {Long(3), Long(7), Long(object), Text(u"this"), Text(u"Folder"), Bool(true)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"SetLimit",
                             {Long(20), Long(7), Long(object), Text(u"this"), Text(u"Folder"), Long(5)}));
    for (LONG role : {1, 2})
        ASSERT_EQ(S_OK, s.Method(m_rights2, u"SetRole", {Long(role), Long(7), Long(object)}));
    // nothing sent yet; a query now would never be answered
    EXPECT_EQ(DISP_E_EXCEPTION, s.Get(m_rights2, u"SecurityInfoForPrincipal", {Long(object), Long(7)}));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), s.scode);
    EXPECT_FALSE(s.description.empty());
    // The refused query has not harmed the open batch: the commit still delivers the right, the
    // limit and both roles, as the counts below show.
    ASSERT_EQ(S_OK, s.Method(batch, u"Commit"));
    EXPECT_EQ(vmSecOK, s.Number());
    ATL::CComPtr<IDispatch> of7 = Principal(object, 7);
    EXPECT_EQ(1, CountOfOut(of7, u"Rights"));
    EXPECT_EQ(1, CountOfOut(of7, u"limits"));
    EXPECT_EQ(2, CountOfOut(of7, u"Roles"));

    // removals in a batch; a rolled-back batch changes nothing
    ASSERT_EQ(S_OK, s.Method(batch, u"Batch"));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRoles", {Long(7), Long(object)}));
    ASSERT_EQ(S_OK, s.Method(batch, u"Rollback"));
    EXPECT_EQ(vmSecOK, s.Number());
    // Both roles are still there, so the rollback dropped the removal and nothing of it reached
    // the server.
    EXPECT_EQ(2, CountOfOut(Principal(object, 7), u"Roles"));
    ASSERT_EQ(S_OK, s.Method(batch, u"Batch"));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRights", {Long(7), Long(object)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveLimits", {Long(7), Long(object)}));
    ASSERT_EQ(S_OK, s.Method(m_rights2, u"RemoveRoles", {Long(7), Long(object)}));
    ASSERT_EQ(S_OK, s.Method(batch, u"Commit"));
    EXPECT_EQ(0, CountOf(m_rights2, u"ExplicitPrincipals", {Long(object)}));

    // batch misuse is reported, the status unknown
    EXPECT_EQ(DISP_E_EXCEPTION, s.Method(batch, u"Commit"));
    EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), s.scode);
    EXPECT_FALSE(s.description.empty());
}

TEST_F(Rights2FakeCmsComTest, ACommitLostOnTheWayIsSentAgainAfterTheReconnect) {
    const LONG object = 2003;
    ATL::CComPtr<ISBatch> batch;
    ATL::CComQIPtr<ISRightsAdmin2> admin(m_rights2);
    ASSERT_EQ(S_OK, admin->GetISBatch(&batch));
    // Starts as unknown so that a later vmSecOK must have been written by the call.
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, batch->Batch(&status));
    for (LONG role : {1, 2, 3}) ASSERT_EQ(S_OK, admin->SetRole(role, 9, object));

    // the session service fails with a lost connection until the session has reconnected
    FakeCms::Control_var control = s_cms->Control();
    // Set after the changes are collected, so the commit is the call that meets the failure.
    control->setScript("Session", MakeScript(FakeCms::act_abuse, 0x801));
    // The reconnect itself removes the failure, so the second attempt succeeds. Without this the
    // repeated commit would meet the same error again.
    m_session.onReconnect = [&] { control->clearScript("Session"); };
    ASSERT_EQ(S_OK, batch->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(1, m_session.ReconnectCount());
    // All three roles are there, so the collected changes survived the failed attempt and were
    // sent again as a whole.
    EXPECT_EQ(3, CountOfOut(Principal(object, 9), u"Roles"));

    // a change at once is sent again too
    control->setScript("Session", MakeScript(FakeCms::act_abuse, 0x801));
    ASSERT_EQ(S_OK, admin->RemoveRoles(9, object));
    // The counter runs on through the test: one reconnect for the commit and one for this removal.
    // The callback set above cleared the second script as well.
    EXPECT_EQ(2, m_session.ReconnectCount());
    EXPECT_EQ(0, CountOfOut(Principal(object, 9), u"Roles"));
}

TEST_F(Rights2FakeCmsComTest, AfterARefusedCommitAChangeReachesTheServerAndAQueryAnswers) {
    const LONG object = 2004;
    ATL::CComPtr<ISBatch> batch;
    ATL::CComQIPtr<ISRightsAdmin2> admin(m_rights2);
    ASSERT_EQ(S_OK, admin->GetISBatch(&batch));
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, batch->Batch(&status));
    ASSERT_EQ(S_OK, admin->SetRole(1, 9, object));
    FakeCms::Control_var control = s_cms->Control();
    control->setScript("Session", MakeScript(FakeCms::act_abuse, 0x2907));  // access denied
    // The server's code 0x2907 comes back as the low word of the HRESULT 0x80042907.
    EXPECT_EQ(static_cast<HRESULT>(0x80042907u), batch->Commit(&status));
    // A refusal is an answer and not a lost connection, so there is no reconnect and no second
    // attempt.
    EXPECT_EQ(0, m_session.ReconnectCount());
    // Cleared by hand, because without a reconnect nothing else would do it before the next
    // change.
    control->clearScript("Session");

    // The failed commit has closed the batch, so this change goes out at once. Only role 2 is then
    // present, which gives the count of 1.
    ASSERT_EQ(S_OK, admin->SetRole(2, 9, object));
    EXPECT_EQ(1, CountOfOut(Principal(object, 9), u"Roles")) << "the change was sent, the refused one not";
    EXPECT_EQ(static_cast<HRESULT>(0x80042A07u), batch->Rollback(&status)) << "no batch is open";
}

TEST_F(Rights2FakeCmsComTest, AReplyThatCannotBeReadIsAFailureNamingThePosition) {
    FakeCms::Script script = MakeScript(FakeCms::act_answer);
    PLX_PLXs_Buffer reply;
    const CORBA::Octet bytes[] = {67, 0, 0, 0, 2, 0, 0, 0, 0, 1};  // two roles announced, a role id cut short
    // The sequence gets its length before its elements are assigned. An Octet is one byte, so
    // sizeof gives the number of elements, here 10.
    reply.length(sizeof bytes);
    for (CORBA::ULong i = 0; i < reply.length(); ++i) reply[i] = bytes[i];
    script.value <<= reply;
    SetScript("Rights2", script);
    Script s;
    EXPECT_EQ(DISP_E_EXCEPTION, s.GetInto(m_rights2, u"KnownRoles"));
    EXPECT_EQ(static_cast<HRESULT>(0x80040804u), s.scode);
    // The variable passed for the result stays empty, so a script does not receive a partly read
    // collection.
    EXPECT_EQ(VT_EMPTY, s.result.vt);
    EXPECT_NE(std::u16string::npos, s.description.find(u"byte"));
    // The connection itself worked, so an unreadable reply must not set off a reconnect.
    EXPECT_EQ(0, m_session.ReconnectCount());
}

}  // namespace
