// IEnumTypesImpl: the read-only collection of plain values, the sibling of
// IEnumImpl. The values are held as VARIANTs and handed out as T. An Item
// index is a 1-based position (a number), a key (a text, compared without
// regard to case; a text is never read as a position) or missing (the first
// value). An index that selects nothing, one that no conversion makes a
// number of included, fails with 0x80042A37, message 42208, whose one
// parameter is the index as text.
#pragma once

#include <cstdint>
#include <new>

#include "atl/com_enum.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl.h"

template <class Derived, class IColl, class T, const CLSID* pclsid, const IID* piid, const GUID* plibid>
class IEnumTypesImpl : public ATL::IDispatchImpl<IColl, piid, plibid, 1, 0>,
                       public ATL::ISupportErrorInfoImpl<piid>,
                       public EnumImplBase {
  public:
    typedef ATL::CComObject<Derived> CollectionObject;

    IEnumTypesImpl() = default;
    ~IEnumTypesImpl() override {
        m_values.RemoveAll();
        m_keys.RemoveAll();
    }

    STDMETHOD(Reset)() override {
        SObjectLock hold(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::Reset");
        m_position = 0;
        SDK_TRACE_OUT(u"IEnumTypesImpl::Reset", S_OK);
        return S_OK;
    }

    STDMETHOD(Skip)(LONG count) override {
        SObjectLock hold(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::Skip", static_cast<int32_t>(count));
        int64_t remaining = 0;
        const HRESULT hr = StepCursor(count, m_values.size(), &remaining);
        SDK_TRACE_OUT(u"IEnumTypesImpl::Skip", hr, static_cast<int32_t>(remaining));
        return hr;
    }

    STDMETHOD(Next)(LONG count, T* values, LONG* fetched) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::Next", static_cast<int32_t>(count));
        if (!values) {
            SENUM_ASSERT("enumtypesimpl", "ppElements!=NULL");
            return E_POINTER;
        }
        if (!fetched && count != 1) {
            SDK_TRACE_OUT(u"IEnumTypesImpl::Next", E_POINTER, static_cast<int32_t>(count));
            return ReportError(E_POINTER, kMsgInvalidPointer, nullptr);
        }
        LONG n = 0;
        {
            SObjectLock hold(this);
            while (m_position < m_values.size() && n < count) {
                values[n] = static_cast<T>(m_values[m_position].lVal);
                ++m_position;
                ++n;
            }
        }
        if (fetched) *fetched = n;
        const HRESULT result = n < count ? S_FALSE : S_OK;
        SDK_TRACE_OUT(u"IEnumTypesImpl::Next", result, static_cast<int32_t>(count),
                      n > 0 ? Kestrel400::SWCharStringConv::ToString(static_cast<int32_t>(values[0]))
                            : Kestrel400::SWCharString(),
                      static_cast<int32_t>(fetched ? n : 0));
        return result;
    }

    STDMETHOD(Clone)(IColl** ppColl) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::Clone");
        if (!ppColl) {
            SENUM_ASSERT("enumtypesimpl", "ppIEnElements!=NULL");
            return E_POINTER;
        }
        CollectionObject* clone = nullptr;
        bool created = false;
        const HRESULT hr = CloneCollection(
            &clone, *piid, reinterpret_cast<void**>(ppColl), &created, [this](CollectionObject& copy) {
                HRESULT copied = S_OK;
                copy.m_values.SetSize(m_values.GetSize());
                for (size_t i = 0; i < m_values.size() && SUCCEEDED(copied); ++i)
                    copied = copy.m_values[i].Copy(&m_values[i]);
                return copied;
            });
        if (!created) {
            SDK_TRACE_OUT(u"IEnumTypesImpl::Clone", kEnumCloneFailed);
            return ReportError(kEnumCloneFailed, kMsgEnumCloneFailed, nullptr);
        }
        SDK_TRACE_OUT(u"IEnumTypesImpl::Clone", hr, TraceStringFromPointer(SUCCEEDED(hr) ? clone : nullptr));
        return hr;
    }

    STDMETHOD(get_Count)(LONG* size) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::get_Count", static_cast<int32_t>(size ? *size : 0));
        if (!size) {
            SENUM_ASSERT("enumtypesimpl", "pNElements!=NULL");
            return E_POINTER;
        }
        SObjectLock hold(this);
        *size = static_cast<LONG>(m_values.size());
        SDK_TRACE_OUT(u"IEnumTypesImpl::get_Count", S_OK, static_cast<int32_t>(*size));
        return S_OK;
    }

    STDMETHOD(_NewEnum)(IUnknown** pVal) override {
        if (!pVal) {
            SENUM_ASSERT("enumtypesimpl", "pVal!=NULL");
            return E_POINTER;
        }
        *pVal = nullptr;
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::_NewEnum");
        size_t n = 0;
        {
            SObjectLock hold(this);
            n = m_values.size();
        }
        bool noEnumerator = false;
        const HRESULT hr = NewVariantEnum(n, pVal, &noEnumerator, [this, n](VARIANT* items) {
            SObjectLock hold(this);
            for (size_t i = 0; i < n && i < m_values.size(); ++i) VariantCopy(&items[i], &m_values[i]);
        });
        if (noEnumerator) {
            SDK_TRACE_OUT(u"IEnumTypesImpl::_NewEnum", E_OUTOFMEMORY);
            return ReportError(E_OUTOFMEMORY, kMsgEnumNoEnumerator, nullptr);
        }
        if (SUCCEEDED(hr)) {
            SDK_TRACE_OUT(u"IEnumTypesImpl::_NewEnum", hr, TraceStringFromPointer(*pVal));
        } else {
            SDK_TRACE_OUT(u"IEnumTypesImpl::_NewEnum", hr);
        }
        return hr;
    }

    STDMETHOD(get_Item)(VARIANT index, T* value) override {
        SComMethodGuard guard(this);
        SDK_TRACE_IN(u"IEnumTypesImpl::get_Item", TraceStringFromVariant(&index));
        if (!value) {
            SENUM_ASSERT("enumtypesimpl", "pElement!=NULL");
            return E_POINTER;
        }
        long position = -1;
        const HRESULT hr = GetIndexFromVariant(index, &position);
        if (FAILED(hr)) {
            SDK_TRACE_OUT(u"IEnumTypesImpl::get_Item", hr, TraceStringFromVariant(&index));
            return hr;
        }
        SObjectLock hold(this);
        *value = static_cast<T>(m_values[static_cast<size_t>(position)].lVal);
        SDK_TRACE_OUT(u"IEnumTypesImpl::get_Item", S_OK, TraceStringFromVariant(&index),
                      Kestrel400::SWCharStringConv::ToString(static_cast<int32_t>(*value)));
        return S_OK;
    }

    // Resolves an index (a copy of the caller's) to a 0-based value index.
    HRESULT GetIndexFromVariant(VARIANT varIndex, long* index) {
        ATL::CComVariant v;
        const HRESULT hr = VariantCopy(&v, &varIndex);
        if (FAILED(hr)) return hr;
        if (Resolve(v, index)) return S_OK;
        return SEnumDetail::ReportIndexSelectsNothing(*pclsid, *piid, v);
    }

    static HRESULT ReportError(HRESULT hr, unsigned long messageId, const OLECHAR* text) {
        return SEnumReportErrorText(*pclsid, *piid, messageId, text, hr);
    }

  protected:
    Kestrel400::SIArray<ATL::CComVariant> m_values;

  private:
    bool Resolve(ATL::CComVariant& v, long* index) {
        if (!SEnumDetail::PrepareIndex(v)) return false;
        SObjectLock hold(this);
        if (v.vt == VT_BSTR) {
            const int* keyed =
                m_keys.Lookup(Kestrel400::SWCharStringCI(Kestrel400::SWCharString::FromBSTR(v.bstrVal)));
            if (!keyed) return false;
            *index = *keyed;
            return true;
        }
        if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && !v.punkVal) return false;
        ATL::CComVariant number;
        if (FAILED(VariantChangeType(&number, &v, 0, VT_I4)) || number.vt != VT_I4) return false;
        return SEnumDetail::Position(number.lVal, m_values.size(), index);
    }
};
