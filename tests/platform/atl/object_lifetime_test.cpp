// Creation and destruction of objects: counts, the object lock, FinalConstruct
// and FinalRelease.
#include <atomic>
#include <thread>

#include "atl_test_support.h"

namespace {

struct Events {
    int constructed = 0;
    int destroyed = 0;
    int finalConstructs = 0;
    int finalReleases = 0;
    // Stays at -1 until FinalConstruct has run, so a real count of 0 could be told apart.
    LONG countInFinalConstruct = -1;
    // Starts at 0 so that a nonzero value proves that the Release inside FinalRelease ran and did
    // not reach zero.
    ULONG releaseInFinalRelease = 0;
};
Events g_events;
HRESULT g_finalConstructResult = S_OK;
bool g_refInFinalRelease = false;
bool g_refInFinalConstruct = false;

class CLifetime : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>, public IFoo {
  public:
    // DECLARE_PROTECT_FINAL_CONSTRUCT holds the count up by one while FinalConstruct runs. The
    // reference taken there then moves it from 1 to 2 and back, never to 0, which would delete the
    // object in the middle of its creation.
    BEGIN_COM_MAP(CLifetime)
    COM_INTERFACE_ENTRY(IFoo)
    END_COM_MAP()
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    CLifetime() { ++g_events.constructed; }
    virtual ~CLifetime() { ++g_events.destroyed; }

    HRESULT FinalConstruct() {
        ++g_events.finalConstructs;
        g_events.countInFinalConstruct = m_dwRef;
        if (g_refInFinalConstruct) {  // a reference taken and dropped must not destroy the object
            GetUnknown()->AddRef();
            GetUnknown()->Release();
        }
        return g_finalConstructResult;
    }
    void FinalRelease() {
        ++g_events.finalReleases;
        if (g_refInFinalRelease) {
            // At this point the count has already fallen to zero once. If this pair brought it to
            // zero again, a second delete would begin inside the first.
            GetUnknown()->AddRef();
            g_events.releaseInFinalRelease = GetUnknown()->Release();
        }
    }

    STDMETHOD(Foo)(LONG* pValue) override {
        *pValue = 1;
        return S_OK;
    }
};

// Takes the place of critical section initialisation through the hook and fails as a Win32 call
// does, with FALSE and a last error. CreateInstance reports this as E_OUTOFMEMORY.
BOOL FailingInit(LPCRITICAL_SECTION) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

class ObjectLifetimeTest : public ModuleTest {
  protected:
    void SetUp() override {
        ModuleTest::SetUp();
        g_events = Events();
        g_finalConstructResult = S_OK;
        g_refInFinalRelease = false;
        g_refInFinalConstruct = false;
    }
    // The hook is global, so it is removed here even if a test stops at a failed assertion while
    // it is set.
    void TearDown() override { ATL::AtlSetCriticalSectionInitHook(nullptr); }
};

TEST_F(ObjectLifetimeTest, CreatedWithCountZeroAndTheLockHeldForTheModule) {
    ATL::CComObject<CLifetime>* p = nullptr;
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), S_OK);
    ASSERT_NE(p, nullptr);
    // The caller takes the first reference. The protecting one seen in FinalConstruct is gone
    // again, without having triggered destruction.
    EXPECT_EQ(p->m_dwRef, 0);
    EXPECT_EQ(g_events.countInFinalConstruct, 1);  // raised during FinalConstruct
    EXPECT_TRUE(p->IsLockCreated());
    EXPECT_EQ(LockCount(), 1);

    EXPECT_EQ(p->AddRef(), 1u);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_events.destroyed, 1);
    EXPECT_EQ(g_events.finalReleases, 1);
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(ObjectLifetimeTest, NullOutPointerIsRefused) {
    EXPECT_EQ(ATL::CComObject<CLifetime>::CreateInstance(nullptr), E_POINTER);
    // The null pointer is noticed before an object is made, so there is nothing to clean up.
    EXPECT_EQ(g_events.constructed, 0);
}

