// The rights object over the library's implementations on an in-process
// channel: checks and their statuses, argument checks in order, the batch,
// reconnect and retry with a test session, and calls through IDispatch.
#include "com_rights.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../trace_capture.h"
#include "atl/com_bstr.h"
#include "rights_com_test_support.h"
#include "scripting_helper.h"

namespace {

using namespace RightsComTest;
using ATL::CComBSTR;
using Kestrel400::SIArray;

// A get-rights implementation whose numeric checks and ProgID query answer
// the statuses the test sets.
class ScriptedGetRights : public IntGetRights_impl {
  public:
    using IntGetRights_impl::IntGetRights_impl;
    // A nonzero bound asks for the maximum and gets 9, zero asks for the minimum and gets 2. The
    // value is filled in whatever status is returned, so a test can see whether a bad status
    // suppresses it.
    int32_t CheckLong(int32_t, const char16_t*, const char16_t*, int bound, int32_t& value) override {
        value = bound ? 9 : 2;
        return bound ? maxStatus : minStatus;
    }
    // Answers like CheckLong above, so the same table of statuses can drive the plain and the
    // admin method.
    int32_t AdmCheckLong(int32_t, const char16_t*, const char16_t*, const char16_t*, int32_t, int bound,
                         int32_t& value) override {
        value = bound ? 9 : 2;
        return bound ? maxStatus : minStatus;
    }
    // Adds an item even when the status reports a failure, which lets a test see whether the
    // caller hands out the contents of a failed query.
    int32_t GetProgIds(const char16_t*, const char16_t*, SIArray<ProgIdItem>& progIds) override {
        progIds.Add(ProgIdItem(u"Prog.Leftover"));
        return progIdsStatus;
    }
    int32_t minStatus = 0;
    int32_t maxStatus = 0;
    int32_t progIdsStatus = 0;
};

// Builds the answer to one admin check: four entries numbered 0 to 3 with the same value, so the
// result does not depend on how they are combined.
Batch::BatchOutStream FourBools(bool value) {
    return Out::Stream(
        {Out::AdmBool(0, value), Out::AdmBool(1, value), Out::AdmBool(2, value), Out::AdmBool(3, value)});
}

// Holds one rights object on a library session whose channel is scripted. TearDown releases the
// object before the members are destroyed, so the session it points to outlives it.
class ComRightsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, SComCreateObject(&m_rights));
        m_rights->AddRef();
        // Both implementations come from the same library session, so changes and checks share one
        // channel and one call count.
        m_rights->AttachImplementations(m_lib.NewSetRights(), m_lib.NewGetRights(), kLocale);
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // Null when SetUp failed or when a test has already released the object itself.
        if (m_rights) m_rights->Release();
        SetErrorInfo(0, nullptr);
    }
    ISRights* Rights() { return static_cast<ISRights*>(m_rights); }
    ISRightsAdmin* Admin() { return static_cast<ISRightsAdmin*>(m_rights); }
    ISBatch* BatchOf() { return static_cast<ISBatch*>(m_rights); }
    size_t Calls() { return m_lib.channel->Calls(); }
    // The session reconnects by attaching the implementations of a new
    // library session on the same channel.
    void AttachSession() {
        // The object is given the session first and the hook is filled in afterwards; the hook is
        // needed only once a call fails. It replaces both implementations, as either kind of call
        // may be the one that is retried.
        m_rights->SetSession(&m_session);
        m_session.onReconnect = [this] {
            m_rights->AttachSetRights(m_lib.NewSetRights());
            m_rights->AttachGetRights(m_lib.NewGetRights());
        };
    }
    // Queues one lost connection. Queued twice, it fails the first attempt and also the retry
    // after the reconnect.
    static void FailWithCommunication(RightsTest::FakeBatchProcess& channel) {
        channel.Fail([] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); });
    }

    VmTest::TemporaryRegistry m_registry{"rights-com-test"};
    LibrarySession m_lib;
    FakeSession m_session;
    ATL::CComObject<CComRights>* m_rights = nullptr;
    CComBSTR m_object{u"#5"}, m_type{u"Folder"}, m_group{u"#12"};
};

}  // namespace

