// The extended error helper and its error objects.
#include <gtest/gtest.h>

#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "extended_error_helper.h"
#include "extended_error_info.h"
#include "kestrel/sassert.h"
#include "kestrel/slogger.h"
#include "plxhelper/report_pelloran_error.h"
#include "test_object.h"
#include "test_support/temporary_registry.h"

namespace {

// Takes the length from the BSTR, so a NUL inside the text would show, and gives a null BSTR a
// text of its own, so that null and empty compare as different.
std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u"<null>"; }

// An error object of the thread as other code might leave it: any of its
// texts may be null, and its methods may fail.
class FakeErrorInfo : public IErrorInfo {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IErrorInfo)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Does not delete, because the fakes live on the stack of a test. Counting starts at 0 with no
    // reference for the creator, so a final refs of 0 means that each reference taken was given
    // back.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetGUID(GUID* g) override {
        *g = IID_ISSessionMgr;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* b) override {
        *b = source ? SysAllocString(source) : nullptr;
        // The text is filled in even when sourceResult is a failure, so a test can choose text and
        // result independently.
        return sourceResult;
    }
    STDMETHODIMP GetDescription(BSTR* b) override {
        *b = description ? SysAllocString(description) : nullptr;
        return S_OK;
    }
    STDMETHODIMP GetHelpFile(BSTR* b) override {
        *b = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetHelpContext(DWORD* c) override {
        *c = 0;
        return S_OK;
    }
    ULONG refs = 0;
    const char16_t* source = nullptr;
    const char16_t* description = nullptr;
    HRESULT sourceResult = S_OK;
};

class ExtendedErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Kestrel400::SetAssertObserver([this](const Kestrel400::SAssertReport&) { ++m_asserts; });
        // The new object starts with a count of zero; the AddRef holds it until TearDown. The
        // thread's error is cleared after the creation, so that each test starts without one.
        ASSERT_TRUE(SUCCEEDED(SComCreateObject(&m_helper)));
        m_helper->AddRef();
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        m_helper->Release();
        SetErrorInfo(0, nullptr);
        Kestrel400::SetAssertObserver(nullptr);
        Kestrel400::SLogger::ConfigureTrace("", "");
    }
    // The helper's object for what is on the thread now.
    HRESULT Get(ISExtendedErrorInfo** info) { return m_helper->GetMeridorError(info); }

    VmTest::TemporaryRegistry m_registry{"vm-framework-test"};
    ATL::CComObject<CPelloranErrorHelper>* m_helper = nullptr;
    int m_asserts = 0;
};

}  // namespace

TEST_F(ExtendedErrorTest, ReportedErrorComesBackOnceWithItsParts) {
    Plxlibhelper400::SIMessageParams params;
    params.Add(u"#5");
    // The reporter's result is ignored; what counts is the error object it leaves on this thread,
    // which Get then reads. Parameter #5 fills %1 of message 42208.
    Plxlibhelper400::ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, 42208, params, E_INVALIDARG);

    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_OK);
    ASSERT_NE(info, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(info->get_MsgString(&text), S_OK);
    EXPECT_EQ(Text(text), u"No item matches #5.");
    SysFreeString(text);
    EXPECT_EQ(info->get_InterfaceGUID(&text), S_OK);
    EXPECT_EQ(Text(text), u"{6A8F19D1-01C2-11D3-B333-00A0C9B04E87}");  // registry form
    SysFreeString(text);
    EXPECT_EQ(info->get_Source(&text), S_OK);
    EXPECT_EQ(Text(text), u"{E063B04A-CB8B-460E-99D0-F7D8FA2FAAA2}");  // no ProgID registered here
    SysFreeString(text);
    VmSupplErrDiscr discriminant = vmSupplErrBatch;
    EXPECT_EQ(info->get_Discriminant(&discriminant), S_OK);
    EXPECT_EQ(discriminant, vmSupplErrNotUsed);
    // The address 1 is a marker that is not dereferenced: the getter has to overwrite it with
    // null.
    ISErrorStringsEnum* strings = reinterpret_cast<ISErrorStringsEnum*>(1);
    EXPECT_EQ(info->get_ErrorStringsEnum(&strings), S_OK);
    EXPECT_EQ(strings, nullptr);

    // The error was taken off the thread.
    ISExtendedErrorInfo* second = nullptr;
    // With no error on the thread the helper answers S_FALSE but still hands out an empty object,
    // which the caller must release.
    EXPECT_EQ(Get(&second), S_FALSE);
    ASSERT_NE(second, nullptr);
    second->Release();
    info->Release();
}

