// A collection of the test's own over IEnumImpl: element objects with a name
// (their default value), and a collection interface of the standard shape.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/com_bstr.h"
#include "enum_impl.h"

// {6B1D7E20-0A31-4C55-9D2E-7F10A2B3C4D1} and the next ones
inline constexpr IID IID_ITestElem =
    DEFINE_GUID_VALUE(0x6B1D7E20, 0x0A31, 0x4C55, 0x9D, 0x2E, 0x7F, 0x10, 0xA2, 0xB3, 0xC4, 0xD1);
inline constexpr IID IID_ITestColl =
    DEFINE_GUID_VALUE(0x6B1D7E21, 0x0A31, 0x4C55, 0x9D, 0x2E, 0x7F, 0x10, 0xA2, 0xB3, 0xC4, 0xD1);
inline constexpr CLSID CLSID_TestColl =
    DEFINE_GUID_VALUE(0x6B1D7E22, 0x0A31, 0x4C55, 0x9D, 0x2E, 0x7F, 0x10, 0xA2, 0xB3, 0xC4, 0xD1);
// The four identifiers differ only in the last digit of their first group, 0 to 3.
inline constexpr GUID LIBID_TestEnumLib =
    DEFINE_GUID_VALUE(0x6B1D7E23, 0x0A31, 0x4C55, 0x9D, 0x2E, 0x7F, 0x10, 0xA2, 0xB3, 0xC4, 0xD1);

class ITestElem : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
};
COMRT_INTERFACE_IID(ITestElem, IID_ITestElem);

// The enumerator and collection methods that IEnumImpl implements. The tests count positions in
// get_Item from 1, and whoever receives an element, a clone or an enumerator has to release it.
class ITestColl : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE Next(LONG count, ITestElem** ppElements, LONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(LONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(ITestColl** ppIEnElements) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pNElements) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex, ITestElem** pElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE _NewEnum(IUnknown** pVal) = 0;
};
COMRT_INTERFACE_IID(ITestColl, IID_ITestColl);

// A named object; with asElement false it answers IDispatch only (an object
// that is no element but has a default value).
class CTestNamed : public ITestElem {
  public:
    // The object starts with one reference, owned by whoever called new. The tests add it to a
    // collection and then release that one.
    CTestNamed(const char16_t* name, bool asElement) : m_name(name), m_asElement(asElement) {}
    virtual ~CTestNamed() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // All accepted interfaces return the same pointer, so comparing pointers is enough to tell
        // whether two references mean the same object. Without m_asElement a query for ITestElem
        // fails, which leaves the default value as the way to use the object as an index.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            (m_asElement && IsEqualIID(riid, IID_ITestElem))) {
            *ppv = static_cast<ITestElem*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because m_refs no longer exists once the object has deleted
        // itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The default value (DISPID_VALUE) is the name.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // Only the default value can be read, and a caller that passes no result gets the same
        // error as for an unknown id. The flags and arguments are not looked at.
        if (id != DISPID_VALUE || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_BSTR;
        // The caller owns the new string and frees it by clearing the variant.
        result->bstrVal = SysAllocString(m_name.c_str());
        return S_OK;
    }
    STDMETHODIMP get_Name(BSTR* name) override {
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    // Lets a test verify that a lookup or a traced call left no reference behind.
    ULONG Refs() const { return m_refs; }

  private:
    std::u16string m_name;
    bool m_asElement;
    ULONG m_refs = 1;  // the creator's
};

// Adds nothing but the interface map; the behaviour under test comes from the template. IDispatch
// is answered through ITestColl, and IMarshal is passed on to the aggregated marshaler in
// m_pUnkMarshaler.
class CTestColl
    : public IEnumImpl<CTestColl, ITestColl, ITestElem, &CLSID_TestColl, &IID_ITestColl, &LIBID_TestEnumLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CTestColl)
    COM_INTERFACE_ENTRY(ITestColl)
    COM_INTERFACE_ENTRY2(IDispatch, ITestColl)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()
};

// The name of an element, for assertions.
inline std::string NameOf(ITestElem* element) {
    if (!element) return "<null>";
    BSTR name = nullptr;
    element->get_Name(&name);
    std::string text = Kestrel400::SWCharString::FromBSTR(name).toUTF8();
    SysFreeString(name);
    return text;
}

// Builds a collection of named elements with name keys and id keys 17, 18, ...
struct TestCollection {
    // The checks are EXPECT rather than ASSERT because ASSERT returns from the function, which a
    // constructor does not allow.
    explicit TestCollection(const std::vector<const char16_t*>& names) {
        ATL::CComObject<CTestColl>* p = nullptr;
        EXPECT_EQ(SComCreateObject(&p), S_OK);
        p->m_ObjectLocale = 1033;
        for (size_t i = 0; i < names.size(); ++i) {
            CTestNamed* element = new CTestNamed(names[i], true);
            const int index = p->AddElement(element);
            // The collection holds its own reference from here on, so destroying the collection
            // also frees the element.
            element->Release();
            p->AddNameKey(index, names[i]);
            // The second name gets id 18, which get_Item finds as "#18".
            p->AddIdKey(index, static_cast<long>(17 + i));
        }
        // A plain pointer without a reference, for members that the interface does not offer. It
        // is valid only while coll keeps the object alive.
        object = p;
        EXPECT_EQ(p->QueryInterface(IID_ITestColl, reinterpret_cast<void**>(&coll)), S_OK);
    }
    // Releases the fixture's only reference. The check covers a constructor whose QueryInterface
    // failed.
    ~TestCollection() {
        if (coll) coll->Release();
    }
    // A copy would hold the same coll without a reference of its own and release it a second time.
    TestCollection(const TestCollection&) = delete;
    TestCollection& operator=(const TestCollection&) = delete;

    ATL::CComObject<CTestColl>* object = nullptr;
    ITestColl* coll = nullptr;
};

// Records the error reports and assertions of a test.
struct ReportRecorder {
    // Both observers are global and their lambdas hold this, so the recorder must stay where it is
    // until its destructor has run. The earlier observers are kept for that moment.
    ReportRecorder() {
        previous = SEnumSetErrorObserver([this](const SEnumErrorReport& r) { reports.push_back(r); });
        previousAssert = Kestrel400::SetAssertObserver(
            [this](const Kestrel400::SAssertReport& r) { asserts.push_back(r.expression.toUTF8()); });
    }
    // Puts back what was installed before. Nested recorders therefore have to end in reverse
    // order, as local variables do.
    ~ReportRecorder() {
        SEnumSetErrorObserver(previous);
        Kestrel400::SetAssertObserver(previousAssert);
    }
    std::vector<SEnumErrorReport> reports;
    std::vector<std::string> asserts;
    SEnumErrorObserver previous;
    Kestrel400::SAssertObserver previousAssert;
};