TEST_F(ComRightsTest, ChecksAnswerTheLibrarysStatusesAndValues) {
    // Answers are used up in the order they are queued, so this order has to match the order of
    // the calls below.
    m_lib.channel->Answer(Out::Stream({Out::Bool(true)}));
    m_lib.channel->Answer(Out::Stream({Out::NotExist()}));
    m_lib.channel->Answer(Out::Stream({Out::DWord(4, 8)}));
    m_lib.channel->Answer(Out::Stream({Out::Strings({u"s1", u"s2"})}));
    m_lib.channel->Answer(FourBools(false));
    VmSecStatus status = vmSecOK;
    EXPECT_EQ(S_OK, Rights()->CheckBool(1, m_object, m_type, &status));
    EXPECT_EQ(vmSecGranted, status);
    EXPECT_EQ(S_OK, Rights()->CheckBool(2, m_object, m_type, &status));
    EXPECT_EQ(vmSecNotExist, status);
    // Neither bound is -1 in the answer, so the 4 and 8 below must have been written by the call.
    LONG minimum = -1, maximum = -1;
    EXPECT_EQ(S_OK, Rights()->CheckLong(3, m_object, m_type, &minimum, &maximum, &status));
    EXPECT_EQ(4, minimum);
    EXPECT_EQ(8, maximum);
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(3u, Calls());  // both bounds from one answer
    ISStringEnum* strings = nullptr;
    EXPECT_EQ(S_OK, Rights()->CheckString(4, m_object, m_type, &strings, &status));
    ASSERT_NE(nullptr, strings);
    LONG n = 0;
    EXPECT_EQ(S_OK, strings->get_Count(&n));
    EXPECT_EQ(2, n);
    CComBSTR second;
    // Items count from one: item 2 of s1 and s2 is s2.
    EXPECT_EQ(S_OK, strings->get_Item(MakeI4(2), &second));
    EXPECT_EQ(u"s2", std::u16string(second));
    strings->Release();
    // The four denied entries queued last answer this single admin check, which combines them into
    // one status.
    EXPECT_EQ(S_OK, Admin()->CheckBool(5, m_group, m_object, m_type, vmAggEffective, &status));
    EXPECT_EQ(vmSecDenied, status);
    VARIANT_BOOL denied = VARIANT_FALSE;
    m_lib.channel->Answer(Out::Stream({Out::Denied(true)}));
    EXPECT_EQ(S_OK, Admin()->get_ExplicitDeny(6, m_object, &denied));
    EXPECT_EQ(VARIANT_TRUE, denied);
}

