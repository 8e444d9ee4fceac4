// A small COM class on SComObjectBase for the framework's tests, its module
// (whose lock count the objects move) and fakes of the pieces it is made of.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "atl/com_module.h"
#include "scomobjectbase.h"

// {7A0C2E11-3B54-4D6F-8E90-1F2A3B4C5D6E}
constexpr IID IID_ITestThing =
    DEFINE_GUID_VALUE(0x7A0C2E11, 0x3B54, 0x4D6F, 0x8E, 0x90, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E);

class ITestThing : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE GetLocale(LCID* pLocale) = 0;
};
COMRT_INTERFACE_IID(ITestThing, IID_ITestThing);

class CTestThing : public SComObjectBase, public ITestThing {
  public:
    CTestThing() { ++s_alive; }
    ~CTestThing() override { --s_alive; }

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CTestThing)
    COM_INTERFACE_ENTRY(ITestThing)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Reads the object's locale as a method of the library would.
    STDMETHODIMP GetLocale(LCID* pLocale) override;

    static std::atomic<int> s_alive;  // objects constructed and not yet destroyed
};

// The test program's module: objects raise its lock count while they live.
extern ATL::CComModule g_TestModule;

// A marshaler stand-in that counts its references; the factory hands it out
// (or fails with s_failure when that is set).
struct FakeMarshaler final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    std::atomic<ULONG> refs{0};
    IUnknown* outer = nullptr;

    static FakeMarshaler s_instance;
    static HRESULT s_failure;
    static HRESULT Create(IUnknown* pUnkOuter, IUnknown** ppUnk) {
        *ppUnk = nullptr;
        if (FAILED(s_failure)) return s_failure;
        s_instance.outer = pUnkOuter;
        s_instance.AddRef();
        *ppUnk = &s_instance;
        return S_OK;
    }
};

// Every fixture starts with the real marshaler and lock creation and no
// object of the test class alive, and checks that none is left.
class ObjectBaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_locksBefore = g_TestModule.GetLockCount();
        FakeMarshaler::s_failure = S_OK;
    }
    void TearDown() override {
        SComSetMarshalerFactory(nullptr);
        ATL::AtlSetCriticalSectionInitHook(nullptr);
        EXPECT_EQ(CTestThing::s_alive.load(), 0);
        EXPECT_EQ(g_TestModule.GetLockCount(), m_locksBefore);
    }

    LONG m_locksBefore = 0;
};