TEST_F(ExtendedErrorTest, NoErrorGivesSFalseAndAnEmptyObject) {
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_FALSE);
    ASSERT_NE(info, nullptr);
    BSTR text = SysAllocString(u"x");
    // The getter overwrites the pointer with null and does not free the old string, so a second
    // pointer is kept for freeing it.
    BSTR before = text;
    EXPECT_EQ(info->get_MsgString(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    SysFreeString(before);
    EXPECT_EQ(info->get_Source(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(info->get_InterfaceGUID(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    VmSupplErrDiscr discriminant = vmSupplErrBatch;
    EXPECT_EQ(info->get_Discriminant(&discriminant), S_OK);
    EXPECT_EQ(discriminant, vmSupplErrNotUsed);
    ISErrorStringsEnum* strings = nullptr;
    EXPECT_EQ(info->get_ErrorStringsEnum(&strings), S_OK);
    EXPECT_EQ(strings, nullptr);
    info->Release();

    EXPECT_EQ(Get(nullptr), E_POINTER);
    EXPECT_EQ(m_asserts, 1);
}

TEST_F(ExtendedErrorTest, NullTextsOfTheThreadsErrorReadAsEmpty) {
    FakeErrorInfo fake;
    // The thread's error slot takes a reference on the fake. Get moves the error off the thread,
    // and both the slot and the helper must have let go by the check of refs.
    SetErrorInfo(0, &fake);
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_OK);
    ASSERT_NE(info, nullptr);
    BSTR text = nullptr;
    // A null text in an existing error reads as an empty string, unlike the empty object of the
    // no-error case, whose getters return null.
    info->get_MsgString(&text);
    EXPECT_EQ(Text(text), u"");
    SysFreeString(text);
    info->get_Source(&text);
    EXPECT_EQ(Text(text), u"");
    SysFreeString(text);
    info->Release();
    EXPECT_EQ(fake.refs, 0u);

    // A real failure: the new object is released and nothing handed out.
    FakeErrorInfo failing;
    failing.description = u"d";
    // The fake's description can be read but its source fails. The helper must pass that failure
    // on, set the out pointer to null and give back its references to the fake.
    failing.sourceResult = E_OUTOFMEMORY;
    SetErrorInfo(0, &failing);
    info = reinterpret_cast<ISExtendedErrorInfo*>(1);
    EXPECT_EQ(Get(&info), E_OUTOFMEMORY);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(failing.refs, 0u);
}

TEST_F(ExtendedErrorTest, SupplementalInformationAndBatchMembers) {
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_FALSE);
    IDispatch* suppl = nullptr;
    // Without batch information the supplemental object is the error object itself, at the same
    // address as its IDispatch. Both calls add a reference, so both pointers are released.
    ASSERT_EQ(info->get_SupplErrInfo(&suppl), S_OK);
    IDispatch* own = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&own)), S_OK);
    EXPECT_EQ(suppl, own);
    EXPECT_EQ(static_cast<void*>(suppl), static_cast<void*>(info));  // the ISExtendedErrorInfo part
    own->Release();
    suppl->Release();
    EXPECT_EQ(info->get_SupplErrInfo(nullptr), E_POINTER);

    ISCreateExtendedErrorInfo* create = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_ISCreateExtendedErrorInfo, reinterpret_cast<void**>(&create)), S_OK);
    // SetDiscriminant accepts these values; the refusal comes when the supplemental object is
    // asked for. Batch, -1 and 7 give E_FAIL and null, while vmSupplErrUndefined below gives the
    // object again, as the initial vmSupplErrNotUsed did above.
    for (LONG value : {static_cast<LONG>(vmSupplErrBatch), LONG{-1}, LONG{7}}) {
        EXPECT_EQ(create->SetDiscriminant(value), S_OK);
        suppl = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(info->get_SupplErrInfo(&suppl), E_FAIL) << value;
        EXPECT_EQ(suppl, nullptr);
    }
    EXPECT_EQ(create->SetDiscriminant(vmSupplErrUndefined), S_OK);
    ASSERT_EQ(info->get_SupplErrInfo(&suppl), S_OK);
    suppl->Release();

    ISExtBatchErrInfo* batch = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_ISExtBatchErrInfo, reinterpret_cast<void**>(&batch)), S_OK);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(batch->get_FailedItems(&v), E_NOTIMPL);
    EXPECT_EQ(batch->get_FailureCodes(&v), E_NOTIMPL);
    EXPECT_EQ(batch->get_UntriedItems(nullptr), E_NOTIMPL);
    BSTR message = SysAllocString(u"the message");
    EXPECT_EQ(create->SetMsgString(message), S_OK);
    // Freed before the message is read back, so the object must hold its own copy.
    SysFreeString(message);
    // The code has no influence on the text: 0, -1 and 0x80042A01 each bring back the stored
    // message.
    for (LONG code : {LONG{0}, LONG{-1}, static_cast<LONG>(0x80042A01u)}) {
        BSTR text = nullptr;
        EXPECT_EQ(batch->MessageForErrorCode(code, &text), S_OK);
        EXPECT_EQ(Text(text), u"the message");
        SysFreeString(text);
    }
    EXPECT_EQ(batch->MessageForErrorCode(1, nullptr), E_POINTER);
    batch->Release();
    create->Release();
    info->Release();
}

