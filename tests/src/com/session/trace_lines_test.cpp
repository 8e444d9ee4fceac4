// The call lines of the value collection template (over the list of locale
// identifiers) and of the language manager, byte for byte.
#include <functional>
#include <string>
#include <vector>

#include "../trace_capture.h"
#include "com_lsids.h"
#include "install_root_registry.h"
#include "language_mgr.h"
#include "session_test_support.h"

using Kestrel400::SWCharString;

namespace {

// An object whose default value is a number, and which counts its calls.
class CNumberObject : public IDispatch {
  public:
    explicit CNumberObject(LONG value) : m_value(value) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        ++invokes;
        if (id != DISPID_VALUE || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
    }
    int invokes = 0;

  private:
    LONG m_value;
    ULONG m_refs = 1;
};

std::string ItemWith(ISLsids* list, VARIANT index, HRESULT expected, LONG expectedValue) {
    LONG value = 0;
    EXPECT_EQ(list->get_Item(index, &value), expected);
    if (SUCCEEDED(expected)) {
        EXPECT_EQ(value, expectedValue);
    }
    return std::string();
}

}  // namespace

TEST(ValueCollectionTrace, CallLinesByteForByte) {
    ReportRecorder quiet;
    ATL::CComObject<COMLsids>* object = nullptr;
    ASSERT_EQ(SComCreateObject(&object), S_OK);
    object->m_ObjectLocale = 1033;
    for (LONG v : {1031, 1033, 1036}) ASSERT_EQ(object->Add(v), S_OK);
    ISLsids* list = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ISLsids, reinterpret_cast<void**>(&list)), S_OK);
    CNumberObject two(2);

    const struct {
        const char* method;
        std::function<std::string()> call;
        std::string in;
        std::string out;
    } rows[] = {
        {"Reset",
         [&] {
             EXPECT_EQ(list->Reset(), S_OK);
             return std::string();
         },
         "[-]\t", "[0]\t"},
        {"Clone",
         [&] {
             ISLsids* clone = nullptr;
             EXPECT_EQ(list->Clone(&clone), S_OK);
             const std::string address =
                 TraceCapture::Address(static_cast<COMLsids::IEnumTypesImpl*>(static_cast<COMLsids*>(clone)));
             clone->Release();
             return address;
         },
         "[-]\t", "[0]\t[@]"},
        {"_NewEnum",
         [&] {
             IUnknown* enumerator = nullptr;
             EXPECT_EQ(list->_NewEnum(&enumerator), S_OK);
             const std::string address = TraceCapture::Address(enumerator);
             enumerator->Release();
             return address;
         },
         "[-]\t", "[0]\t[@]"},
        {"get_Item", [&] { return ItemWith(list, MakeI4(2), S_OK, 1033); }, "[-]\t[2]", "[0]\t[2] [1033]"},
        {"get_Item",
         [&] {
             VARIANT key = MakeText(u"#1036");
             const std::string none = ItemWith(list, key, S_OK, 1036);
             VariantClear(&key);
             return none;
         },
         "[-]\t[#1036]", "[0]\t[#1036] [1036]"},
        {"get_Item", [&] { return ItemWith(list, MakeR8(2.0), S_OK, 1033); }, "[-]\t[]", "[0]\t[] [1033]"},
        {"get_Item",
         [&] {
             VARIANT index;
             VariantInit(&index);
             index.vt = VT_DISPATCH;
             index.pdispVal = &two;
             return ItemWith(list, index, S_OK, 1033);
         },
         "[-]\t[]", "[0]\t[] [1033]"},
        {"get_Item", [&] { return ItemWith(list, MakeI4(9), kEnumIndexSelectsNothing, 0); }, "[-]\t[9]",
         "[" + TraceCapture::Number(kEnumIndexSelectsNothing) + "]\t[9]"},
        // Five steps asked on three values: the step that finds the end counts.
        {"Skip",
         [&] {
             EXPECT_EQ(list->Skip(5), S_FALSE);
             return std::string();
         },
         "[-]\t[5]", "[1]\t[1]"},
    };

    TraceCapture trace("enum_types_impl.h=3");
    const std::string self = TraceCapture::Address(static_cast<COMLsids::IEnumTypesImpl*>(object));
    for (const auto& row : rows) {
        const std::string address = row.call();
        const std::string name = std::string("[IEnumTypesImpl::") + row.method + "]\t[" + self + "]\t";
        EXPECT_EQ(trace.Take(),
                  (std::vector<std::string>{"IN:\t" + name + TraceCapture::Fill(row.in, address),
                                            "OUT:\t" + name + TraceCapture::Fill(row.out, address)}))
            << row.method << " " << row.in;
    }
    // The object index was asked for its value once, by the resolution; the
    // trace never called it.
    EXPECT_EQ(two.invokes, 1);
    list->Release();
}

class LanguageMgrTrace : public TempFolderTest {};

TEST_F(LanguageMgrTrace, CallLinesByteForByte) {
    ASSERT_TRUE(InstallRootRegistry().WriteValue(u"ProductPath", SWCharString(m_dir + "/product")));
    Write("product/LanguagePacks.xml", "<Packs><LanguagePack LangCode='de'/></Packs>");
    ISLanguageMgr* mgr = nullptr;
    ASSERT_EQ(CreateLanguageMgr(&mgr), S_OK);
    const std::string self = TraceCapture::Address(dynamic_cast<CComLanguageMgr*>(mgr));

    TraceCapture trace("language_mgr.cpp=3");
    for (const char* method : {"get_InstalledLanguages", "get_SupportedLanguages"}) {
        ISLsids* list = nullptr;
        const HRESULT hr = std::string(method) == "get_InstalledLanguages"
                               ? mgr->get_InstalledLanguages(&list)
                               : mgr->get_SupportedLanguages(&list);
        ASSERT_EQ(hr, S_OK) << method;
        const std::string name = std::string("[CComLanguageMgr::") + method + "]\t[" + self + "]\t";
        EXPECT_EQ(trace.Take(),
                  (std::vector<std::string>{"IN:\t" + name + "[-]\t",
                                            "OUT:\t" + name + "[0]\t[" + TraceCapture::Address(list) + "]"}))
            << method;
        list->Release();
    }
    mgr->Release();
}
