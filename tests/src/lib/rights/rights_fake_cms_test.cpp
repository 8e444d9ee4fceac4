// The rights implementations against the fake CMS over GIOP: every call type
// answered as the test scripts it, round trips of checks and batches, refused
// calls, the server's exceptions, a hung or lost server and an answer tag
// outside the protocol.
#include <gtest/gtest.h>

#include <memory>

#include "controller_fixture.h"
#include "fake_cms_suite.h"
#include "mirror_security_context.h"
#include "rights/get_rights.h"
#include "rights/set_rights.h"
#include "rights/str_iterator.h"

namespace {

using namespace RightsTest;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using ChannelPtr = CSmartRefCountPtr<BatchProcess>;

// Turns the fake's "Session" object into the channel type that the implementations take. Both _var
// holders release their references on return, so the channel has to live on a reference of its
// own.
ChannelPtr SessionChannel(const FakeCmsTest::FakeCmsProcess& cms) {
    CORBA::Object_var obj = cms.Object("Session");
    PLX_PLXs_SessionBatch_var session = PLX_PLXs_SessionBatch::_narrow(obj.in());
    return ChannelPtr(new BatchProcessSession(session.in()));
}

class RightsFakeCmsTest : public FakeCmsSuite {
  protected:
    // The order matters: the controller needs the channel, the security context needs the
    // controller before it can hand it out, and the get-rights object is built on a context that
    // is complete.
    void SetUp() override {
        channel = SessionChannel(*s_cms);
        security->Attach(new IntCacheController_impl(channel, security.get(), clock));
        // The getter hands out a counted reference, which the smart pointer takes over and
        // releases. The downcast is valid because the line above attached exactly this type; it
        // gives the tests access to CacheSize and the load calls.
        controller = CSmartRefCountPtr<IntCacheController_impl>(
            static_cast<IntCacheController_impl*>(security->GetCacheControllerForRights()));
        getRights = CSmartRefCountPtr<IntGetRights_impl>(new IntGetRights_impl(security.get()));
    }
    // The fake process is shared by the tests through the static s_cms, so a hung call, a script
    // or unused answers would leak into the next test. Hung calls are released first, then the
    // script and the answer queue are emptied.
    void TearDown() override {
        FakeCms::Control_var control = s_cms->Control();
        control->releaseHung();
        control->clearScript("Session");
        control->setBatchAnswers("Session", FakeCms::BatchAnswerQueue());
    }

    // The caller owns the returned reference and has to put it into a _var, as each use here does.
    static FakeCms::Control_ptr Control() { return s_cms->Control(); }
    // A running total that the tests do not reset. They therefore note it beforehand and compare
    // differences.
    static unsigned long Calls() {
        FakeCms::Control_var control = Control();
        return control->batchCalls("Session");
    }
    // Each list element answers one server call, in order; a batch of three requests needs one
    // stream with three answers, not three elements.
    static void Script(std::initializer_list<Batch::BatchOutStream> answers) {
        FakeCms::BatchAnswerQueue queue;
        // A CORBA sequence has to be given its length before its elements are assigned by index.
        queue.length(static_cast<CORBA::ULong>(answers.size()));
        CORBA::ULong i = 0;
        for (const auto& a : answers) queue[i++] = a;
        FakeCms::Control_var control = Control();
        control->setBatchAnswers("Session", queue);
    }
    static void SetScript(const FakeCms::Script& script) { FakeCmsSuite::SetScript("Session", script); }