TEST_F(ExtendedErrorTest, FillInterface) {
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_FALSE);
    ISCreateExtendedErrorInfo* create = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_ISCreateExtendedErrorInfo, reinterpret_cast<void**>(&create)), S_OK);
    BSTR text = nullptr;

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"as it stands");
    // The text is stored as given, with no check that it has the form of a GUID.
    EXPECT_EQ(create->SetInterfaceGUID(v), S_OK);
    info->get_InterfaceGUID(&text);
    EXPECT_EQ(Text(text), u"as it stands");
    SysFreeString(text);
    BSTR* byRefBstr = &v.bstrVal;
    VARIANT refToBstr;
    VariantInit(&refToBstr);
    // A reference to a BSTR is refused although it points to a valid string, as are a VT_BYREF
    // with a null pointer and a number. The earlier text must survive these three refusals.
    refToBstr.vt = VT_BYREF | VT_BSTR;
    refToBstr.pbstrVal = byRefBstr;
    EXPECT_EQ(create->SetInterfaceGUID(refToBstr), E_INVALIDARG);
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_BYREF;
    nullRef.byref = nullptr;
    EXPECT_EQ(create->SetInterfaceGUID(nullRef), E_INVALIDARG);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    EXPECT_EQ(create->SetInterfaceGUID(number), E_INVALIDARG);
    info->get_InterfaceGUID(&text);
    EXPECT_EQ(Text(text), u"as it stands");  // unchanged by the refusals
    SysFreeString(text);
    VariantClear(&v);

    EXPECT_EQ(create->SetSource(nullptr), E_POINTER);
    EXPECT_EQ(create->SetMsgString(nullptr), E_POINTER);
    EXPECT_EQ(create->SetErrorStringsEnum(nullptr), E_POINTER);
    // Four characters with a NUL at index 2: the source keeps the first two, "ab", and drops the
    // rest.
    const OLECHAR withNul[] = {u'a', u'b', u'\0', u'c'};
    BSTR embedded = SysAllocStringLen(withNul, 4);
    EXPECT_EQ(create->SetSource(embedded), S_OK);  // up to the first NUL
    SysFreeString(embedded);
    info->get_Source(&text);
    EXPECT_EQ(Text(text), u"ab");
    SysFreeString(text);

    VARIANT batch;
    VariantInit(&batch);
    batch.vt = VT_BSTR;
    batch.bstrVal = SysAllocString(u"batch");
    EXPECT_EQ(create->SetBatchInfo(batch), S_OK);
    EXPECT_EQ(create->SetBatchInfo(batch), S_OK);
    VariantClear(&batch);
    EXPECT_EQ(info->get_Source(nullptr), E_POINTER);
    EXPECT_EQ(info->get_MsgString(nullptr), E_POINTER);
    create->Release();
    info->Release();
}

