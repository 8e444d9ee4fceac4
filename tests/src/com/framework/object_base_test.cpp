// The common object base and its creation pattern: what a new object holds,
// that a failed creation hands out nothing and leaves the module's lock count
// alone, aggregation with the outer unknown, and final release.
#include <gtest/gtest.h>

#include "test_object.h"

namespace {

BOOL FailLockCreation(LPCRITICAL_SECTION) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

// A controlling unknown for aggregates; it answers nothing itself.
struct OuterUnknown final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

// Creates a CTestThing in one of the ways the library does.
enum class Way { Plain, Aggregated, Creator };
HRESULT Create(Way way, IUnknown* outer, void** ppv) {
    switch (way) {
        case Way::Plain:
            return SComCreateObject(reinterpret_cast<ATL::CComObject<CTestThing>**>(ppv));
        case Way::Aggregated:
            return SComCreateAggObject(outer, reinterpret_cast<ATL::CComAggObject<CTestThing>**>(ppv));
        case Way::Creator:
            return SComCreator<CTestThing>::CreateInstance(nullptr, IID_ITestThing, ppv);
    }
    return E_UNEXPECTED;
}

using ObjectBase = ObjectBaseTest;

TEST_F(ObjectBase, NewObjectHasCountZeroItsLockAndTheFreeThreadedMarshaler) {
    ATL::CComObject<CTestThing>* p = nullptr;
    ASSERT_EQ(SComCreateObject(&p), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_dwRef, 0);
    EXPECT_TRUE(p->IsLockCreated());
    EXPECT_NE(p->m_pUnkMarshaler, nullptr);
    EXPECT_EQ(p->m_ObjectLocale, 0u);
    EXPECT_EQ(g_TestModule.GetLockCount(), m_locksBefore + 1);

    ITestThing* thing = nullptr;
    ASSERT_EQ(p->QueryInterface(&thing), S_OK);
    // IMarshal comes from the aggregated marshaler, whose controlling unknown
    // is the object: asking it for the object's interface leads back here.
    IMarshal* marshal = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    ITestThing* again = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, thing);
    again->Release();
    marshal->Release();
    {
        SComObjectBase::SObjectLock lock(p);  // the object lock is usable and re-entrant
        SComObjectBase::SObjectLock nested(p);
    }
    EXPECT_EQ(thing->Release(), 0u);
}

TEST_F(ObjectBase, NullOutPointerIsRefused) {
    EXPECT_EQ(SComCreateObject<CTestThing>(nullptr), E_POINTER);
    EXPECT_EQ(SComCreateAggObject<CTestThing>(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(SComCreator<CTestThing>::CreateInstance(nullptr, IID_ITestThing, nullptr), E_POINTER);
}

// A lock that cannot be created, or a marshaler that cannot be aggregated:
// the object is destroyed (TearDown checks none is alive and the module's lock
// count is back), nothing is handed out, and the failure comes back.
TEST_F(ObjectBase, FailedFinalConstructionHandsOutNothing) {
    struct Case {
        const char* what;
        bool failLock;
        HRESULT marshalerFailure;
        HRESULT expected;
    };
    const Case cases[] = {
        {"lock creation", true, S_OK, E_OUTOFMEMORY},
        {"marshaler aggregation", false, E_ACCESSDENIED, E_ACCESSDENIED},
    };
    OuterUnknown outer;
    for (const Case& c : cases) {
        for (Way way : {Way::Plain, Way::Aggregated, Way::Creator}) {
            SCOPED_TRACE(testing::Message() << c.what << ", way " << static_cast<int>(way));
            ATL::AtlSetCriticalSectionInitHook(c.failLock ? FailLockCreation : nullptr);
            FakeMarshaler::s_failure = c.marshalerFailure;
            SComSetMarshalerFactory(FakeMarshaler::Create);
            void* out = &outer;  // anything but null
            EXPECT_EQ(Create(way, &outer, &out), c.expected);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(CTestThing::s_alive.load(), 0);
            EXPECT_EQ(g_TestModule.GetLockCount(), m_locksBefore);
            EXPECT_EQ(FakeMarshaler::s_instance.refs.load(), 0u);
            EXPECT_EQ(outer.refs, 1u);
        }
    }
}

TEST_F(ObjectBase, AggregatedObjectGivesTheOuterUnknownToTheMarshaler) {
    SComSetMarshalerFactory(FakeMarshaler::Create);
    OuterUnknown outer;
    ATL::CComAggObject<CTestThing>* inner = nullptr;
    ASSERT_EQ(SComCreateAggObject(&outer, &inner), S_OK);
    inner->AddRef();
    EXPECT_EQ(FakeMarshaler::s_instance.outer, &outer);
    // The class's own interfaces count on the outer object.
    ITestThing* thing = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&thing)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    thing->Release();
    EXPECT_EQ(inner->Release(), 0u);

    ATL::CComObject<CTestThing>* plain = nullptr;
    ASSERT_EQ(SComCreateObject(&plain), S_OK);
    plain->AddRef();
    EXPECT_EQ(FakeMarshaler::s_instance.outer, plain->GetUnknown());
    plain->Release();
}

TEST_F(ObjectBase, FinalReleaseReleasesTheMarshaler) {
    SComSetMarshalerFactory(FakeMarshaler::Create);
    ITestThing* thing = nullptr;
    ASSERT_EQ(
        SComCreator<CTestThing>::CreateInstance(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)),
        S_OK);
    EXPECT_EQ(FakeMarshaler::s_instance.refs.load(), 1u);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(FakeMarshaler::s_instance.refs.load(), 0u);
}

TEST_F(ObjectBase, CreatorDestroysTheObjectWhenTheInterfaceIsMissing) {
    void* out = this;
    EXPECT_EQ(SComCreator<CTestThing>::CreateInstance(nullptr, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CTestThing::s_alive.load(), 0);
}

}  // namespace
