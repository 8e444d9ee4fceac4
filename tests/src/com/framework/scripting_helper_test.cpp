// The scripting helper's GetInterface against test objects described by the
// library's own type library.
#include "scripting_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "comrt/dispatch_impl.h"
#include "test_object.h"

namespace {

// A rights-like object: default interface ISBatch, described by the type
// library's data; optionally it answers the alternate interface with a second
// dispatch object.
class CBatchThing : public comrt::DispatchImpl<ISBatch, CBatchThing> {
  public:
    static comrt::TypeInfoHolder& TypeInfo() {
        static comrt::TypeInfoHolder holder(&IID_ISBatch, &VmTypeLibResource);
        return holder;
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_ISBatch)) {
            *ppv = static_cast<ISBatch*>(this);
        } else if (alternate && IsEqualIID(riid, IID_ScriptingHelperAlternateDispatch)) {
            return alternate->QueryInterface(IID_IUnknown, ppv);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Batch(VmSecStatus*) override { return S_OK; }
    STDMETHODIMP Commit(VmSecStatus*) override { return S_OK; }
    STDMETHODIMP Rollback(VmSecStatus*) override { return S_OK; }

    std::atomic<ULONG> refs{0};
    IUnknown* alternate = nullptr;
};

// A pure dispatch object without type information.
class CNoTypeInfo : public CBatchThing {
  public:
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** pp) override {
        *pp = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
};

class ScriptingHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(SComCreateObject(&m_helper)));
        m_helper->AddRef();
    }
    void TearDown() override { m_helper->Release(); }

    // GetInterface with name; the interface handed out, released again.
    HRESULT Get(IDispatch* object, const char16_t* name, void** answered = nullptr) {
        BSTR b = name ? SysAllocString(name) : nullptr;
        IDispatch* result = reinterpret_cast<IDispatch*>(1);
        const HRESULT hr = m_helper->GetInterface(object, b, &result);
        SysFreeString(b);
        if (answered) *answered = result;
        if (SUCCEEDED(hr) && result) {
            result->Release();
        } else {
            EXPECT_EQ(result, nullptr);
        }
        return hr;
    }

    ATL::CComObject<CScriptingHelper>* m_helper = nullptr;
};

}  // namespace

TEST_F(ScriptingHelperTest, NamesFromTheObjectsTypeLibrary) {
    CBatchThing thing;
    struct Case {
        const char16_t* name;
        HRESULT hr;
    } cases[] = {
        {u"ISBatch", S_OK},
        {u"isbatch", S_OK},               // the library's search ignores case
        {u"ISRights", E_NOINTERFACE},     // declared, not implemented
        {u"SessionMgr", E_NOINTERFACE},   // a class
        {u"VmSecStatus", E_NOINTERFACE},  // an enumeration
        {u"vmSecGranted", E_NOINTERFACE},
        {u"NoSuchName", E_NOINTERFACE},
        {u"", E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        void* answered = nullptr;
        EXPECT_EQ(Get(&thing, c.name, &answered), c.hr)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        if (c.hr == S_OK) {
            EXPECT_EQ(answered, static_cast<void*>(static_cast<ISBatch*>(&thing)));
        }
    }
    EXPECT_EQ(thing.refs.load(), 0u);  // every reference taken on the way is released
}

TEST_F(ScriptingHelperTest, ArgumentChecks) {
    CBatchThing thing;
    BSTR name = SysAllocString(u"ISBatch");
    EXPECT_EQ(m_helper->GetInterface(&thing, nullptr, nullptr), E_INVALIDARG);
    IDispatch* out = nullptr;
    EXPECT_EQ(m_helper->GetInterface(nullptr, name, &out), E_INVALIDARG);
    EXPECT_EQ(m_helper->GetInterface(&thing, name, nullptr), E_POINTER);
    SysFreeString(name);
}

TEST_F(ScriptingHelperTest, ObjectsWithoutTypeInformationAndTheAlternateDispatch) {
    CNoTypeInfo bare;
    EXPECT_EQ(Get(&bare, u"ISBatch"), TYPE_E_ELEMENTNOTFOUND);

    // The alternate dispatch object's type library decides, and its interface is handed out.
    CBatchThing second;
    bare.alternate = &second;
    void* answered = nullptr;
    EXPECT_EQ(Get(&bare, u"ISBatch", &answered), S_OK);
    EXPECT_EQ(answered, static_cast<void*>(static_cast<ISBatch*>(&second)));
    EXPECT_EQ(Get(&bare, u"ISRights"), E_NOINTERFACE);  // the second look-up's failure

    // A name the first object's library knows but the object lacks: the second one answers.
    CBatchThing first;
    first.alternate = &second;
    EXPECT_EQ(Get(&first, u"ISBatch", &answered), S_OK);
    EXPECT_EQ(answered, static_cast<void*>(static_cast<ISBatch*>(&first)));
    EXPECT_EQ(bare.refs.load() + first.refs.load() + second.refs.load(), 0u);
}

TEST_F(ScriptingHelperTest, HelperInterfaces) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(m_helper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ISScriptingHelper* helper = nullptr;
    ASSERT_EQ(m_helper->QueryInterface(IID_ISScriptingHelper, reinterpret_cast<void**>(&helper)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(helper));
    IUnknown* dispatch = nullptr;
    ASSERT_EQ(m_helper->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(helper));
    ISupportErrorInfo* support = nullptr;
    EXPECT_EQ(m_helper->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)),
              E_NOINTERFACE);
    dispatch->Release();
    helper->Release();
    unknown->Release();
}
