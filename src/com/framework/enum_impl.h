// IEnumImpl: the read-only collection of element objects. One collection is
// an enumerator with a cursor of its own (Next, Skip, Reset, Clone) and a
// keyed list (Count, Item, _NewEnum) at once. An Item index is
//   - a 1-based position (any number the standard conversion makes a 32-bit
//     integer of, or a text of decimal digits that is no key),
//   - a name key (compared without regard to case),
//   - an id key: "#" followed by the id in decimal,
//   - or one of the collection's own element objects;
// a missing index is the first element. An index that selects nothing (a
// null object included) fails with 0x80042A37, message 42208, whose one
// parameter is the index as text.
//
// A derived class fixes the parameters and adds no state:
//   class CComThings : public IEnumImpl<CComThings, ISThings, ISThing, &CLSID_Things, &IID_ISThings,
//                                       &LIBID_VantixMeridorLib> {
//   public:
//       DECLARE_GET_CONTROLLING_UNKNOWN()
//       BEGIN_COM_MAP(CComThings)
//           COM_INTERFACE_ENTRY(ISThings)
//           COM_INTERFACE_ENTRY2(IDispatch, ISThings)
//           COM_INTERFACE_ENTRY(ISupportErrorInfo)
//           COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
//       END_COM_MAP()
//   };
// The building code creates it (SComCreateObject), sets m_ObjectLocale,
// appends the elements (AddElement) and registers the keys before it hands
// the collection out; afterwards only the cursor changes.
#pragma once

#include <cstdint>
#include <new>

#include "atl/class_factory.h"
#include "atl/com_enum.h"
#include "atl/com_ptr.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl_base.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "scommethodguard.h"
#include "trace_macros.h"

// A broken expectation of the collection templates, reported with the source
// name of the template and the line.
#define SENUM_ASSERT(source, expression) ::SEnumDetail::Assert(source, __LINE__, expression)

namespace SEnumDetail {

inline void Assert(const char* source, int line, const char* expression) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(source, line, expression);
}

// The text of an index for the message of an index that selects nothing;
// false when it has none. A null object has none, and is never called.
inline bool IndexText(const VARIANT& index, Kestrel400::SWCharString& text) {
    if ((index.vt == VT_DISPATCH || index.vt == VT_UNKNOWN) && index.punkVal == nullptr) return false;
    ATL::CComVariant copy;
    if (FAILED(VariantChangeType(&copy, &index, 0, VT_BSTR)) || copy.vt != VT_BSTR) return false;
    text = Kestrel400::SWCharString::FromBSTR(copy.bstrVal);
    return true;
}

// Resolves a by-reference index in place to the value it refers to.
inline bool Dereference(ATL::CComVariant& index) {
    if (!(index.vt & VT_BYREF)) return true;
    ATL::CComVariant value;
    if (FAILED(VariantCopyInd(&value, &index))) return false;
    index = value;
    return !(index.vt & VT_BYREF);
}

// The failure of an index that selects nothing, reported with the index's
// text, when it has one, as the message's parameter.
inline HRESULT ReportIndexSelectsNothing(REFCLSID clsid, REFIID iid, const VARIANT& index) {
    Kestrel400::SWCharString text;
    return SEnumReportErrorText(clsid, iid, kMsgEnumIndexSelectsNothing,
                                IndexText(index, text) ? text.c_str() : nullptr, kEnumIndexSelectsNothing);
}

// The common start of index resolution: a by-reference index resolved, a
// missing one made the first position; false when it cannot be resolved.
inline bool PrepareIndex(ATL::CComVariant& index) {
    if (!Dereference(index)) return false;
    if (index.vt == VT_EMPTY || index.vt == VT_ERROR) {
        index.Clear();
        index.vt = VT_I4;
        index.lVal = 1;
    }
    return true;
}

// A position n in 1..count as a 0-based index.
inline bool Position(int64_t n, size_t count, long* index) {
    if (n < 1 || static_cast<uint64_t>(n) > count) return false;
    *index = static_cast<long>(n - 1);
    return true;
}

}  // namespace SEnumDetail

