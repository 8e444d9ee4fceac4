// The two helper classes as callers meet them: registered module, creation by
// ProgID, aggregation, dispatch through the registered type library.
#include "module_fixture.h"

namespace {

class HelpersTest : public ModuleTest {
  protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(m_register(), S_OK);
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        SetErrorInfo(0, nullptr);
        ModuleTest::TearDown();
    }
    template <class I>
    HRESULT Create(const char16_t* progId, REFIID iid, I** pp) {
        CLSID clsid = GUID_NULL;
        const HRESULT hr = CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(pp));
    }
};

// An outer object that aggregates a helper and hands every query to it.
class Outer : public IUnknown {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    IUnknown* inner = nullptr;
    ULONG refs = 1;
};

std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u"<null>"; }

}  // namespace

TEST_F(HelpersTest, ExtendedErrorHelperByProgIdReadsTheThreadsError) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetGUID(IID_ISSessionMgr);
    create->SetSource(const_cast<LPOLESTR>(u"VantixMeridor12.SessionMgr.1"));
    create->SetDescription(const_cast<LPOLESTR>(u"User has logged off"));
    IErrorInfo* error = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error));
    create->Release();

    for (const char16_t* progId :
         {u"VantixMeridor.ExtendedErrorHelper", u"VantixMeridor12.ExtendedErrorHelper.1"}) {
        ISExtendedErrorHelper* helper = nullptr;
        ASSERT_EQ(Create(progId, IID_ISExtendedErrorHelper, &helper), S_OK);
        SetErrorInfo(0, error);
        ISExtendedErrorInfo* info = nullptr;
        ASSERT_EQ(helper->GetMeridorError(&info), S_OK);
        BSTR text = nullptr;
        info->get_MsgString(&text);
        EXPECT_EQ(Text(text), u"User has logged off");
        SysFreeString(text);
        info->get_InterfaceGUID(&text);
        EXPECT_EQ(Text(text), u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}");
        SysFreeString(text);
        info->get_Source(&text);
        EXPECT_EQ(Text(text), u"VantixMeridor12.SessionMgr.1");
        SysFreeString(text);

        // Through IDispatch, as a script reads it.
        DISPID dispid = 0;
        LPOLESTR name = const_cast<LPOLESTR>(u"MsgString");
        ASSERT_EQ(info->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid), S_OK);
        EXPECT_EQ(dispid, 0x60020003);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(info->Invoke(dispid, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
                  S_OK);
        ASSERT_EQ(result.vt, VT_BSTR);
        EXPECT_EQ(Text(result.bstrVal), u"User has logged off");
        VariantClear(&result);
        info->Release();
        helper->Release();
    }
    error->Release();
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

TEST_F(HelpersTest, ScriptingHelperByProgIdMovesBetweenInterfaces) {
    ISScriptingHelper* scripting = nullptr;
    ASSERT_EQ(Create(u"VantixMeridor12.ScriptingHelper.1", IID_ISScriptingHelper, &scripting), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_NE(CLSIDFromProgID(u"VantixMeridor.ScriptingHelper", &clsid), S_OK);  // no key of its own

    // An extended error object answers ISExtBatchErrInfo besides its default interface.
    ISExtendedErrorHelper* helper = nullptr;
    ASSERT_EQ(Create(u"VantixMeridor.ExtendedErrorHelper", IID_ISExtendedErrorHelper, &helper), S_OK);
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(helper->GetMeridorError(&info), S_FALSE);
    struct Case {
        const char16_t* name;
        HRESULT hr;
        const IID* iid;
    } cases[] = {
        {u"ISExtBatchErrInfo", S_OK, &IID_ISExtBatchErrInfo},
        {u"isextbatcherrinfo", S_OK, &IID_ISExtBatchErrInfo},
        {u"MessageForErrorCode", S_OK, &IID_ISExtBatchErrInfo},  // a member leads to its interface
        {u"ISExtendedErrorInfo", S_OK, &IID_ISExtendedErrorInfo},
        {u"ISBatch", E_NOINTERFACE, nullptr},
        {u"ExtendedErrorInfo", E_NOINTERFACE, nullptr},
        {u"SessionMgr", E_NOINTERFACE, nullptr},
        {u"NoSuchName", E_NOINTERFACE, nullptr},
    };
    for (const Case& c : cases) {
        BSTR name = SysAllocString(c.name);
        IDispatch* result = nullptr;
        EXPECT_EQ(scripting->GetInterface(info, name, &result), c.hr);
        if (c.iid) {
            ASSERT_NE(result, nullptr);
            IUnknown* expected = nullptr;
            info->QueryInterface(*c.iid, reinterpret_cast<void**>(&expected));
            EXPECT_EQ(static_cast<void*>(result), static_cast<void*>(expected));
            expected->Release();
            result->Release();
        } else {
            EXPECT_EQ(result, nullptr);
        }
        SysFreeString(name);
    }
    info->Release();
    helper->Release();
    scripting->Release();
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

TEST_F(HelpersTest, BothHelpersAggregate) {
    for (const char16_t* progId :
         {u"VantixMeridor12.ScriptingHelper.1", u"VantixMeridor.ExtendedErrorHelper"}) {
        CLSID clsid = GUID_NULL;
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        Outer outer;
        ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&outer.inner)),
                  S_OK);
        ASSERT_NE(outer.inner, nullptr);
        IUnknown* marshal = nullptr;
        ASSERT_EQ(outer.QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
        // The marshaler's own unknown is the outer object.
        IUnknown* identity = nullptr;
        ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
        identity->Release();
        marshal->Release();
        EXPECT_EQ(outer.refs, 1u);
        outer.inner->Release();
    }
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}
