// The cache controller object over the library's cache controller on an
// in-process channel: each preload and the call it makes, the batch with and
// without a status, reconnect and retry of a commit with a test session, and
// calls through IDispatch.
#include "com_cache_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "atl/com_bstr.h"
#include "rights_com_test_support.h"

namespace {

using namespace RightsComTest;
using ATL::CComBSTR;

// The library's cache controller, remembering what BeginBatch was told.
class RecordingController : public IntCacheController_impl {
  public:
    using IntCacheController_impl::IntCacheController_impl;
    // The flag is stored before the base class runs, so a begin that the library refuses is
    // recorded as well.
    int32_t BeginBatch(bool noStatusWanted) override {
        beginFlags.push_back(noStatusWanted);
        return IntCacheController_impl::BeginBatch(noStatusWanted);
    }
    // One entry for each BeginBatch call in call order; true means the caller passed no status
    // pointer.
    std::vector<bool> beginFlags;
};

typedef CSmartRefCountPtr<RecordingController> ControllerPtr;

// Holds one COM object on a recording controller. The object keeps a pointer to the session
// member, so TearDown releases the object while the fixture's members still exist.
class ComCacheControllerTest : public ::testing::Test {
  protected:
    // The new object starts without a reference, so the AddRef here is the one TearDown gives
    // back. If creation fails, the fatal assertion leaves before the AddRef and m_cache is still
    // null.
    void SetUp() override {
        ASSERT_EQ(S_OK, SComCreateObject(&m_cache));
        m_cache->AddRef();
        m_cache->AttachImplementation(m_controller, kLocale);
        // Clears the thread's error object, so a description read later comes from a call of this
        // test and not from an earlier one.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // A failed SetUp still leads here, which is why the pointer is tested first.
        if (m_cache) m_cache->Release();
        SetErrorInfo(0, nullptr);
    }
    // Every controller made here shares the fixture's channel and clock, so the channel's call
    // count runs on across a reconnect.
    ControllerPtr NewController() {
        return ControllerPtr(new RecordingController(m_channel, nullptr, m_clock));
    }
    ISCacheController* Cache() { return static_cast<ISCacheController*>(m_cache); }
    ISCacheControllerAdmin* Admin() { return static_cast<ISCacheControllerAdmin*>(m_cache); }
    ISBatch* BatchOf() { return static_cast<ISBatch*>(m_cache); }
    // Stands for a login that gives the object a fresh controller. The hook captures the fixture,
    // and m_replacement keeps the new controller so a test can compare its cache with that of
    // m_controller.
    void AttachSession() {
        m_cache->SetSession(&m_session);
        m_session.onReconnect = [this] {
            m_replacement = NewController();
            m_cache->AttachImplementation(m_replacement, kLocale);
        };
    }

    VmTest::TemporaryRegistry m_registry{"rights-com-test"};
    // Channel and clock have to be declared before m_controller: members are initialised in
    // declaration order, and NewController reads both.
    CSmartRefCountPtr<RightsTest::FakeBatchProcess> m_channel{new RightsTest::FakeBatchProcess};
    std::shared_ptr<RightsTest::ManualClock> m_clock = std::make_shared<RightsTest::ManualClock>();
    ControllerPtr m_controller = NewController();
    ControllerPtr m_replacement;
    FakeSession m_session;
    ATL::CComObject<CComCacheController>* m_cache = nullptr;
    CComBSTR m_object{u"#5"}, m_type{u"Folder"}, m_group{u"#12"}, m_empty{u""};
};

}  // namespace