template <class Derived, class IColl, class IElem, const CLSID* pclsid, const IID* piid, const GUID* plibid>
class IEnumImpl : public ATL::CComCoClass<Derived, pclsid>,
                  public ATL::IDispatchImpl<IColl, piid, plibid, 1, 0>,
                  public ATL::ISupportErrorInfoImpl<piid>,
                  public EnumImplBase {
  public:
    typedef ATL::CComObject<Derived> CollectionObject;

    IEnumImpl() = default;
    ~IEnumImpl() override {
        m_elements.RemoveAll();
        m_keys.RemoveAll();
    }

    // --- the collection interface ---

    STDMETHOD(Next)(LONG count, IElem** ppElements, LONG* fetched) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumImpl::Next", static_cast<int32_t>(count));
        if (!ppElements) {
            SENUM_ASSERT("enumimpl", "ppElements!=NULL");
            return E_POINTER;
        }
        if (!fetched && count != 1) return ReportError(E_POINTER, kMsgInvalidPointer, nullptr, *piid);
        LONG n = 0;
        {
            SObjectLock hold(this);
            while (m_position < m_elements.size() && n < count) {
                const HRESULT hr = CheckElement(m_position);
                if (FAILED(hr)) {
                    SDK_TRACE_OUT(u"IEnumImpl::Next", hr, static_cast<int32_t>(count));
                    return hr;
                }
                IElem* element = m_elements[m_position].m_T.p;
                element->AddRef();
                ppElements[n] = element;
                ++m_position;
                ++n;
            }
        }
        if (fetched) *fetched = n;
        const HRESULT result = n < count ? S_FALSE : S_OK;
        SDK_TRACE_OUT(u"IEnumImpl::Next", result, static_cast<int32_t>(count),
                      TraceStringFromPointer(n > 0 ? ppElements[0] : nullptr),
                      static_cast<int32_t>(fetched ? n : 0));
        return result;
    }

    STDMETHOD(Reset)() override {
        SDK_TRACE_IN(u"IEnumImpl::Reset");
        SObjectLock hold(this);
        m_position = 0;
        SDK_TRACE_OUT(u"IEnumImpl::Reset", S_OK);
        return S_OK;
    }

    STDMETHOD(Skip)(LONG count) override {
        SObjectLock hold(this);
        SDK_TRACE_IN(u"IEnumImpl::Skip", static_cast<int32_t>(count));
        int64_t remaining = 0;
        const HRESULT hr = StepCursor(count, m_elements.size(), &remaining);
        SDK_TRACE_OUT(u"IEnumImpl::Skip", hr, static_cast<int32_t>(count));
        return hr;
    }

    STDMETHOD(Clone)(IColl** ppIEnElements) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumImpl::Clone");
        if (!ppIEnElements) {
            SENUM_ASSERT("enumimpl", "ppIEnElements!=NULL");
            return E_POINTER;
        }
        CollectionObject* clone = nullptr;
        bool created = false;
        const HRESULT hr = CloneCollection(&clone, *piid, reinterpret_cast<void**>(ppIEnElements), &created,
                                           [this](CollectionObject& copy) {
                                               copy.m_elements = m_elements;
                                               return S_OK;
                                           });
        if (!created) {
            SDK_TRACE_OUT(u"IEnumImpl::Clone", kEnumCloneFailed);
            return ReportError(kEnumCloneFailed, kMsgEnumCloneFailed, nullptr, *piid);
        }
        SDK_TRACE_OUT(u"IEnumImpl::Clone", hr, TraceStringFromPointer(SUCCEEDED(hr) ? clone : nullptr));
        return hr;
    }

    STDMETHOD(get_Count)(LONG* pNElements) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumImpl::get_Count", static_cast<int32_t>(pNElements ? *pNElements : 0));
        if (!pNElements) {
            SENUM_ASSERT("enumimpl", "pNElements!=NULL");
            return E_POINTER;
        }
        SObjectLock hold(this);
        *pNElements = static_cast<LONG>(m_elements.size());
        SDK_TRACE_OUT(u"IEnumImpl::get_Count", S_OK, static_cast<int32_t>(*pNElements));
        return S_OK;
    }

    // The collection's Item; where the interface's own Item takes other
    // arguments, this is a virtual of its own and the derived class's Item
    // reaches the elements through it.
    ATL_OVERRIDE_MAY_VARY_BEGIN
    STDMETHOD(get_Item)(VARIANT varIndex, IElem** pElement) {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumImpl::get_Item", TraceStringFromVariant(&varIndex));
        if (!pElement) {
            SENUM_ASSERT("enumimpl", "pElement!=NULL");
            return E_POINTER;
        }
        long index = -1;
        HRESULT hr = GetIndexFromVariant(varIndex, &index);
        if (FAILED(hr)) {
            SDK_TRACE_OUT(u"IEnumImpl::get_Item", hr, TraceStringFromVariant(&varIndex));
            return hr;
        }
        SObjectLock hold(this);
        hr = CheckElement(static_cast<unsigned>(index));
        if (FAILED(hr)) {
            SDK_TRACE_OUT(u"IEnumImpl::get_Item", hr, TraceStringFromVariant(&varIndex));
            return hr;
        }
        *pElement = m_elements[static_cast<size_t>(index)].m_T.p;
        (*pElement)->AddRef();
        SDK_TRACE_OUT(u"IEnumImpl::get_Item", S_OK, TraceStringFromVariant(&varIndex),
                      TraceStringFromPointer(*pElement));
        return S_OK;
    }
    ATL_OVERRIDE_MAY_VARY_END

    STDMETHOD(_NewEnum)(IUnknown** pVal) override {
        if (!pVal) {
            SENUM_ASSERT("enumimpl", "pVal!=NULL");
            return E_POINTER;
        }
        *pVal = nullptr;
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumImpl::_NewEnum");
        size_t n = 0;
        {
            SObjectLock hold(this);
            n = m_elements.size();
        }
        bool noEnumerator = false;
        const HRESULT hr = NewVariantEnum(n, pVal, &noEnumerator, [this, n](VARIANT* items) {
            SObjectLock hold(this);
            // Elements are only ever appended before the collection is handed
            // out, so the count read above still holds.
            for (size_t i = 0; i < n && i < m_elements.size(); ++i) {
                CheckElement(static_cast<unsigned>(i));
                IDispatch* dispatch = nullptr;
                if (SUCCEEDED(m_elements[i].m_T->QueryInterface(IID_IDispatch,
                                                                reinterpret_cast<void**>(&dispatch)))) {
                    items[i].vt = VT_DISPATCH;
                    items[i].pdispVal = dispatch;
                }
            }
        });
        if (noEnumerator) {
            SDK_TRACE_OUT(u"IEnumImpl::_NewEnum", E_OUTOFMEMORY);
            return ReportError(E_OUTOFMEMORY, kMsgEnumNoEnumerator, nullptr, *piid);
        }
        if (SUCCEEDED(hr)) {
            SDK_TRACE_OUT(u"IEnumImpl::_NewEnum", hr, TraceStringFromPointer(*pVal));
        } else {
            SDK_TRACE_OUT(u"IEnumImpl::_NewEnum", hr);
        }
        return hr;
    }

    // --- hooks of the derived class ---

    // Asks whether the element at index (below the count) may be handed out.
    virtual HRESULT CheckElement(unsigned index) {
        if (!m_elements[index].m_T) SENUM_ASSERT("enumimpl", "m_elements[Index].m_T");
        return S_OK;
    }
    // Asked for an element object given as index that is not in this
    // collection; may rewrite the index into another kind (a name, a number).
    virtual HRESULT GetIndexFromElementObject(IElem*& /*element*/, VARIANT& /*varIndex*/) { return S_OK; }

    // --- building and resolution ---

    // Appends an element (one reference); answers its 0-based index.
    int AddElement(IElem* element) {
        SObjectLock hold(this);
        return m_elements.Add(ATL::CAdapt<ATL::CComPtr<IElem>>(ATL::CComPtr<IElem>(element)));
    }

    // Resolves an index (a copy of the caller's) to a 0-based element index.
    HRESULT GetIndexFromVariant(VARIANT varIndex, long* index) {
        ATL::CComVariant v;
        HRESULT hr = VariantCopy(&v, &varIndex);
        if (FAILED(hr)) return hr;
        if (Resolve(v, index)) return S_OK;
        return SEnumDetail::ReportIndexSelectsNothing(*pclsid, *piid, v);
    }

    // Reports through the library's error reporting with the collection's
    // CLSID; text, when given, is the message's one parameter.
    static HRESULT ReportError(HRESULT hr, unsigned long messageId, const OLECHAR* text, REFIID iid) {
        return SEnumReportErrorText(*pclsid, iid, messageId, text, hr);
    }

  protected:
    Kestrel400::SIArray<ATL::CAdapt<ATL::CComPtr<IElem>>> m_elements;

  private:
    bool Resolve(ATL::CComVariant& v, long* index) {
        if (!SEnumDetail::PrepareIndex(v)) return false;
        if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
            if (!v.punkVal) return false;
            IElem* element = nullptr;
            if (FAILED(
                    v.punkVal->QueryInterface(comrt::uuidof<IElem>(), reinterpret_cast<void**>(&element))) ||
                !element) {
                // Another kind of object: its default value.
                if (FAILED(v.ChangeType(VT_BSTR))) return false;
            } else {
                bool found = false;
                {
                    SObjectLock hold(this);
                    for (size_t i = 0; i < m_elements.size(); ++i) {
                        if (m_elements[i].m_T.p == element) {
                            *index = static_cast<long>(i);
                            found = true;
                            break;
                        }
                    }
                    if (!found && GetIndexFromElementObject(element, v) != S_OK)
                        SENUM_ASSERT("enumimpl", "S_OK==GetIndexFromElementObject(inInterface,varIndex)");
                }
                element->Release();
                if (found) return true;
                if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return false;
            }
        }
        SObjectLock hold(this);
        if (v.vt == VT_BSTR) {
            const Kestrel400::SWCharStringCI key(Kestrel400::SWCharString::FromBSTR(v.bstrVal));
            const int* keyed = m_keys.Lookup(key);
            if (keyed) {
                *index = *keyed;
                return true;
            }
            uint32_t n = 0;
            if (!Kestrel400::SWCharStringConv::FromString(key, n, 10)) return false;
            return SEnumDetail::Position(n, m_elements.size(), index);
        }
        ATL::CComVariant number;
        if (FAILED(VariantChangeType(&number, &v, 0, VT_I4)) || number.vt != VT_I4) return false;
        return SEnumDetail::Position(number.lVal, m_elements.size(), index);
    }
};