// Where several pointers of a call are null, the assertion message shows which one is looked at
// first; the expected order is that of the parameters.
TEST_F(ComRightsTest, NullOutPointersAreRefusedInOrderBeforeAnythingIsSent) {
    VmSecStatus status = vmSecOK;
    LONG value = 0;
    ISStringEnum* strings = nullptr;
    struct Case {
        const char* assertion;
        std::function<HRESULT()> call;
    } const cases[] = {
        {"Invalid pointer status", [&] { return Rights()->CheckBool(1, m_object, m_type, nullptr); }},
        {"Invalid pointer pMin",
         [&] { return Rights()->CheckLong(1, m_object, m_type, nullptr, nullptr, nullptr); }},
        {"Invalid pointer pMax",
         [&] { return Rights()->CheckLong(1, m_object, m_type, &value, nullptr, nullptr); }},
        {"Invalid pointer status",
         [&] { return Rights()->CheckLong(1, m_object, m_type, &value, &value, nullptr); }},
        {"Invalid pointer propNameEnum",
         [&] { return Rights()->CheckString(1, m_object, m_type, nullptr, nullptr); }},
        {"Invalid pointer status",
         [&] { return Rights()->CheckString(1, m_object, m_type, &strings, nullptr); }},
        // the pointers are checked before the aggregation
        {"Invalid pointer status",
         [&] { return Admin()->CheckBool(1, m_group, m_object, m_type, VmRightAggregation(0), nullptr); }},
        {"Invalid pointer pMin",
         [&] {
             // Aggregation 0 is invalid too, so E_POINTER instead of E_INVALIDARG shows that the
             // pointers are checked first.
             return Admin()->CheckLong(1, m_group, m_object, m_type, VmRightAggregation(0), nullptr, &value,
                                       &status);
         }},
        {"Invalid pointer pMax",
         [&] {
             // Both pMax and status are null here, and pMax must be the one reported.
             return Admin()->CheckLong(1, m_group, m_object, m_type, vmAggSet, &value, nullptr, nullptr);
         }},
        {"Invalid pointer status",
         [&] { return Admin()->CheckLong(1, m_group, m_object, m_type, vmAggSet, &value, &value, nullptr); }},
        {"Invalid pointer propNameEnum",
         [&] { return Admin()->CheckString(1, m_group, m_object, m_type, vmAggSet, nullptr, &status); }},
        {"Invalid pointer status",
         [&] { return Admin()->CheckString(1, m_group, m_object, m_type, vmAggSet, &strings, nullptr); }},
        {"Invalid pointer progIdsCollection",
         [&] { return Admin()->get_ProgIds(m_object, m_type, nullptr); }},
        {"Invalid pointer bDenied", [&] { return Admin()->get_ExplicitDeny(1, m_object, nullptr); }},
        {"Invalid pointer principalsCollection",
         [&] { return Admin()->get_Principals(m_object, m_type, nullptr); }},
        {"Invalid pointer principalsCollection",
         [&] { return Admin()->get_ExplicitPrincipals(m_object, nullptr); }},
        {"Invalid pointer ibatch", [&] { return Admin()->GetISBatch(nullptr); }},
        {"Invalid pointer status", [&] { return BatchOf()->Batch(nullptr); }},
        {"Invalid pointer status", [&] { return BatchOf()->Commit(nullptr); }},
        {"Invalid pointer status", [&] { return BatchOf()->Rollback(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assertion);
        // A new recorder for each case, so messages[0] is the first assertion of this call and not
        // one left from the row before.
        AssertRecorder asserts;
        EXPECT_EQ(E_POINTER, c.call());
        ASSERT_FALSE(asserts.messages.empty());
        EXPECT_EQ(c.assertion, asserts.messages[0]);
        EXPECT_EQ(u"Invalid pointer.", TakeErrorDescription());
    }
    EXPECT_EQ(0u, Calls());
    // The cases that passed a valid enumeration pointer with a null status left it untouched, so
    // there is nothing to release.
    EXPECT_EQ(nullptr, strings);
}

TEST_F(ComRightsTest, AggregationsOutsideOneTo31AreRefusedBeforeAnythingIsSent) {
    const struct {
        LONG aggregation;
        // The refused values include both neighbours of the range, 0 and 32, and the accepted ones
        // are its two ends, 1 and 31.
        bool accepted;
    } cases[] = {{0, false}, {32, false}, {-1, false}, {1, true}, {31, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aggregation);
        const VmRightAggregation aggregation = static_cast<VmRightAggregation>(c.aggregation);
        const size_t before = Calls();
        VmSecStatus status = vmSecOK;
        LONG minimum = 0, maximum = 0;
        ISStringEnum* strings = nullptr;
        // The accepted rounds repeat the same checks. Answers cached in the round for 1 would
        // serve the round for 31 without a request, and its count of three calls would not be
        // reached.
        m_lib.controller->Clean();
        // A refused round leaves its three answers in the queue. That does no harm, because every
        // round queues them in the same order, bool, number, strings, and an accepted round takes
        // the next three in that order.
        m_lib.channel->Answer(FourBools(true));
        m_lib.channel->Answer(Out::Stream({Out::AdmDWord(0, 1, 2), Out::AdmDWord(1, 1, 2),
                                           Out::AdmDWord(2, 1, 2), Out::AdmDWord(3, 1, 2)}));
        m_lib.channel->Answer(Out::Stream({Out::AdmStrings(0, {u"a"}), Out::AdmStrings(1, {}),
                                           Out::AdmStrings(2, {}), Out::AdmStrings(3, {})}));
        const HRESULT expected = c.accepted ? S_OK : E_INVALIDARG;
        EXPECT_EQ(expected, Admin()->CheckBool(1, m_group, m_object, m_type, aggregation, &status));
        if (!c.accepted) {
            EXPECT_EQ(u"One or more arguments are invalid.", TakeErrorDescription());
        }
        EXPECT_EQ(expected,
                  Admin()->CheckLong(2, m_group, m_object, m_type, aggregation, &minimum, &maximum, &status));
        EXPECT_EQ(expected,
                  Admin()->CheckString(3, m_group, m_object, m_type, aggregation, &strings, &status));
        // The pointer is still null after a refusal; after an accepted call the test owns the
        // collection.
        if (strings) strings->Release();
        // An accepted round makes one request for each of its three checks, a refused round none.
        EXPECT_EQ(c.accepted ? before + 3 : before, Calls());
    }
}

TEST_F(ComRightsTest, NumericChecksReportTheWorseStatusOfTheirTwoQueries) {
    CSmartRefCountPtr<ScriptedGetRights> scripted(new ScriptedGetRights(m_lib.security.get()));
    // Only the get side is replaced, as the numeric checks do not use the set side.
    m_rights->AttachGetRights(scripted);
    const struct {
        // Status 0 is good, 3 means not existing and -1 means unknown, in rising order of badness.
        // The pair 3 and -1 therefore gives unknown, and so does -1 and 3: the order of the
        // queries does not matter.
        int32_t minimum, maximum;
        VmSecStatus status;
    } cases[] = {{0, 0, vmSecOK},       {3, 0, vmSecNotExist}, {0, 3, vmSecNotExist},
                 {-1, 0, vmSecUnknown}, {3, -1, vmSecUnknown}, {-1, 3, vmSecUnknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + "/" + std::to_string(c.maximum));
        scripted->minStatus = c.minimum;
        scripted->maxStatus = c.maximum;
        LONG minimum = 0, maximum = 0;
        VmSecStatus status = vmSecOK;
        EXPECT_EQ(S_OK, Rights()->CheckLong(1, m_object, m_type, &minimum, &maximum, &status));
        EXPECT_EQ(c.status, status);
        // Both bounds are delivered even when the status is bad, 2 from the minimum query and 9
        // from the maximum query.
        EXPECT_EQ(2, minimum);
        EXPECT_EQ(9, maximum);
        // Reset so that the admin check has to write the status itself and cannot pass on what the
        // plain check left.
        status = vmSecOK;
        EXPECT_EQ(S_OK,
                  Admin()->CheckLong(1, m_group, m_object, m_type, vmAggSet, &minimum, &maximum, &status));
        EXPECT_EQ(c.status, status);
    }
}

TEST_F(ComRightsTest, ProgIdsOfAFailedQueryAreAFailureAndOfAnObjectWithoutAnyAnEmptyCollection) {
    m_lib.channel->Answer(Out::Stream({Out::ProgIds({u"Prog.One", u"Prog.Two"})}));
    ISStringEnum* progIds = nullptr;
    ASSERT_EQ(S_OK, Admin()->get_ProgIds(m_object, m_type, &progIds));
    LONG n = 0;
    progIds->get_Count(&n);
    EXPECT_EQ(2, n);
    progIds->Release();
    // Cleared after the release, so the null check after the failing call below says something
    // about that call.
    progIds = nullptr;

    CSmartRefCountPtr<ScriptedGetRights> scripted(new ScriptedGetRights(m_lib.security.get()));
    m_rights->AttachGetRights(scripted);
    scripted->progIdsStatus = -1;
    // The scripted query added an item before it failed; the caller gets an error and no
    // collection, so that item is not handed out.
    EXPECT_EQ(static_cast<HRESULT>(0x80042A01u), Admin()->get_ProgIds(m_object, m_type, &progIds));
    EXPECT_EQ(u"Failed to get Right from server.", TakeErrorDescription());
    EXPECT_EQ(nullptr, progIds);
    scripted->progIdsStatus = 3;  // the object has none
    // Status 3 is not a failure: the collection is built from whatever the query put in the list,
    // here the one item the scripted implementation adds.
    ASSERT_EQ(S_OK, Admin()->get_ProgIds(m_object, m_type, &progIds));
    progIds->get_Count(&n);
    EXPECT_EQ(1, n);  // what the answer holds
    progIds->Release();
}

TEST_F(ComRightsTest, WithoutImplementationsEveryMethodFailsAtOnceWithStatusUnknown) {
    ATL::CComObject<CComRights>* bare = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&bare));
    // The object is created without a reference, so this pointer is its sole owner; bare remains
    // usable only as long as held keeps it.
    ATL::CComPtr<ISRights> held(static_cast<ISRights*>(bare));
    // Set by hand because no Attach call brings the locale here, and the error texts are looked up
    // with it.
    bare->m_ObjectLocale = kLocale;
    bare->SetSession(&m_session);
    VmSecStatus status = vmSecOK;
    EXPECT_EQ(kInvalidImplementation, held->CheckBool(1, m_object, m_type, &status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(u"Invalid internal implementation", TakeErrorDescription());
    status = vmSecOK;
    EXPECT_EQ(kInvalidImplementation, static_cast<ISBatch*>(bare)->Commit(&status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(kInvalidImplementation,
              static_cast<ISRightsAdmin*>(bare)->SetRightBool(1, m_group, m_object, m_type, VARIANT_TRUE));
    // Missing implementations end the call directly; a session is present, yet it is not asked to
    // reconnect.
    EXPECT_TRUE(m_session.reconnects.empty());
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(S_OK, held->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    for (const IID* iid : {&IID_ISRights, &IID_ISRightsAdmin, &IID_ISBatch})
        EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(*iid));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IDispatch));
    support->Release();
    ASSERT_EQ(1u, m_session.initializing.size());
    // The cast goes through ISBatch because the object has several COM interfaces as bases and a
    // direct cast to IUnknown would be ambiguous. The session was given the pointer of this base.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ISBatch*>(bare)), m_session.initializing[0]);
    held.Release();
    EXPECT_EQ(1u, m_session.terminating.size());
    // The object took a reference on its session and gave it back when it was destroyed.
    EXPECT_EQ(0u, m_session.refs);
}

TEST_F(ComRightsTest, ChangesInAnOpenBatchAreSentAtCommitAndBatchMisuseIsReported) {
    VmSecStatus status = vmSecUnknown;
    EXPECT_EQ(S_OK, BatchOf()->Batch(&status));
    EXPECT_EQ(vmSecOK, status);
    // In an open batch a change only joins the queue, so S_OK here means accepted, not carried
    // out. The call count is still 0 after all three.
    EXPECT_EQ(S_OK, Admin()->SetRightBool(1, m_group, m_object, m_type, VARIANT_TRUE));
    EXPECT_EQ(S_OK, Admin()->SetRightLong(2, m_group, m_object, m_type, 40));
    EXPECT_EQ(S_OK, Admin()->Remove(3, m_group, m_object, m_type));
    EXPECT_EQ(0u, Calls());
    // One answer for each queued change, in the same order. Not-exist entries do not spoil the
    // commit, whose status is still vmSecOK.
    m_lib.channel->Answer(Out::Stream({Out::NotExist(), Out::NotExist(), Out::NotExist()}));
    EXPECT_EQ(S_OK, BatchOf()->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    ASSERT_EQ(1u, Calls());
    const Batch::BatchInStream sent = m_lib.channel->Requests(0);
    // The request keeps the order in which the changes were made: grant, numeric grant with the
    // value 40, removal.
    ASSERT_EQ(3u, sent.length());
    EXPECT_EQ(Batch::GrantRightBoolInTAG, sent[0]._d());
    EXPECT_EQ(40u, sent[1].GrantRightDWord().RightValue);
    EXPECT_EQ(Batch::RemoveRightInTAG, sent[2]._d());

    // The session is attached before the misuse, so that the empty reconnect list at the end
    // proves that misuse does not cause a reconnect.
    AttachSession();
    const struct {
        const char* what;
        std::function<HRESULT(VmSecStatus*)> call;
        const char16_t* description;
    } misuse[] = {
        {"commit without a batch", [&](VmSecStatus* s) { return BatchOf()->Commit(s); },
         u"Batch is not active."},
        {"rollback without a batch", [&](VmSecStatus* s) { return BatchOf()->Rollback(s); },
         u"Batch is not active."},
    };
    for (const auto& m : misuse) {
        SCOPED_TRACE(m.what);
        // Reset before each call, so unknown afterwards shows that the failing call wrote the
        // status.
        status = vmSecOK;
        EXPECT_EQ(kBatchMode, m.call(&status));
        EXPECT_EQ(vmSecUnknown, status);
        EXPECT_EQ(m.description, TakeErrorDescription());
    }
    EXPECT_EQ(S_OK, BatchOf()->Batch(&status));
    // The refused second begin leaves the first batch open, which is why the Rollback after it
    // succeeds.
    EXPECT_EQ(kBatchMode, BatchOf()->Batch(&status));
    EXPECT_EQ(u"Batch is already active.", TakeErrorDescription());
    EXPECT_EQ(S_OK, BatchOf()->Rollback(&status));
    EXPECT_TRUE(m_session.reconnects.empty());  // no reconnect for misuse
    // Still the one request of the first commit; neither the misuse nor the empty batch that was
    // rolled back sent anything.
    EXPECT_EQ(1u, Calls());
}

TEST_F(ComRightsTest, ACommitThatLostTheSessionIsRestoredOnTheNewImplementationAndRetriedOnce) {
    AttachSession();
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, BatchOf()->Batch(&status));
    ASSERT_EQ(S_OK, Admin()->SetRightLong(7, m_group, m_object, m_type, 1));
    ASSERT_EQ(S_OK, Admin()->SetRightString(8, m_group, m_object, m_type, CComBSTR(u"v")));
    // The failure takes the first commit and the answer its retry. The answer has two entries
    // because the restored batch holds both changes.
    FailWithCommunication(*m_lib.channel);
    m_lib.channel->Answer(Out::Stream({Out::NotExist(), Out::NotExist()}));
    EXPECT_EQ(S_OK, BatchOf()->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    ASSERT_EQ(1u, m_session.reconnects.size());
    // The session is told which object needs the reconnect, by the same IUnknown pointer as at its
    // start.
    EXPECT_EQ(static_cast<IUnknown*>(BatchOf()), m_session.reconnects[0]);
    ASSERT_EQ(2u, Calls());
    EXPECT_EQ(2u, m_lib.channel->Requests(1).length());  // the restored batch

    // A second failure in a row is reported, not retried.
    ASSERT_EQ(S_OK, BatchOf()->Batch(&status));
    ASSERT_EQ(S_OK, Admin()->SetRightLong(7, m_group, m_object, m_type, 1));
    FailWithCommunication(*m_lib.channel);
    FailWithCommunication(*m_lib.channel);
    status = vmSecOK;
    EXPECT_EQ(kCommunicationFailure, BatchOf()->Commit(&status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(2u, m_session.reconnects.size());
    // Two calls from the first commit and two from this one; the second failure did not start a
    // third attempt.
    EXPECT_EQ(4u, Calls());

    // A refused reconnect ends the call with its result.
    m_session.reconnectResult = static_cast<HRESULT>(0x80042A70u);
    FailWithCommunication(*m_lib.channel);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A70u), Rights()->CheckBool(1, m_object, m_type, &status));
    EXPECT_EQ(5u, Calls());
}

TEST_F(ComRightsTest, AChecksLostSessionIsReconnectedAndTheCheckRunsOnTheNewImplementation) {
    AttachSession();
    FailWithCommunication(*m_lib.channel);
    // The retry gets this answer. It arrives through the implementation attached by the hook, as
    // that one uses the same channel.
    m_lib.channel->Answer(Out::Stream({Out::Bool(true)}));
    VmSecStatus status = vmSecOK;
    EXPECT_EQ(S_OK, Rights()->CheckBool(1, m_object, m_type, &status));
    EXPECT_EQ(vmSecGranted, status);
    EXPECT_EQ(1u, m_session.reconnects.size());
    // another library failure is reported at once
    m_lib.channel->Answer(Out::Stream({Out::Failure(10503, Batch::GrantRightBoolInTAG)}));
    // A refusal by the server is an answer, not a lost connection, so the reconnect count stays at
    // 1.
    EXPECT_TRUE(FAILED(Admin()->SetRightBool(1, m_group, m_object, m_type, VARIANT_FALSE)));
    EXPECT_EQ(u"Don't have the right to perform the operation", TakeErrorDescription());
    EXPECT_EQ(1u, m_session.reconnects.size());
}

TEST_F(ComRightsTest, PrincipalsCollectionsFromTheLibrarysAnswers) {
    m_lib.channel->Answer(Out::Stream({Out::Principals({{u"Alice", u"#11"}, {u"Bob", u"#12"}})}));
    ISPrincipals* principals = nullptr;
    ASSERT_EQ(S_OK, Admin()->get_Principals(m_object, m_type, &principals));
    LONG n = 0;
    principals->get_Count(&n);
    EXPECT_EQ(2, n);
    ISPrincipal* bob = nullptr;
    // The key is written in lower case while the answer says Bob: the lookup by text ignores case.
    VARIANT key = MakeText(u"bob");
    ASSERT_EQ(S_OK, principals->get_Item(key, &bob));
    VariantClear(&key);
    CComBSTR name;
    bob->get_Name(&name);
    // The principal is found by the first text of its pair, but get_Name returns the second, here
    // #12.
    EXPECT_EQ(u"#12", std::u16string(name));
    bob->Release();
    principals->Release();

    m_lib.channel->Answer(Out::Stream({Out::Principals({})}));
    // Asks about a different object than the first query, so the two principals already fetched
    // for #5 cannot serve as the answer.
    ASSERT_EQ(S_OK, Admin()->get_Principals(CComBSTR(u"#6"), m_type, &principals));
    principals->get_Count(&n);
    EXPECT_EQ(0, n);  // nothing there: an empty collection
    principals->Release();

    // The explicit principals are gathered from two requests, one for yes/no rights and one for
    // numeric limits. Both answers name #3, so they are merged into a single principal.
    m_lib.channel->Answer(Out::Stream({Out::ExplicitBool(u"#3", 6, true)}));
    m_lib.channel->Answer(Out::Stream({Out::ExplicitDWord(u"#3", 7, 70)}));
    ASSERT_EQ(S_OK, Admin()->get_ExplicitPrincipals(m_object, &principals));
    principals->get_Count(&n);
    EXPECT_EQ(1, n);  // one principal with one right and one limit
    ISPrincipal* p = nullptr;
    ASSERT_EQ(S_OK, principals->get_Item(MakeI4(1), &p));
    VARIANT ids, progIds, values;
    VariantInit(&ids);
    VariantInit(&progIds);
    VariantInit(&values);
    ASSERT_EQ(S_OK, p->GetLimits(&ids, &progIds, &values));
    LONG upper = 0;
    SafeArrayGetUBound(values.parray, 1, &upper);
    EXPECT_EQ(1, upper);
    // GetLimits filled these variants with arrays that now belong to the test; clearing the
    // variants frees them.
    VariantClear(&ids);
    VariantClear(&progIds);
    VariantClear(&values);
    p->Release();
    principals->Release();
}

TEST_F(ComRightsTest, ThroughIDispatchByNameAsAScriptCalls) {
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(S_OK, m_rights->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    m_lib.channel->Answer(Out::Stream({Out::Bool(true)}));
    VARIANT result;
    VariantInit(&result);
    // Member names are matched without regard to case, as a script expects. The status, the last
    // out-parameter, is left out and comes back as the result.
    ASSERT_EQ(S_OK, InvokeByName(dispatch, u"checkbool", {MakeI4(1), MakeText(u"#5"), MakeText(u"Folder")},
                                 &result));
    EXPECT_EQ(vmSecGranted, result.lVal);
    // The odd start value of status shows that the call writes through the reference, since
    // vmSecOK is expected afterwards.
    LONG minimum = 0, maximum = 0, status = -5;
    m_lib.channel->Answer(Out::Stream({Out::DWord(3, 6)}));
    // Here all three out-parameters, the status included, are passed by reference instead of being
    // taken from the result.
    ASSERT_EQ(S_OK, InvokeByName(dispatch, u"CheckLong",
                                 {MakeI4(2), MakeText(u"#5"), MakeText(u"Folder"), RefTo(VT_I4, &minimum),
                                  RefTo(VT_I4, &maximum), RefTo(VT_I4, &status)}));
    EXPECT_EQ(3, minimum);
    EXPECT_EQ(6, maximum);
    EXPECT_EQ(vmSecOK, status);

    // The scripting helper reaches the other interfaces of the object by name.
    ATL::CComObject<CScriptingHelper>* helper = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&helper));
    // Takes the first reference to the new helper and releases it at the end of the test.
    ATL::CComPtr<ISScriptingHelper> heldHelper(static_cast<ISScriptingHelper*>(helper));
    IDispatch* batch = nullptr;
    ASSERT_EQ(S_OK, helper->GetInterface(dispatch, CComBSTR(u"ISBatch"), &batch));
    // The helper returns the batch interface of this same object, not a wrapper, so the Batch and
    // Commit calls below act on the batch that the admin calls fill.
    EXPECT_EQ(static_cast<void*>(BatchOf()), static_cast<void*>(batch));
    IDispatch* admin = nullptr;
    ASSERT_EQ(S_OK, helper->GetInterface(dispatch, CComBSTR(u"ISRightsAdmin"), &admin));
    ASSERT_EQ(S_OK, InvokeByName(batch, u"Batch", {}, &result));
    EXPECT_EQ(vmSecOK, result.lVal);
    // The last argument is a long that is converted to a VARIANT_BOOL; -1 is VARIANT_TRUE, so the
    // request sent later has Grant set.
    ASSERT_EQ(S_OK,
              InvokeByName(admin, u"SetRightBool",
                           {MakeI4(1), MakeText(u"#12"), MakeText(u"#5"), MakeText(u"Folder"), MakeI4(-1)}));
    EXPECT_EQ(2u, Calls());  // the change waits for the commit
    m_lib.channel->Answer(Out::Stream({Out::NotExist()}));
    ASSERT_EQ(S_OK, InvokeByName(batch, u"Commit", {}, &result));
    EXPECT_EQ(3u, Calls());
    // Requests count from zero: 0 and 1 were the two checks, 2 is the commit.
    EXPECT_TRUE(m_lib.channel->Requests(2)[0].GrantRightBool().Grant);

    // A failure reaches the script with the error object's text.
    std::u16string description;
    // The commit above closed the batch, so this one is misuse. Invoke reports the general
    // exception code and passes the text in the description.
    EXPECT_EQ(DISP_E_EXCEPTION, InvokeByName(batch, u"Commit", {}, &result, &description));
    EXPECT_EQ(u"Batch is not active.", description);
    // Aggregation 32 lies just past the accepted range, so the call is refused and the count of
    // requests does not matter here.
    EXPECT_EQ(DISP_E_EXCEPTION,
              InvokeByName(admin, u"CheckBool",
                           {MakeI4(1), MakeText(u"#12"), MakeText(u"#5"), MakeText(u"Folder"), MakeI4(32)},
                           &result, &description));
    EXPECT_EQ(u"One or more arguments are invalid.", description);
    admin->Release();
    batch->Release();
    dispatch->Release();
}

TEST_F(ComRightsTest, TheQueriesAndTheDestructorAreTraced) {
    TraceCapture trace("com_rights.cpp=3");
    // Taken as text while the object is alive, because the expected lines are put together after
    // it is gone.
    const std::string self = TraceCapture::Address(static_cast<CComRights*>(m_rights));
    m_lib.channel->Answer(Out::Stream({Out::Denied(false)}));
    // Starts as true because the entry line prints the value the caller passed in: [true] on the
    // way in, [false] once the answer has been written.
    VARIANT_BOOL denied = VARIANT_TRUE;
    ASSERT_EQ(S_OK, Admin()->get_ExplicitDeny(6, m_object, &denied));
    m_lib.channel->Answer(Out::Stream({Out::ProgIds({u"Prog.One"})}));
    ISStringEnum* progIds = nullptr;
    ASSERT_EQ(S_OK, Admin()->get_ProgIds(m_object, m_type, &progIds));
    // The address must be noted before the release, as the exit line of get_ProgIds prints it.
    const std::string collection = TraceCapture::Address(progIds);
    progIds->Release();
    EXPECT_EQ(E_POINTER, Admin()->get_ProgIds(m_object, m_type, nullptr));
    // Drops the last reference inside the capture so that the destructor's line is recorded. The
    // pointer is then cleared, or TearDown would release the object a second time.
    m_rights->Release();
    m_rights = nullptr;
    const std::vector<std::string> expected = {
        "IN:\t[CComRights::get_ExplicitDeny]\t[" + self + "]\t[-]\t[6] [#5] [true]",
        "OUT:\t[CComRights::get_ExplicitDeny]\t[" + self + "]\t[0]\t[6] [#5] [false]",
        "IN:\t[CComRights::get_ProgIds]\t[" + self + "]\t[-]\t[#5] [Folder]",
        "OUT:\t[CComRights::get_ProgIds]\t[" + self + "]\t[0]\t[#5] [Folder] [" + collection + "]",
        "IN:\t[CComRights::get_ProgIds]\t[" + self + "]\t[-]\t[#5] [Folder]",
        "OUT:\t[CComRights::get_ProgIds]\t[" + self + "]\t[" + TraceCapture::Number(E_POINTER) +
            "]\t[#5] [Folder] []",
        ":\t[~Destructor: CComRights]\t[" + self + "]\t",
    };
    // The null out-pointer's diagnostic assertion is traced between its call's lines.
    std::vector<std::string> lines = trace.Take();
    // Stops the test before index 5 is read when too few lines were traced.
    ASSERT_GT(lines.size(), 5u);
    // Searching backwards from position 0 can match only at the very start, so this compares the
    // beginning and leaves the source line number and the rest open.
    EXPECT_EQ(lines[5].rfind("Assertion failed: Invalid pointer progIdsCollection (src/com/rights/com_rights.cpp(", 0),
              0u)
        << lines[5];
    lines.erase(lines.begin() + 5);
    EXPECT_EQ(expected, lines);
}