// Runs the table twice: first inside one batch, to show that nothing is sent, then call by call
// without a batch, to see which request each preload makes.
TEST_F(ComCacheControllerTest, EachPreloadQueuesItsCallAndAGroupIdChoosesThePrincipalsOne) {
    // A null group on the admin interface gives the same tag as the plain interface: admin
    // CacheBool with nullptr sends LoadCacheBoolInTAG, while with "#12" it sends
    // AdmLoadCacheBoolInTAG.
    const struct {
        const char* what;
        std::function<HRESULT()> call;
        Batch::BatchInTag tag;
    } cases[] = {
        {"CacheBool", [&] { return Cache()->CacheBool(1, m_object, m_type); }, Batch::LoadCacheBoolInTAG},
        {"CacheLong", [&] { return Cache()->CacheLong(2, m_object, m_type); }, Batch::LoadCacheDWordInTAG},
        {"CacheString", [&] { return Cache()->CacheString(3, m_object, m_type); },
         Batch::LoadCacheStringInTAG},
        {"admin CacheBool, no group", [&] { return Admin()->CacheBool(4, nullptr, m_object, m_type); },
         Batch::LoadCacheBoolInTAG},
        {"admin CacheLong, no group", [&] { return Admin()->CacheLong(5, nullptr, m_object, m_type); },
         Batch::LoadCacheDWordInTAG},
        {"admin CacheString, no group", [&] { return Admin()->CacheString(6, nullptr, m_object, m_type); },
         Batch::LoadCacheStringInTAG},
        {"admin CacheBool", [&] { return Admin()->CacheBool(7, m_group, m_object, m_type); },
         Batch::AdmLoadCacheBoolInTAG},
        {"admin CacheLong, empty group", [&] { return Admin()->CacheLong(8, m_empty, m_object, m_type); },
         Batch::AdmLoadCacheDWordInTAG},
        {"admin CacheString", [&] { return Admin()->CacheString(9, m_group, m_object, m_type); },
         Batch::AdmLoadCacheStringInTAG},
        {"CachePrincipals", [&] { return Admin()->CachePrincipals(m_object, m_type); },
         Batch::PrincipalsInTAG},
        {"CacheProgIds", [&] { return Admin()->CacheProgIds(m_object, m_type); },
         Batch::ProgIdsWithCustomRightsInTAG},
        {"CacheExplicitDeny", [&] { return Admin()->CacheExplicitDeny(10, m_object); },
         Batch::CheckExplicitRightDenyInTAG},
        {"CacheExplicitBool", [&] { return Admin()->CacheExplicitBool(m_object); },
         Batch::AdmLoadCacheExplicitBoolInTAG},
        {"CacheExplicitLong", [&] { return Admin()->CacheExplicitLong(m_object); },
         Batch::AdmLoadCacheExplicitDWordInTAG},
    };
    // Starts as unknown, so the vmSecOK expected below can only come from the call having written
    // it.
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, BatchOf()->Batch(&status));
    EXPECT_EQ(vmSecOK, status);
    for (const auto& c : cases) EXPECT_EQ(S_OK, c.call()) << c.what;
    EXPECT_EQ(0u, m_channel->Calls());
    // Rollback drops the fourteen queued preloads; the call count staying at 0 shows that they
    // were not sent on the way out.
    ASSERT_EQ(S_OK, BatchOf()->Rollback(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(0u, m_channel->Calls());

    // Each preload on its own, sent at once: the first call of its request is its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests are indexed from zero, so the count before the call is also the index of the
        // request it makes: 0 for the first row, 1 for the second.
        const size_t before = m_channel->Calls();
        // The result is ignored because no answer was queued for these calls; only the request
        // that went out matters.
        c.call();
        ASSERT_EQ(before + 1, m_channel->Calls());
        EXPECT_EQ(c.tag, m_channel->Requests(before)[0]._d());
    }
}