TEST_F(ObjectLifetimeTest, ReferenceTakenInFinalConstructDoesNotDestroy) {
    g_refInFinalConstruct = true;
    ATL::CComObject<CLifetime>* p = nullptr;
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), S_OK);
    EXPECT_EQ(g_events.destroyed, 0);
    EXPECT_EQ(p->m_dwRef, 0);
    p->AddRef();
    p->Release();
}

TEST_F(ObjectLifetimeTest, FailedFinalConstructDestroysAndHandsOutNothing) {
    g_finalConstructResult = E_ACCESSDENIED;
    // A non-null start shows that the failed call overwrites the caller's pointer with null.
    auto* p = reinterpret_cast<ATL::CComObject<CLifetime>*>(0x1);
    EXPECT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), E_ACCESSDENIED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_events.constructed, 1);
    EXPECT_EQ(g_events.destroyed, 1);
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(ObjectLifetimeTest, SuccessCodeOtherThanSOkCountsAsSuccess) {
    g_finalConstructResult = S_FALSE;
    ATL::CComObject<CLifetime>* p = nullptr;
    // FinalConstruct's S_FALSE is not passed on: the caller sees S_OK and owns a usable object.
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_events.destroyed, 0);
    p->AddRef();
    p->Release();
}

TEST_F(ObjectLifetimeTest, FailedLockCreationHandsOutNothingAndLeavesTheModuleCount) {
    // With one object alive the module count is 1. If the failed creation released a lock it had
    // never taken, the count would show 0 here.
    ATL::CComObject<CLifetime>* held = nullptr;  // one object alive beforehand
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&held), S_OK);
    held->AddRef();
    ASSERT_EQ(LockCount(), 1);

    // Set after held was created, so it affects the second object alone.
    ATL::AtlSetCriticalSectionInitHook(FailingInit);
    ATL::CComObject<CLifetime>* p = nullptr;
    EXPECT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), E_OUTOFMEMORY);
    ATL::AtlSetCriticalSectionInitHook(nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_events.finalConstructs, 1);  // only the first object's
    // This is the second object, which was constructed and then destroyed without reaching
    // FinalConstruct. held is still alive.
    EXPECT_EQ(g_events.destroyed, 1);
    EXPECT_EQ(LockCount(), 1);
    held->Release();
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(ObjectLifetimeTest, ReferenceTakenInFinalReleaseDoesNotDeleteTwice) {
    g_refInFinalRelease = true;
    ATL::CComObject<CLifetime>* p = nullptr;
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), S_OK);
    p->AddRef();
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_events.finalReleases, 1);
    EXPECT_EQ(g_events.destroyed, 1);
    EXPECT_NE(g_events.releaseInFinalRelease, 0u);
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(ObjectLifetimeTest, ObjectLockIsReentrantAndExcludesOtherThreads) {
    ATL::CComObject<CLifetime>* p = nullptr;
    ASSERT_EQ(ATL::CComObject<CLifetime>::CreateInstance(&p), S_OK);
    p->AddRef();
    int shared = 0;
    int seen = -1;
    // Declared outside the block so that the join comes after both locks are released. Joining
    // while they are held would deadlock, since the thread waits for the same lock.
    std::thread other;
    {
        CLifetime::ObjectLock outer(p);
        // Taking the lock a second time on the same thread must not block, and leaving the block
        // has to undo both entries before another thread gets in.
        CLifetime::ObjectLock inner(p);  // the same thread again
        other = std::thread([&] {
            CLifetime::ObjectLock lock(p);
            seen = shared;
        });
        shared = 1;  // the other thread can read it only after both locks are left
    }
    other.join();
    // A value of 0 would mean that the other thread got in while this one still held the lock.
    EXPECT_EQ(seen, 1);
    p->Release();
}

}  // namespace