    ChannelPtr channel;
    // Time moves for the cache just when a test calls Advance, so the age limits are met to the
    // millisecond without waiting.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    CSmartRefCountPtr<MirrorSecurityContext> security{new MirrorSecurityContext};
    CSmartRefCountPtr<IntCacheController_impl> controller;
    CSmartRefCountPtr<IntGetRights_impl> getRights;
};

// Twelve scripted streams meet twelve questions, so the order of the calls below must match the
// script. A question answered from the cache, or one that took two calls, would shift every later
// answer.
TEST_F(RightsFakeCmsTest, EveryQuestionIsAnsweredAsTheServerScriptsIt) {
    Script({Out::Stream({Out::Bool(false)}), Out::Stream({Out::DWord(4, 8)}),
            Out::Stream({Out::Strings({u"s1", u"s2"})}), Out::Stream({Out::NotExist()}),
            Out::Stream(
                {Out::AdmBool(0, true), Out::AdmBool(1, true), Out::AdmNotExist(2), Out::AdmBool(3, true)}),
            Out::Stream({Out::AdmDWord(0, 1, 5), Out::AdmDWord(1, 2, 7), Out::AdmDWord(2, 3, 3),
                         Out::AdmNotExist(3)}),
            Out::Stream({Out::AdmStrings(0, {u"a"}), Out::AdmNotExist(1), Out::AdmStrings(2, {u"b"}),
                         Out::AdmNotExist(3)}),
            Out::Stream({Out::Principals({{u"Everyone", u"#1"}})}),
            Out::Stream({Out::ProgIds({u"Prog.One"})}), Out::Stream({Out::Denied(true)}),
            Out::Stream({Out::ExplicitBool(u"#3", 6, true)}),
            Out::Stream({Out::ExplicitDWord(u"#4", 7, 70)})});
    const unsigned long before = Calls();
    EXPECT_EQ(2, getRights->CheckBool(1, u"#5", u"Folder"));
    int32_t n = 0;
    // The answer holds a range, 4 to 8, and the argument 1 selects its upper end.
    EXPECT_EQ(0, getRights->CheckLong(2, u"#5", u"Folder", 1, n));
    EXPECT_EQ(8, n);
    CStrIterator* it = nullptr;
    EXPECT_EQ(0, getRights->CheckString(3, u"#5", u"Folder", it));
    // The iterator comes back with a reference for the caller. The smart pointer releases it at
    // the end of the test, also when an assertion leaves early, and the raw pointer stays usable
    // until then.
    CSmartRefCountPtr<CStrIterator> strings(it);
    uint32_t length = 0;
    EXPECT_TRUE(it->GetCurrentLength(length));
    EXPECT_EQ(2u, length);
    EXPECT_EQ(3, getRights->CheckBool(4, u"#5", u"Folder"));
    // The last argument is a bit mask of components, and 15 selects 0 to 3. Component 2 has no
    // answer and the others grant, which gives 1: a missing component does not turn the result
    // into a denial.
    EXPECT_EQ(1, getRights->AdmCheckBool(5, u"#12", u"#5", u"Folder", 15));
    // Mask 7 takes components 0 to 2 with the ranges 1-5, 2-7 and 3-3. With 0 asking for the lower
    // end, the result is 1, the smallest of 1, 2 and 3.
    EXPECT_EQ(0, getRights->AdmCheckLong(6, u"#12", u"#5", u"Folder", 7, 0, n));
    EXPECT_EQ(1, n);
    CStrIterator* adm = nullptr;
    // The strings of the components that have an answer are joined in component order; those
    // without one add nothing.
    EXPECT_EQ(0, getRights->AdmCheckString(7, u"#12", u"#5", u"Folder", 15, adm));
    CSmartRefCountPtr<CStrIterator> admStrings(adm);
    EXPECT_EQ((RightStrings{u"a", u"b"}), static_cast<IntStrIterator*>(adm)->m_Strings);
    SIArray<PrincipalItem> principals;
    EXPECT_EQ(0, getRights->GetPrincipals(u"#5", u"Folder", principals));
    EXPECT_EQ((SIArray<PrincipalItem>{PrincipalItem(u"Everyone", u"#1")}), principals);
    SIArray<ProgIdItem> progIds;
    EXPECT_EQ(0, getRights->GetProgIds(u"#5", u"Folder", progIds));
    EXPECT_EQ(u"Prog.One", progIds.at(0).m_ProgId);
    bool denied = false;
    EXPECT_EQ(0, getRights->CheckExplicitDeny(9, u"#5", denied));
    EXPECT_TRUE(denied);
    SIArray<ExplicitRightItem> rights;
    EXPECT_EQ(0, getRights->AdmGetExplicitRightsBool(u"#5", rights));
    EXPECT_EQ((SIArray<ExplicitRightItem>{ExplicitRightItem(u"#3", u"Folder", 6, 1)}), rights);
    // The same list is passed again and ends up with the new item alone, so the result replaces
    // what the list held.
    EXPECT_EQ(0, getRights->AdmGetExplicitRightsDWord(u"#5", rights));
    EXPECT_EQ((SIArray<ExplicitRightItem>{ExplicitRightItem(u"#4", u"Folder", 7, 70)}), rights);
    EXPECT_EQ(before + 12, Calls());

    FakeCms::Control_var control = Control();
    PLX_PLXs_Batch::BatchInStream_var last = control->lastBatchRequests("Session");
    ASSERT_EQ(1u, last->length());
    // The tag is compared first because the accessor on the next line is valid just for the union
    // member that the tag names.
    EXPECT_EQ(Batch::AdmLoadCacheExplicitDWordInTAG, last[0]._d());
    EXPECT_STREQ(L"#5", last[0].AdmLoadCacheExplicitDWord().ObjectID.in());
}

// At 30,000 ms the stored answer still serves; at 60,000 ms it has expired and the server is asked
// again. The hit in between does not renew the stamp, or the entry would be 30,000 ms old at the
// third check and no second call would follow.
TEST_F(RightsFakeCmsTest, TwoChecksWithin60SecondsAreOneServerCallAndTwoAfter) {
    const unsigned long before = Calls();
    EXPECT_EQ(1, getRights->CheckBool(3, u"#5", u"Folder"));  // the fake grants odd rights
    clock->Advance(30000);
    EXPECT_EQ(1, getRights->CheckBool(3, u"#5", u"Folder"));
    EXPECT_EQ(before + 1, Calls());
    clock->Advance(30000);
    EXPECT_EQ(1, getRights->CheckBool(3, u"#5", u"Folder"));
    EXPECT_EQ(before + 2, Calls());
}

TEST_F(RightsFakeCmsTest, TenPreloadsAreOneRoundTripAtCommit) {
    const unsigned long before = Calls();
    controller->BeginBatch(false);
    for (int i = 0; i < 10; ++i) {
        // Builds "#0" to "#9" from a single digit, which works because i stays below 10.
        const std::u16string object = u"#" + std::u16string(1, char16_t(u'0' + i));
        controller->LoadCacheBool(static_cast<int32_t>(i), object.c_str(), u"Folder");
    }
    EXPECT_EQ(before, Calls());
    controller->CommitBatch();
    EXPECT_EQ(before + 1, Calls());
    FakeCms::Control_var control = Control();
    PLX_PLXs_Batch::BatchInStream_var last = control->lastBatchRequests("Session");
    EXPECT_EQ(10u, last->length());
    EXPECT_EQ(10u, controller->CacheSize());
    // Object "#4" was loaded with right 4 and "#5" with right 5, so the even right is denied and
    // the odd one granted. The unchanged call count below shows that both answers came from the
    // cache.
    EXPECT_EQ(2, getRights->CheckBool(4, u"#4", u"Folder"));
    EXPECT_EQ(1, getRights->CheckBool(5, u"#5", u"Folder"));
    EXPECT_EQ(before + 1, Calls());
}

// Answers belong to requests by position, so the failure in the middle must not shift the third
// answer to the second question. The commit still returns 0: a failed load leaves its entry out,
// whereas a refused change raises.
TEST_F(RightsFakeCmsTest, ABatchWhoseSecondOfThreeFailsStoresTheOthers) {
    Script({Out::Stream({Out::Bool(true), Out::Failure(10503), Out::DWord(1, 3)})});
    controller->BeginBatch(false);
    controller->LoadCacheBool(1, u"#5", u"Folder");
    controller->LoadCacheBool(2, u"#5", u"Folder");
    controller->LoadCacheDWord(3, u"#5", u"Folder");
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_EQ(2u, controller->CacheSize());
}

TEST_F(RightsFakeCmsTest, ChangesTheServerRefusesRaiseAndAcceptedOnesGoInOneRequest) {
    // Changes go straight to the channel; the security context is passed along beside it.
    CSmartRefCountPtr<IntSetRights_impl> setRights(new IntSetRights_impl(channel, security.get()));
    // the fake refuses every change it is not told to accept
    const auto e = Raised([&] { setRights->SetRightBool(1, u"#12", u"#5", u"Folder", true); });
    EXPECT_EQ(42005u, e.get_MessageId());
    // One stream with two answers, because both changes travel in one call. "Not exist" is the
    // answer that counts as an accepted change.
    Script({Out::Stream({Out::NotExist(), Out::NotExist()})});
    const unsigned long before = Calls();
    setRights->BeginBatch();
    // 4 is the status of a change that has been queued and not yet sent. The outcome is known at
    // CommitBatch.
    EXPECT_EQ(4, setRights->SetRightString(2, u"#12", u"#5", u"Folder", u"value"));
    EXPECT_EQ(4, setRights->RemoveRight(3, u"#12", u"#5", u"Folder"));
    EXPECT_EQ(0, setRights->CommitBatch());
    EXPECT_EQ(before + 1, Calls());
    FakeCms::Control_var control = Control();
    PLX_PLXs_Batch::BatchInStream_var last = control->lastBatchRequests("Session");
    ASSERT_EQ(2u, last->length());
    EXPECT_STREQ(L"value", last[0].GrantRightString().RightString.in());
}

TEST_F(RightsFakeCmsTest, TheServersFailuresReachTheCallerMappedAndNothingIsStored) {
    // The reason of the server's exception ends up in the low half of the error code: 0x80040000 +
    // 0x1234 = 0x80041234.
    SetScript(MakeScript(FakeCms::act_abuse, 0x1234));
    EXPECT_EQ(static_cast<HRESULT>(0x80041234u),
              Raised([&] { getRights->CheckBool(1, u"#5", u"Folder"); }).get_ErrorCode());
    // The server does not answer, so the check has to end by raising on the client's side. The
    // hung call is released before the script is changed, so that it does not linger into the next
    // check.
    SetScript(MakeScript(FakeCms::act_hang));
    EXPECT_THROW(getRights->CheckBool(1, u"#5", u"Folder"), Plxlibhelper400::GenericClientException);
    FakeCms::Control_var control = Control();
    control->releaseHung();
    SetScript(MakeScript(FakeCms::act_answer));
    // A failed question must not be cached, not even as a denial. The check that follows therefore
    // asks the server again and gets the grant for the odd right 1.
    EXPECT_EQ(0u, controller->CacheSize());
    EXPECT_EQ(1, getRights->CheckBool(1, u"#5", u"Folder"));
}

// Uses a process of its own, since killing the shared one would break the other tests.
TEST_F(RightsFakeCmsTest, ALostServerFailsTheCommitWhichTheReplacementResends) {
    auto lost = std::make_unique<FakeCmsTest::FakeCmsProcess>();
    CSmartRefCountPtr<IntCacheController_impl> old(
        new IntCacheController_impl(SessionChannel(*lost), nullptr, clock));
    old->BeginBatch(false);
    old->LoadCacheBool(1, u"#5", u"Folder");
    old->LoadCachePrincipals(u"#5", u"Folder");
    lost->Kill();
    EXPECT_THROW(old->CommitBatch(), Plxlibhelper400::GenericClientException);
    // The commit failed as a whole, so nothing was stored, but the old controller keeps its two
    // requests for the replacement to fetch.
    EXPECT_EQ(0u, old->CacheSize());

    const unsigned long before = Calls();
    // The restore both copies the requests and opens the batch, which is why CommitBatch may
    // follow without a BeginBatch. Both loads then go out in one call.
    controller->RestoreBatchInfo(old.get());
    EXPECT_EQ(0, controller->CommitBatch());
    EXPECT_EQ(before + 1, Calls());
    EXPECT_EQ(2u, controller->CacheSize());
}

TEST_F(RightsFakeCmsTest, AnAnswerTagOutsideTheProtocolIsRefused) {
    CORBA::Object_var wide = s_cms->Object("WideBatch");
    // The unchecked narrow skips the type check, so the object is used as a batch whatever it
    // reports about itself.
    PLX_PLXs_Batch_var batch = PLX_PLXs_Batch::_unchecked_narrow(wide.in());
    ChannelPtr wideChannel(new BatchProcessBatch(batch.in()));
    CSmartRefCountPtr<IntCacheController_impl> wideController(
        new IntCacheController_impl(wideChannel, nullptr, clock));
    bool value = false;
    // Both ways into the protocol are covered: a direct check and a committed batch. Neither may
    // store anything from such an answer, hence the empty cache at the end.
    EXPECT_THROW(wideController->Check(1, u"#5", u"Folder", value), Plxlibhelper400::GenericClientException);
    wideController->BeginBatch(false);
    wideController->LoadCacheBool(1, u"#5", u"Folder");
    EXPECT_THROW(wideController->CommitBatch(), Plxlibhelper400::GenericClientException);
    EXPECT_EQ(0u, wideController->CacheSize());
}

}  // namespace