TEST_F(ComCacheControllerTest, BatchWithoutAStatusAsksForNoneAndCommitAndRollbackNeedOne) {
    // Batch takes a null status as a request for no status, unlike Commit and Rollback below,
    // which refuse one.
    EXPECT_EQ(S_OK, BatchOf()->Batch(nullptr));
    VmSecStatus status = vmSecOK;
    {
        AssertRecorder asserts;
        // Both refusals come before the batch is touched: it stays open, and the preload and
        // Commit further down still work in it.
        EXPECT_EQ(E_POINTER, BatchOf()->Commit(nullptr));
        EXPECT_EQ(E_POINTER, BatchOf()->Rollback(nullptr));
        EXPECT_EQ((std::vector<std::string>{"Invalid pointer status", "Invalid pointer status"}),
                  asserts.messages);
        EXPECT_EQ(u"Invalid pointer.", TakeErrorDescription());
    }
    EXPECT_EQ(S_OK, Cache()->CacheBool(1, m_object, m_type));
    // The answer has to be queued before Commit, because that is when the preload is sent and its
    // answer stored in the cache.
    m_channel->Answer(Out::Stream({Out::Bool(true)}));
    EXPECT_EQ(S_OK, BatchOf()->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(1u, m_channel->Calls());
    EXPECT_EQ(1u, m_controller->CacheSize());
    EXPECT_EQ(S_OK, BatchOf()->Batch(&status));
    // True comes from Batch(nullptr), false from Batch(&status). This is checked before the misuse
    // below, whose refused begin could add a further entry.
    EXPECT_EQ((std::vector<bool>{true, false}), m_controller->beginFlags);

    // misuse of the batch is the library's failure, reported against ISBatch
    status = vmSecOK;
    // The batch opened just above is still active, so this second begin is refused and the status
    // is overwritten with unknown.
    EXPECT_EQ(kBatchMode, BatchOf()->Batch(&status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(u"Batch is already active.", TakeErrorDescription());
    // Closes the open batch, which makes the Commit that follows the misuse under test.
    EXPECT_EQ(S_OK, BatchOf()->Rollback(&status));
    EXPECT_EQ(kBatchMode, BatchOf()->Commit(&status));
    EXPECT_EQ(u"Batch is not active.", TakeErrorDescription());

    EXPECT_EQ(S_OK, Cache()->Clean());
    EXPECT_EQ(0u, m_controller->CacheSize());
}

TEST_F(ComCacheControllerTest, ACommitThatLostTheSessionIsRestoredOnTheNewControllerAndRetriedOnce) {
    AttachSession();
    ASSERT_EQ(1u, m_session.initializing.size());
    // The session was told of the object when it was set, and it identifies the object by this
    // IUnknown pointer.
    EXPECT_EQ(static_cast<IUnknown*>(Cache()), m_session.initializing[0]);
    VmSecStatus status = vmSecUnknown;
    ASSERT_EQ(S_OK, BatchOf()->Batch(&status));
    ASSERT_EQ(S_OK, Cache()->CacheBool(1, m_object, m_type));
    ASSERT_EQ(S_OK, Admin()->CachePrincipals(m_object, m_type));
    // The channel plays its script in order: the first commit loses the connection, and the retry
    // receives one answer for each of the two queued preloads.
    m_channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
    m_channel->Answer(Out::Stream({Out::Bool(true), Out::Principals({{u"Alice", u"#11"}})}));
    EXPECT_EQ(S_OK, BatchOf()->Commit(&status));
    EXPECT_EQ(vmSecOK, status);
    EXPECT_EQ(1u, m_session.reconnects.size());
    ASSERT_TRUE(m_replacement);
    EXPECT_EQ(2u, m_channel->Calls());
    // The second request carries both preloads again, so the batch was carried over to the new
    // controller before the retry.
    EXPECT_EQ(2u, m_channel->Requests(1).length());
    EXPECT_EQ(2u, m_replacement->CacheSize());  // the answers reached the new session's cache
    EXPECT_EQ(0u, m_controller->CacheSize());

    // A preload's second failure in a row is reported, not retried.
    m_channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
    // One failure is for the first attempt and one for its retry. That adds one reconnect and two
    // calls to the earlier totals, giving 2 and 4.
    m_channel->Fail([] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); });
    EXPECT_EQ(kCommunicationFailure, Cache()->CacheLong(2, m_object, m_type));
    EXPECT_EQ(2u, m_session.reconnects.size());
    EXPECT_EQ(4u, m_channel->Calls());
}

TEST_F(ComCacheControllerTest, WithoutAControllerThePreloadsFailAtOnceAndCleanReportsAnUnknownException) {
    ATL::CComObject<CComCacheController>* bare = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&bare));
    // This pointer holds the only lasting reference to the object; bare is just a second way to
    // reach it and is invalid once held is released.
    ATL::CComPtr<ISCacheController> held(static_cast<ISCacheController*>(bare));
    // AttachImplementation, which normally brings the locale, is not called here, so the locale
    // for the error texts is set directly.
    bare->m_ObjectLocale = kLocale;
    bare->SetSession(&m_session);
    EXPECT_EQ(kInvalidImplementation, held->CacheBool(1, m_object, m_type));
    EXPECT_EQ(u"Invalid internal implementation", TakeErrorDescription());
    VmSecStatus status = vmSecOK;
    EXPECT_EQ(kInvalidImplementation, static_cast<ISBatch*>(bare)->Batch(&status));
    EXPECT_EQ(vmSecUnknown, status);
    EXPECT_EQ(kUnknownException, held->Clean());
    EXPECT_EQ(u"An unknown exception has occurred.", TakeErrorDescription());
    // A missing controller is not treated as a lost session, so no reconnect was tried.
    EXPECT_TRUE(m_session.reconnects.empty());
    ISBatch* batch = nullptr;
    EXPECT_EQ(S_OK, held->GetISBatch(&batch));
    EXPECT_EQ(static_cast<ISBatch*>(bare), batch);
    // GetISBatch hands out a counted reference. If it were kept, the release of held below would
    // not destroy the object.
    batch->Release();
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(S_OK, held->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ISCacheController));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_ISBatch));
    support->Release();
    // Drops the last reference; the session hears of the object's end once.
    held.Release();
    EXPECT_EQ(1u, m_session.terminating.size());
}

TEST_F(ComCacheControllerTest, ThroughIDispatchByName) {
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(S_OK, m_cache->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, InvokeByName(dispatch, u"GetISBatch", {}, &result));
    ASSERT_EQ(VT_DISPATCH, result.vt);
    IDispatch* batch = result.pdispVal;
    // The variant owns the reference to the batch interface and VariantClear gives it up, so the
    // test takes its own first.
    batch->AddRef();
    VariantClear(&result);
    ASSERT_EQ(S_OK, InvokeByName(batch, u"Batch", {}, &result));
    ASSERT_EQ(S_OK, InvokeByName(dispatch, u"CacheBool", {MakeI4(3), MakeText(u"#5"), MakeText(u"Folder")}));
    m_channel->Answer(Out::Stream({Out::Bool(true)}));
    ASSERT_EQ(S_OK, InvokeByName(batch, u"Commit", {}, &result));
    // Through IDispatch the status out-parameter comes back as the call's result, read here as a
    // long.
    EXPECT_EQ(vmSecOK, result.lVal);
    EXPECT_EQ(1u, m_controller->CacheSize());
    ASSERT_EQ(S_OK, InvokeByName(dispatch, u"Clean", {}));
    EXPECT_EQ(0u, m_controller->CacheSize());
    batch->Release();
    dispatch->Release();
}
