// The rights and cache controller objects of a session logged on to the fake
// CMS: checks and lists answered by the CMS, preloads that later checks find
// in the cache, changes in an open batch reaching the CMS only at Commit, and
// a commit on a lost session restored and sent on the reconnected one.
#include <gtest/gtest.h>

#include <string>

#include "../../lib/session/logon_test_support.h"
#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "com_cache_controller.h"
#include "com_rights.h"
#include "rights_com_test_support.h"

namespace {

using ATL::CComBSTR;
using Kestrel400::CSmartRefCountPtr;
using RightsComTest::FakeSession;
using RightsComTest::kLocale;
using SessionTest::ClientSecurityHolder;
// Inside this file Batch now names the wire stub's batch type, whose in stream and request tags
// the tests read back from the fake.
typedef PLX_PLXs_Batch Batch;

// Logs Alice on to the fake CMS and puts one COM rights object over the set and get
// implementations of her session. m_rights, m_admin and m_batch are three interfaces of that same
// object, so a batch opened through one of them collects the changes made through another.
class RightsFakeCmsTest : public SessionTest::LogonSuite {
  protected:
    void SetUp() override {
        LogonSuite::SetUp();
        ASSERT_EQ(1, Logon(SessionTest::kAlice, SessionTest::kAlicePassword, m_security));
        ASSERT_EQ(S_OK, SComCreateObject(&m_rightsObject));
        m_rights = static_cast<ISRights*>(m_rightsObject);
        m_rightsObject->AttachImplementations(m_security->CreateSetRights(), m_security->CreateGetRights(),
                                              kLocale);
        m_rightsObject->QueryInterface(IID_ISRightsAdmin, reinterpret_cast<void**>(&m_admin));
        m_rightsObject->QueryInterface(IID_ISBatch, reinterpret_cast<void**>(&m_batch));
    }
    void TearDown() override {
        // The script and the queued answers are cleared first so that neither is left on the
        // control for what runs next. The COM pointers then go before the session holders, whose
        // sessions made the implementations behind them.
        m_control->clearScript("Session");
        m_control->setBatchAnswers("Session", FakeCms::BatchAnswerQueue());
        m_admin.Release();
        m_batch.Release();
        m_rights.Release();
        m_other.reset();
        m_security.reset();
    }
    unsigned long BatchCalls() { return m_control->batchCalls("Session"); }
    // The CMS answers the next batch with n answers of a right that is not there.
    void AnswerNext(CORBA::ULong n) {
        FakeCms::BatchAnswerQueue queue;
        // One queue entry answers one batch, and its n outputs answer the n requests in it:
        // AnswerNext(2) goes with a batch of two changes. A right that is not there counts as
        // success for a change, so these answers let the commit end in vmSecOK.
        queue.length(1);
        queue[0].length(n);
        for (CORBA::ULong i = 0; i < n; ++i) queue[0][i] = RightsComTest::Out::NotExist();
        m_control->setBatchAnswers("Session", queue);
    }
    static LONG Count(ISPrincipals* p) {
        // Starts at -1 so that a get_Count that fails without writing cannot pass for an empty
        // list.
        LONG n = -1;
        p->get_Count(&n);
        return n;
    }
    // The index counts from 1. A missing item is reported as a test failure but gives an empty
    // text instead of a crash, so the caller's comparison still runs.
    static std::u16string IdOf(ISPrincipals* p, LONG i) {
        ATL::CComPtr<ISPrincipal> item;
        EXPECT_EQ(S_OK, p->get_Item(MakeI4(i), &item));
        CComBSTR id;
        if (item) item->get_id(&id);
        return id ? std::u16string(id) : std::u16string();
    }

    ClientSecurityHolder m_security, m_other;
    // A plain pointer that keeps nothing alive: it may be used while one of the three interface
    // pointers below still holds the object.
    ATL::CComObject<CComRights>* m_rightsObject = nullptr;
    ATL::CComPtr<ISRights> m_rights;
    ATL::CComPtr<ISRightsAdmin> m_admin;
    ATL::CComPtr<ISBatch> m_batch;
    CComBSTR m_object{u"#5"}, m_type{u"Folder"}, m_group{u"#12"};
};

}  // namespace

