// Every rights-2 operation against the fake CMS over GIOP, at once and in a
// batch: the fake reads the requests with the same stream code and answers
// from the rights, limits and roles they set. A scripted reply that cannot be
// read, a server failure and the channel forms without serialised batches
// end as failures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "broker/broker_record.h"
#include "../session/fake_session_suite.h"
#include "fake_cms_process.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "rights/rights2_impl.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Plxlibhelper400::GenericClientException;
typedef CRights2::Entries Entries;

// Gives S_OK when the call doesn't throw, so a comparison with a failure code then fails the test.
// Exceptions of other types are not caught here and reach the test framework.
HRESULT FailureCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const GenericClientException& e) {
        return e.get_ErrorCode();
    }
    return S_OK;
}

class Rights2FakeCmsTest : public ::testing::Test {
  protected:
    // One fake process serves the whole suite and nothing here resets the rights it holds. Each
    // test therefore works on an object id of its own, 1001 to 1005; a new test that reused one
    // could find entries left by another.
    static void SetUpTestSuite() {
        Broker::BrokerSettings settings;
        settings.callTimeOutMs = 2000;
        CORBA::ORB_var orb = Broker::StartBroker(settings);
        s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
    }
    static void TearDownTestSuite() { s_cms.reset(); }

    void SetUp() override { rights2 = Rights2On(1200); }
    void TearDown() override {
        // Scripts live in the shared process, so without this a scripted reply or failure could
        // still answer the calls of the next test.
        FakeCms::Control_var control = s_cms->Control();
        control->clearScript("Session");
        control->clearScript("Rights2");
    }

    // A rights-2 implementation on the channel a CMS of that version gets.
    static CSmartRefCountPtr<CRights2> Rights2On(unsigned long cmsVersion) {
        CORBA::Object_var session = s_cms->Object("Session");
        CORBA::Object_var batch = s_cms->Object("Batch");
        // Both objects are offered whatever the version; CreateBatchProcess picks the channel form
        // from the version number. 1200 gives one that carries serialised batches, while 1000 and
        // 850 give forms that refuse them.
        CSmartRefCountPtr<BatchProcess> channel(CreateBatchProcess(cmsVersion, session.in(), batch.in()));
        // No security context is passed, so the null argument is also part of what these tests
        // exercise.
        return CSmartRefCountPtr<CRights2>(new IntRights2_impl(channel, nullptr));
    }

    struct Security {
        Entries rights, limits, roles;
    };
    Security SecurityOf(int32_t objectId, int32_t principalId) {
        Security s;
        // A non-fatal check: if the query returns another value the test is marked failed, but the
        // lists are still returned and compared.
        EXPECT_EQ(0, rights2->GetSecurityInfoForPrincipal(objectId, principalId, s.rights, s.limits, s.roles));
        return s;
    }
    // Takes the query as a member pointer, so one helper serves explicit rights, limits and roles.
    Entries Explicit(int32_t (CRights2::*query)(int32_t, Entries&), int32_t objectId) {
        Entries entries;
        EXPECT_EQ(0, (rights2.get()->*query)(objectId, entries));
        return entries;
    }

    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
    CSmartRefCountPtr<CRights2> rights2;
};

TEST_F(Rights2FakeCmsTest, ChangesAtOnceAreWhatTheQueriesAnswer) {
    const int32_t object = 1001;
    // The scope goes in as "This" and is expected back as "this", so its case is not kept.
    EXPECT_EQ(0, rights2->SetRight(3, 7, object, u"This", u"Folder", true));
    // The accented type name shows that text outside ASCII survives the trip both ways, and
    // allowed = false comes back as value 0.
    EXPECT_EQ(0, rights2->SetRight(6, 8, object, u"descendants", u"R\u00e9pertoire", false));
    EXPECT_EQ(0, rights2->SetLimit(20, 7, object, u"descendants", u"Doc", 50));
    EXPECT_EQ(0, rights2->SetRole(2, 7, object));

    // An entry lists id, principal, object type, scope and value. The type stands before the scope
    // here, the reverse of the SetRight arguments.
    EXPECT_EQ((Entries{{3, 7, u"Folder", u"this", 1}, {6, 8, u"R\u00e9pertoire", u"descendants", 0}}),
              Explicit(&CRights2::GetExplicitRights, object));
    EXPECT_EQ((Entries{{20, 7, u"Doc", u"descendants", 50}}), Explicit(&CRights2::GetExplicitLimits, object));
    EXPECT_EQ((Entries{{2, 7, u"", u"", 0}}), Explicit(&CRights2::GetExplicitRoles, object));

    const Security of7 = SecurityOf(object, 7);
    EXPECT_EQ((Entries{{3, 7, u"Folder", u"this", 1}}), of7.rights);
    // Queried by principal, a limit comes back without type and scope, although the explicit query
    // above returns "Doc" and "descendants" for the same limit. Rights keep both fields in either
    // query.
    EXPECT_EQ((Entries{{20, 7, u"", u"", 50}}), of7.limits);
    EXPECT_EQ((Entries{{2, 7, u"", u"", 0}}), of7.roles);

    CRights2::Ids rightIds, limitIds;
    EXPECT_EQ(0, rights2->GetKnownRightsAndLimits(object, rightIds, limitIds));
    // Right 9 and limit 21 were never set on this object, so the known ids are not a list of the
    // explicit entries.
    EXPECT_EQ((CRights2::Ids{3, 6, 9}), rightIds);
    EXPECT_EQ((CRights2::Ids{20, 21}), limitIds);
    SIArray<SecurityRoleItem> roles;
    EXPECT_EQ(0, rights2->GetKnownRoles(roles));
    EXPECT_EQ((SIArray<SecurityRoleItem>{{1, u"AR-viewer"}, {2, u"AR-r\u00e9dacteur"}}), roles);

    EXPECT_EQ(0, rights2->RemoveRight(3, 7, object, u"this", u"Folder"));
    EXPECT_EQ(0, rights2->RemoveLimit(20, 7, object, u"descendants", u"Doc"));
    EXPECT_EQ(0, rights2->RemoveRole(2, 7, object));
    const Security after = SecurityOf(object, 7);
    EXPECT_TRUE(after.rights.empty() && after.limits.empty() && after.roles.empty());
    // The entry left is right 6 of principal 8: the removals named principal 7 and must not touch
    // others.
    EXPECT_EQ(1u, Explicit(&CRights2::GetExplicitRights, object).size());
}