TEST_F(ExtendedErrorTest, MessageForErrorCodeTracesWhatItReturned) {
    std::vector<std::string> lines;
    Kestrel400::SLogger::Sink previous =
        Kestrel400::SLogger::SetSink([&](int, const std::string& line) { lines.push_back(line); });
    Kestrel400::SLogger::ConfigureTrace("extended_error_info.cpp=3", "");
    ISExtendedErrorInfo* info = nullptr;
    ASSERT_EQ(Get(&info), S_FALSE);
    ISCreateExtendedErrorInfo* create = nullptr;
    info->QueryInterface(IID_ISCreateExtendedErrorInfo, reinterpret_cast<void**>(&create));
    BSTR message = SysAllocString(u"msg");
    create->SetMsgString(message);
    SysFreeString(message);
    ISExtBatchErrInfo* batch = nullptr;
    info->QueryInterface(IID_ISExtBatchErrInfo, reinterpret_cast<void**>(&batch));
    BSTR stale = SysAllocString(u"stale");
    // out starts with a stale string to show that the call neither traces nor frees it. The call
    // puts a new string in out, so out and stale are freed separately at the end.
    BSTR out = stale;
    EXPECT_EQ(batch->MessageForErrorCode(9, &out), S_OK);
    EXPECT_EQ(batch->MessageForErrorCode(9, nullptr), E_POINTER);
    // The sink refers to the local lines, so it is replaced before the check of their number,
    // where a failed ASSERT would leave the test.
    Kestrel400::SLogger::SetSink(previous);
    // Two calls, each traced on entry and on return, give four lines. The entry line shows a dash
    // in place of the result, which is not yet known.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("IN:\t[CPelloranErrorInfo::MessageForErrorCode]\t[0x"), std::string::npos);
    EXPECT_NE(lines[0].find("]\t[-]\t[9] []"), std::string::npos) << lines[0];  // the stale text is not read
    EXPECT_NE(lines[1].find("]\t[0]\t[9] [msg]"), std::string::npos) << lines[1];
    // The number -2147467261 is E_POINTER, 0x80004003, written as a signed decimal. With a null
    // out pointer there is no text to show, so the last brackets are empty.
    EXPECT_NE(lines[3].find("]\t[-2147467261]\t[9] []"), std::string::npos) << lines[3];
    SysFreeString(out);
    SysFreeString(stale);
    batch->Release();
    create->Release();
    info->Release();
}

TEST_F(ExtendedErrorTest, HelperInterfaces) {
    ISPrivateExtendedErrorHelper* priv = nullptr;
    ASSERT_EQ(m_helper->QueryInterface(IID_ISPrivateExtendedErrorHelper, reinterpret_cast<void**>(&priv)),
              S_OK);
    EXPECT_EQ(priv->PrivateNotImplemented(1, 2, 3, 4, 5, 6, 7, 8, 9), E_NOTIMPL);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(m_helper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(priv));  // the first interface is the identity
    unknown->Release();
    priv->Release();
    ISupportErrorInfo* support = nullptr;
    EXPECT_EQ(m_helper->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)),
              E_NOINTERFACE);
    IUnknown* marshal = nullptr;
    EXPECT_EQ(m_helper->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    // EXPECT does not end the test, so a failed query would reach this line with a null pointer.
    if (marshal) marshal->Release();
}