TEST_F(RightsFakeCmsTest, ChecksAndListsAreAnsweredByTheCms) {
    VmSecStatus status = vmSecUnknown;
    EXPECT_EQ(S_OK, m_rights->CheckBool(3, m_object, m_type, &status));
    EXPECT_EQ(vmSecGranted, status);  // the fake grants odd rights
    EXPECT_EQ(S_OK, m_rights->CheckBool(4, m_object, m_type, &status));
    EXPECT_EQ(vmSecDenied, status);
    // For a long right the fake answers the right's own number as minimum and that number plus one
    // as maximum: right 5 gives 5 and 6, and right 10 in the preload test gives 11.
    LONG minimum = 0, maximum = 0;
    EXPECT_EQ(S_OK, m_rights->CheckLong(5, m_object, m_type, &minimum, &maximum, &status));
    EXPECT_EQ(5, minimum);
    EXPECT_EQ(6, maximum);
    EXPECT_EQ(vmSecOK, status);
    ATL::CComPtr<ISStringEnum> strings;
    EXPECT_EQ(S_OK, m_rights->CheckString(7, m_object, m_type, &strings, &status));
    LONG n = 0;
    strings->get_Count(&n);
    EXPECT_EQ(2, n);  // the object id and type

    ATL::CComPtr<ISPrincipals> principals;
    ASSERT_EQ(S_OK, m_admin->get_Principals(m_object, m_type, &principals));
    ASSERT_EQ(1, Count(principals));
    EXPECT_EQ(u"#5", IdOf(principals, 1));
    // Emptied before its address is passed again, since an out parameter overwrites the raw
    // pointer and the first list would stay referenced.
    principals.Release();
    ASSERT_EQ(S_OK, m_admin->get_ExplicitPrincipals(m_object, &principals));
    ASSERT_EQ(3, Count(principals));
    EXPECT_EQ(u"P1", IdOf(principals, 1));
    EXPECT_EQ(u"P3", IdOf(principals, 3));
    ATL::CComPtr<ISPrincipal> p3;
    // The id is given in lower case while the list holds P3, so a lookup by text ignores case.
    VARIANT key = MakeText(u"p3");
    ASSERT_EQ(S_OK, principals->get_Item(key, &p3));
    VariantClear(&key);
    VARIANT ids, progIds, values;
    VariantInit(&ids);
    VariantInit(&progIds);
    VariantInit(&values);
    ASSERT_EQ(S_OK, p3->GetLimits(&ids, &progIds, &values));
    LONG index = 1;
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, SafeArrayGetElement(values.parray, &index, &value));
    EXPECT_EQ(77, value.lVal);
    // The three VARIANTs own their arrays and must be cleared. The element copied into value is an
    // integer, which owns nothing.
    VariantClear(&ids);
    VariantClear(&progIds);
    VariantClear(&values);

    ATL::CComPtr<ISStringEnum> progIdList;
    ASSERT_EQ(S_OK, m_admin->get_ProgIds(m_object, m_type, &progIdList));
    progIdList->get_Count(&n);
    EXPECT_EQ(1, n);
    VARIANT_BOOL denied = VARIANT_FALSE;
    EXPECT_EQ(S_OK, m_admin->get_ExplicitDeny(7, m_object, &denied));
    EXPECT_EQ(VARIANT_TRUE, denied);
}

TEST_F(RightsFakeCmsTest, PreloadedRightsAreCheckedWithoutARoundTrip) {
    ATL::CComObject<CComCacheController>* cacheObject = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&cacheObject));
    ATL::CComPtr<ISCacheController> cache(static_cast<ISCacheController*>(cacheObject));
    // The cache controller comes from the same session as the rights object's implementations,
    // which is why a right preloaded here is found by the checks through m_rights.
    cacheObject->AttachImplementation(CSmartRefCountPtr<CCacheController>(m_security->GetCacheController()),
                                      kLocale);
    ATL::CComPtr<ISBatch> batch;
    ASSERT_EQ(S_OK, cache->GetISBatch(&batch));
    VmSecStatus status = vmSecUnknown;
    // Counted from here because the total may already include earlier calls: the commit makes it
    // before + 1, and the check after Clean makes it before + 2.
    const unsigned long before = BatchCalls();
    ASSERT_EQ(S_OK, batch->Batch(&status));
    EXPECT_EQ(S_OK, cache->CacheBool(9, m_object, m_type));
    EXPECT_EQ(S_OK, cache->CacheLong(10, m_object, m_type));
    EXPECT_EQ(before, BatchCalls());
    ASSERT_EQ(S_OK, batch->Commit(&status));
    EXPECT_EQ(before + 1, BatchCalls());
    EXPECT_EQ(S_OK, m_rights->CheckBool(9, m_object, m_type, &status));
    EXPECT_EQ(vmSecGranted, status);
    LONG minimum = 0, maximum = 0;
    EXPECT_EQ(S_OK, m_rights->CheckLong(10, m_object, m_type, &minimum, &maximum, &status));
    EXPECT_EQ(11, maximum);
    EXPECT_EQ(before + 1, BatchCalls());  // both from the cache
    // Emptying the cache proves the point from the other side: the same check of right 9 now costs
    // a round trip.
    EXPECT_EQ(S_OK, cache->Clean());
    EXPECT_EQ(S_OK, m_rights->CheckBool(9, m_object, m_type, &status));
    EXPECT_EQ(before + 2, BatchCalls());
}

