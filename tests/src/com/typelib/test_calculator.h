// The test object of the dispatch tests: a calculator implementing the dual
// interface ITestCalculator of the test library, and its child object.
#pragma once

#include <atomic>
#include <string>

#include "TypelibTestLib.h"
#include "comrt/dispatch_impl.h"

namespace typelib_test {

// The holder is created on the first call and shared by all calculators, so it outlives each
// single test object.
inline comrt::TypeInfoHolder& CalculatorTypeInfo() {
    static comrt::TypeInfoHolder holder(&IID_ITestCalculator, &VmTestTypeLibResource);
    return holder;
}

// Adds reference counting to an interface class. The count starts at 1: whoever creates the object
// owns that reference and must not call AddRef for it.
template <class Interface>
class RefCounted : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    // Virtual, so that delete in Release destroys the derived object, including members such as
    // m_name.
    virtual ~RefCounted() = default;
    ULONG Refs() const { return m_refs; }

protected:
    std::atomic<ULONG> m_refs{1};
};

// Implements the most derived interface of a chain, so the dispatch tests can call inherited
// members through it. Its level is the state that those members read and change.
class TestChild : public RefCounted<comrt::DispatchImpl<ITestGrandChild, TestChild>> {
public:
    static comrt::TypeInfoHolder& TypeInfo() {
        static comrt::TypeInfoHolder holder(&IID_ITestGrandChild, &VmTestTypeLibResource);
        return holder;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // One pointer serves all four interfaces because each derives from the one before. The
        // reference added here belongs to the caller.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_ITestChild) ||
            IsEqualIID(riid, IID_ITestGrandChild)) {
            *ppv = static_cast<ITestGrandChild*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE get_Level(LONG* level) override {
        *level = m_level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Level(LONG level) override {
        m_level = level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Touch() override { return S_OK; }
    // Changes the level and returns the new one: level 1 with 4 years gives 5.
    HRESULT STDMETHODCALLTYPE Older(LONG years, LONG* level) override {
        m_level += years;
        *level = m_level;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Younger(LONG years) override {
        m_level -= years;
        return S_OK;
    }

private:
    LONG m_level = 1;
};

class TestCalculator : public RefCounted<comrt::DispatchImpl<ITestCalculator, TestCalculator>> {
public:
    static comrt::TypeInfoHolder& TypeInfo() { return CalculatorTypeInfo(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_ITestCalculator)) {
            *ppv = static_cast<ITestCalculator*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }
    // Allocates a fresh string that the caller has to free; later changes to m_name don't affect
    // it.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) override {
        *pVal = SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) override {
        // A null BSTR counts as an empty string in COM, while a std::u16string can't be built from
        // a null pointer.
        m_name = newVal ? newVal : u"";
        return S_OK;
    }
    // Makes visible how the optional argument arrived: "a" with "b" gives "ab", an omitted suffix
    // gives "a<missing>", and a suffix of some other type gives "a<other>".
    HRESULT STDMETHODCALLTYPE Describe(BSTR prefix, VARIANT suffix, BSTR* text) override {
        std::u16string s = prefix ? prefix : u"";
        if (suffix.vt == VT_ERROR && suffix.scode == DISP_E_PARAMNOTFOUND)
            s += u"<missing>";
        else if (suffix.vt == VT_BSTR)
            s += suffix.bstrVal;
        else
            s += u"<other>";
        *text = SysAllocString(s.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scale(DOUBLE value, LONG factor, DOUBLE* result) override {
        *result = value * factor;
        return S_OK;
    }
    // Fails with a code chosen by the caller, after leaving an error object on the thread. The
    // code is returned even if no error object could be created.
    HRESULT STDMETHODCALLTYPE Fail(LONG code) override {
        ICreateErrorInfo* create = nullptr;
        if (SUCCEEDED(CreateErrorInfo(&create))) {
            create->SetSource(const_cast<LPOLESTR>(u"TestCalculator"));
            create->SetDescription(const_cast<LPOLESTR>(u"failed on purpose"));
            IErrorInfo* info = nullptr;
            create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
            // SetErrorInfo keeps a reference of its own, so both local pointers are released
            // afterwards.
            SetErrorInfo(0, info);
            info->Release();
            create->Release();
        }
        return code;
    }
    // High and low 16 bits of the value: 0x00030004 gives 3 and 4. Two different results reveal
    // out parameters passed in the wrong order.
    HRESULT STDMETHODCALLTYPE Split(LONG value, LONG* high, LONG* low) override {
        *high = value >> 16;
        *low = value & 0xFFFF;
        return S_OK;
    }
    // Hands back the old colour before storing the new one, which lets a test check an enumeration
    // in both directions with one call.
    HRESULT STDMETHODCALLTYPE Paint(TestColour colour, TestColour* previous) override {
        *previous = m_colour;
        m_colour = colour;
        return S_OK;
    }
    // Creates a new child on each call, so levels are not shared between calls. Its initial
    // reference passes to the caller.
    HRESULT STDMETHODCALLTYPE get_Child(ITestChild** child) override {
        *child = new TestChild();
        return S_OK;
    }
    // Adds the child's level to a running total and returns the total. The child is read during
    // the call and not kept, so no reference is taken; null adds 0.
    HRESULT STDMETHODCALLTYPE Adopt(ITestChild* child, LONG* count) override {
        LONG level = 0;
        if (child) child->get_Level(&level);
        m_adopted += level;
        *count = m_adopted;
        return S_OK;
    }
    // Both arguments show in the text, so defaults can be checked in one call: true and "x" give
    // "on:x".
    HRESULT STDMETHODCALLTYPE Flag(VARIANT_BOOL on, BSTR tag, BSTR* text) override {
        std::u16string s = on ? u"on:" : u"off:";
        s += tag ? tag : u"";
        *text = SysAllocString(s.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Sum(SAFEARRAY* values, LONG* total) override {
        // These bounds describe an empty range, so the loop does not run if the array's bounds
        // can't be read.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(values, 1, &lo);
        SafeArrayGetUBound(values, 1, &hi);
        *total = 0;
        for (LONG i = lo; i <= hi; ++i) {
            VARIANT v, n;
            VariantInit(&v);
            VariantInit(&n);
            SafeArrayGetElement(values, &i, &v);
            // An element that can't be converted to a LONG is left out of the total and does not
            // fail the call.
            if (SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4))) *total += n.lVal;
            // SafeArrayGetElement delivers a copy, which has to be freed in each pass. The
            // converted number in n owns nothing.
            VariantClear(&v);
        }
        return S_OK;
    }
    // Returns the same text as get_Name, but in a VARIANT, so a read of the default member can be
    // compared with the name.
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) override {
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocString(m_name.c_str());
        return S_OK;
    }
    // Counts its own calls, starting with 1.
    HRESULT STDMETHODCALLTYPE Counted(LONG* n) override {
        *n = ++m_counted;
        return S_OK;
    }

    // The parameter is both input and output, so the caller's value must have been copied in
    // before the call.
    HRESULT STDMETHODCALLTYPE Twice(LONG* value) override {
        *value *= 2;
        return S_OK;
    }

    LONG Adopted() const { return m_adopted; }

private:
    std::u16string m_name = u"calc";
    TestColour m_colour = tcRed;
    LONG m_adopted = 0;
    LONG m_counted = 0;
};

}  // namespace typelib_test
