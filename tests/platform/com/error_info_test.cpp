/*
 * Tests the error object from CreateErrorInfo and the per-thread slot that SetErrorInfo fills and
 * GetErrorInfo empties. The object is written through ICreateErrorInfo and read through
 * IErrorInfo, which share one identity and one reference count. Real objects carry a description
 * through the slot, and a counting class shows when the slot takes and drops a reference. The slot
 * lasts as long as its thread, so tests that fill it on the main thread empty it again before they
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "comrt/comrt.h"

namespace {
const GUID kInterface = DEFINE_GUID_VALUE(0x6A8F19D1, 0x01C2, 0x11D3, 0xB3, 0x33, 0x00, 0xA0, 0xC9, 0xB0, 0x4E, 0x87);

// Takes ownership of the string and frees it. Null becomes the marker text "<null>", which keeps
// it distinct from an empty string in the comparisons.
std::u16string Take(BSTR text) {
    std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string(u"<null>");
    SysFreeString(text);
    return out;
}

// An error object filled with a description, handed over as IErrorInfo.
IErrorInfo* MakeError(const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    // Drops the creation reference, so the one from QueryInterface is the only one left and the
    // caller has to release it.
    create->Release();
    return info;
}

// Counts its references, to see what the thread's slot holds.
class CountedErrorInfo final : public IErrorInfo {
public:
    // The 1 stands for the test's own hold on the object. Instances live on the stack, so Release
    // only counts and reaching 0 deletes nothing.
    LONG refs = 1;
    // Refuses each interface, so SetErrorInfo has to work with the IErrorInfo pointer as it is
    // given.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetGUID(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSource(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDescription(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};
}  // namespace

TEST(ErrorInfo, OneObjectIsFilledAndRead) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);

    // Nothing set yet: null texts, the null GUID.
    BSTR text = nullptr;
    EXPECT_EQ(info->GetSource(&text), S_OK);
    EXPECT_EQ(Take(text), u"<null>");
    // Starts as a non-null GUID, so reading GUID_NULL below proves that the call wrote it.
    GUID guid = kInterface;
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);

    EXPECT_EQ(create->SetGUID(kInterface), S_OK);
    EXPECT_EQ(create->SetSource(const_cast<LPOLESTR>(u"Source")), S_OK);
    EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"Description")), S_OK);
    EXPECT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(u"help.chm")), S_OK);
    EXPECT_EQ(create->SetHelpContext(17), S_OK);

    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, kInterface);
    EXPECT_EQ(info->GetSource(&text), S_OK);
    EXPECT_EQ(Take(text), u"Source");
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    EXPECT_EQ(Take(text), u"Description");
    EXPECT_EQ(info->GetHelpFile(&text), S_OK);
    EXPECT_EQ(Take(text), u"help.chm");
    DWORD context = 0;
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 17u);

    // One object: every interface leads to the same IUnknown; it is free-threaded.
    IUnknown* fromCreate = nullptr;
    IUnknown* fromInfo = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromCreate)), S_OK);
    ASSERT_EQ(info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromInfo)), S_OK);
    // COM identity is defined on IUnknown alone; pointers to other interfaces of one object may
    // differ.
    EXPECT_EQ(fromCreate, fromInfo);
    IMarshal* marshal = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    IUnknown* fromMarshal = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromMarshal)), S_OK);
    EXPECT_EQ(fromMarshal, fromCreate);
    // Released before the pointer is reused as the output of the next query.
    fromMarshal->Release();
    EXPECT_EQ(marshal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&fromMarshal)), E_NOINTERFACE);

    marshal->Release();
    fromInfo->Release();
    fromCreate->Release();
    info->Release();
    // Five successful queries each added a reference and each was given back, so the creation
    // reference is the last and the count ends at 0.
    EXPECT_EQ(create->Release(), 0u);
}

TEST(ErrorInfo, ThreadSlotIsTakenByGetErrorInfo) {
    IErrorInfo* error = MakeError(u"first");
    ASSERT_EQ(SetErrorInfo(0, error), S_OK);
    error->Release();  // the thread holds its own reference

    IErrorInfo* got = nullptr;
    // The slot's reference passes to the caller, so the Release below is the one that ends the
    // object.
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    ASSERT_EQ(got, error);
    BSTR text = nullptr;
    got->GetDescription(&text);
    EXPECT_EQ(Take(text), u"first");
    got->Release();

    // Taking it cleared it.
    got = error;
    // got holds a stale address beforehand, so the null check means something. S_FALSE is a
    // success code, so callers must compare with S_OK to know whether they received an object.
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    EXPECT_EQ(got, nullptr);
}

TEST(ErrorInfo, SetReplacesAndNullClears) {
    CountedErrorInfo first;
    CountedErrorInfo second;
    ASSERT_EQ(SetErrorInfo(0, &first), S_OK);
    // One reference for the test and one for the slot.
    EXPECT_EQ(first.refs, 2);
    ASSERT_EQ(SetErrorInfo(0, &second), S_OK);
    EXPECT_EQ(first.refs, 1);  // the replaced one is released
    EXPECT_EQ(second.refs, 2);
    // Clearing also matters for lifetime: second is on the stack, and the slot must not keep a
    // pointer to it after the test.
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(second.refs, 1);
    IErrorInfo* got = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
}

TEST(ErrorInfo, EachThreadHasItsOwn) {
    IErrorInfo* mine = MakeError(u"main thread");
    ASSERT_EQ(SetErrorInfo(0, mine), S_OK);
    mine->Release();

    // Declared outside the thread so that it still exists when the ending thread releases it.
    CountedErrorInfo theirs;
    // E_FAIL is a value the test does not expect, so S_FALSE can only come from the thread's own
    // call.
    HRESULT otherSees = E_FAIL;
    std::thread other([&] {
        IErrorInfo* got = nullptr;
        otherSees = GetErrorInfo(0, &got);
        if (got) got->Release();
        SetErrorInfo(0, &theirs);  // left behind: released when the thread ends
    });
    other.join();
    EXPECT_EQ(otherSees, S_FALSE);
    // The count is back at 1 after join, so the slot's reference was dropped as the thread ended.
    // Joining first also makes it valid to read the plain counter here.
    EXPECT_EQ(theirs.refs, 1);

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(got, mine);
    got->Release();
}

TEST(ErrorInfo, BadArguments) {
    EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    IErrorInfo* got = nullptr;
    // The first argument must be 0; another value is refused by both functions.
    EXPECT_EQ(GetErrorInfo(1, &got), E_INVALIDARG);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);

    IErrorInfo* error = MakeError(u"x");
    EXPECT_EQ(error->GetDescription(nullptr), E_INVALIDARG);
    EXPECT_EQ(error->GetGUID(nullptr), E_INVALIDARG);
    EXPECT_EQ(error->GetHelpContext(nullptr), E_INVALIDARG);
    EXPECT_EQ(error->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&got)), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    error->Release();
}