TEST_F(RightsFakeCmsTest, AChangeInAnOpenBatchReachesTheCmsOnlyAtCommit) {
    VmSecStatus status = vmSecUnknown;
    const unsigned long before = BatchCalls();
    ASSERT_EQ(S_OK, m_batch->Batch(&status));
    EXPECT_EQ(S_OK, m_admin->SetRightBool(1, m_group, m_object, m_type, VARIANT_TRUE));
    EXPECT_EQ(S_OK, m_admin->SetRightString(2, m_group, m_object, m_type, CComBSTR(u"text")));
    EXPECT_EQ(before, BatchCalls());
    // Queued before Commit because the answers go to the next batch that arrives, and with two
    // outputs because two changes are waiting.
    AnswerNext(2);
    ASSERT_EQ(S_OK, m_batch->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(before + 1, BatchCalls());
    Batch::BatchInStream_var sent = m_control->lastBatchRequests("Session");
    ASSERT_EQ(2u, sent->length());
    EXPECT_TRUE(sent[0].GrantRightBool().Grant);
    EXPECT_STREQ(L"text", sent[1].GrantRightString().RightString.in());

    // the CMS refuses a change it is not told to accept
    EXPECT_TRUE(FAILED(m_admin->SetRightBool(1, m_group, m_object, m_type, VARIANT_TRUE)));
    // Taking the description also clears the thread's error object, so this refusal is not seen by
    // a later reader.
    EXPECT_EQ(u"Don't have the right to perform the operation", RightsComTest::TakeErrorDescription());
}

TEST_F(RightsFakeCmsTest, ACommitOnALostSessionIsRestoredAndSentOnTheReconnectedOne) {
    ASSERT_EQ(1, Logon(SessionTest::kBob, SessionTest::kBobPassword, m_other));
    FakeSession session;
    // Runs when the rights object asks its session to reconnect. The script has to go first, or
    // the retry would meet the same exception, and the new implementations come from Bob's
    // session, so the retry travels on another connection.
    session.onReconnect = [&] {
        m_control->clearScript("Session");
        m_rightsObject->AttachSetRights(m_other->CreateSetRights());
        m_rightsObject->AttachGetRights(m_other->CreateGetRights());
    };
    m_rightsObject->SetSession(&session);
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, m_batch->Batch(&status));
    ASSERT_EQ(S_OK, m_admin->SetRightLong(4, m_group, m_object, m_type, 40));
    ASSERT_EQ(S_OK, m_admin->Remove(5, m_group, m_object, m_type));
    // The session's connection is lost: an exception the client cannot read.
    m_control->setScript("Session", SessionTest::Scripted(FakeCms::act_foreign));
    // One set of answers is enough for two calls: the first attempt ends in the scripted
    // exception, and the retry takes the answers.
    AnswerNext(2);
    const unsigned long before = BatchCalls();
    EXPECT_EQ(S_OK, m_batch->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(1u, session.reconnects.size());
    EXPECT_EQ(before + 2, BatchCalls());  // the lost attempt and the retry
    Batch::BatchInStream_var sent = m_control->lastBatchRequests("Session");
    ASSERT_EQ(2u, sent->length());
    // The requests read back are those of the retry: both changes were carried over to the new
    // implementation, with their values and in the order they were made.
    EXPECT_EQ(40u, sent[0].GrantRightDWord().RightValue);
    EXPECT_EQ(Batch::RemoveRightInTAG, sent[1]._d());
    // The rights object still points at the session on this test's stack, so its last reference
    // must go before the test returns. That last release is what the session records as one
    // terminating child.
    m_admin.Release();
    m_batch.Release();
    m_rights.Release();
    EXPECT_EQ(1u, session.terminating.size());
}

TEST_F(RightsFakeCmsTest, ChecksWhoseAnswerCarriesAnExtraOutputAreAnsweredFromTheOnesTheyRead) {
    namespace Out = RightsComTest::Out;
    const struct {
        const char* name;
        Batch::BatchOutChunk answer;
        VmSecStatus status;
    } cases[] = {
        {"granted", Out::Bool(true), vmSecGranted},
        {"denied", Out::Bool(false), vmSecDenied},
        {"not existing", Out::NotExist(), vmSecNotExist},
    };
    // Raised before each check, giving rights 101, 102 and 103, so that no case asks for a right
    // an earlier one has already asked for.
    LONG right = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCms::BatchAnswerQueue queue;
        queue.length(1);
        // The extra output grants. If the check read the last output instead of the first, the
        // denied and not existing cases would come out as granted.
        queue[0] = Out::Stream({c.answer, Out::Bool(true)});
        m_control->setBatchAnswers("Session", queue);
        VmSecStatus status = vmSecUnknown;
        EXPECT_EQ(S_OK, m_rights->CheckBool(++right, m_object, m_type, &status));
        EXPECT_EQ(c.status, status);
    }

    FakeCms::BatchAnswerQueue queue;
    queue.length(1);
    // Here the extra output is the fifth one and it denies, while the first of the four before it
    // grants. A granted result shows that the fifth had no say.
    queue[0] = Out::Stream({Out::AdmBool(0, true), Out::AdmBool(1, false), Out::AdmBool(2, false),
                            Out::AdmBool(3, false), Out::Bool(false)});
    m_control->setBatchAnswers("Session", queue);
    VmSecStatus status = vmSecUnknown;
    EXPECT_EQ(S_OK, m_admin->CheckBool(9, m_group, m_object, m_type, vmAggPrincipalOnObject, &status));
    EXPECT_EQ(vmSecGranted, status);
}