TEST_F(Rights2FakeCmsTest, ABatchOfChangesReachesTheServerAtCommit) {
    const int32_t object = 1002;
    ASSERT_EQ(0, rights2->BeginBatch());
    // Inside a batch a change returns 4, meaning queued; the same call returns 0 when it is sent
    // at once.
    EXPECT_EQ(4, rights2->SetRight(3, 7, object, u"this", u"Folder", true));
    EXPECT_EQ(4, rights2->SetLimit(20, 7, object, u"this", u"Folder", 5));
    EXPECT_EQ(4, rights2->SetRole(1, 7, object));
    EXPECT_EQ(4, rights2->SetRole(2, 7, object));
    EXPECT_EQ(4, rights2->SetRole(2, 8, object));
    EXPECT_EQ(0, rights2->CommitBatch());
    const Security of7 = SecurityOf(object, 7);
    EXPECT_EQ(1u, of7.rights.size());
    EXPECT_EQ(1u, of7.limits.size());
    // Three roles were queued, but the third belongs to principal 8.
    EXPECT_EQ(2u, of7.roles.size());

    ASSERT_EQ(0, rights2->BeginBatch());
    EXPECT_EQ(4, rights2->RemoveRights(7, object));
    EXPECT_EQ(4, rights2->RemoveLimits(7, object));
    EXPECT_EQ(4, rights2->RemoveRoles(7, object));
    Entries r, l, ro;  // a query inside the batch is refused
    EXPECT_EQ(static_cast<HRESULT>(0x80042A07u),
              FailureCode([&] { rights2->GetSecurityInfoForPrincipal(object, 7, r, l, ro); }));
    // The refused query leaves the batch open with its three removals, so this commit still
    // succeeds and sends them.
    EXPECT_EQ(0, rights2->CommitBatch());
    const Security removed = SecurityOf(object, 7);
    EXPECT_TRUE(removed.rights.empty() && removed.limits.empty() && removed.roles.empty());
    EXPECT_EQ((Entries{{2, 8, u"", u"", 0}}), Explicit(&CRights2::GetExplicitRoles, object));
}

TEST_F(Rights2FakeCmsTest, AScriptedReplyThatCannotBeReadIsAFailure) {
    FakeCms::Script script = SessionTest::Scripted(FakeCms::act_answer);
    PLX_PLXs_Buffer reply;
    const CORBA::Octet bytes[] = {54, 0, 0, 0, 1, 7, 0, 0, 0, 3, 0, 0, 0, 200};  // a string longer than the reply
    reply.length(sizeof bytes);
    for (CORBA::ULong i = 0; i < reply.length(); ++i) reply[i] = bytes[i];
    script.value <<= reply;
    FakeCms::Control_var control = s_cms->Control();
    control->setScript("Rights2", script);
    Entries entries;
    EXPECT_EQ(Plxlibhelper400::PLX_E_MARSHALLING, FailureCode([&] { rights2->GetExplicitRights(1003, entries); }));
    // The reply is rejected without leaving partly read entries in the caller's list.
    EXPECT_TRUE(entries.empty());
}

TEST_F(Rights2FakeCmsTest, AServerFailureReachesTheCallerMapped) {
    FakeCms::Control_var control = s_cms->Control();
    // Scripted on the session object, one of the two that Rights2On hands to the channel, so the
    // failure arises in the server call itself and not in reading a reply.
    control->setScript("Session", SessionTest::Scripted(FakeCms::act_abuse, 0x2907));
    EXPECT_EQ(static_cast<HRESULT>(Plxlibhelper400::PLX_SERVER_ERROR_BASE + 0x2907),
              FailureCode([&] { rights2->SetRole(1, 7, 1004); }));
}

TEST_F(Rights2FakeCmsTest, TheOlderChannelFormsRefuseRights2) {
    // Both a change and a query must be refused, as each needs the reply of a serialised batch.
    for (unsigned long version : {1000ul, 850ul}) {
        SCOPED_TRACE(version);
        CSmartRefCountPtr<CRights2> older = Rights2On(version);
        EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED,
                  FailureCode([&] { older->SetRight(3, 7, 1005, u"this", u"Folder", true); }));
        SIArray<SecurityRoleItem> roles;
        EXPECT_EQ(Plxlibhelper400::PLX_E_NOT_IMPLEMENTED, FailureCode([&] { older->GetKnownRoles(roles); }));
    }
    // nothing reached the server
    EXPECT_TRUE(SecurityOf(1005, 7).rights.empty());
}

}  // namespace
