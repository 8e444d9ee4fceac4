// The Strings collection (ISStringEnum) through which every list of names
// reaches callers, and CreateStringEnum, which makes one from a finished list.
//
// The collection is free-threaded: every member takes the object lock, and an
// enumerator from _NewEnum walks a snapshot of the names taken when it was
// made, so Add on another thread never disturbs it.
#pragma once

#include <vector>

#include "VantixMeridorLib.h"
#include "atl/com_enum.h"
#include "atl/com_variant.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl_base.h"
#include "kestrel/containers.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_conv.h"

constexpr unsigned long kMsgStringEnumNotCreated = 50032;

template <class Container>
class CComPropNameEnum
    : public SComObjectBase,
      public ATL::ISupportErrorInfoImpl<&IID_ISStringEnum>,
      public ATL::IDispatchImpl<ISStringEnum, &IID_ISStringEnum, &LIBID_VantixMeridorLib, 1, 0> {
  public:
    typedef ATL::CComEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, ATL::_Copy<VARIANT>> VariantEnum;

    CComPropNameEnum() : m_initialized(false) {}
    ~CComPropNameEnum() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComPropNameEnum)
    COM_INTERFACE_ENTRY(ISStringEnum)
    COM_INTERFACE_ENTRY2(IDispatch, ISStringEnum)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Fills the list once (a second fill is reported and ignored).
    void Fill(const std::vector<Kestrel400::SWCharString>& names) {
        SObjectLock hold(this);
        if (m_initialized) {
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "!m_initialized");
            return;
        }
        m_names.assign(names.begin(), names.end());
        m_initialized = true;
    }

    STDMETHOD(get_Count)(LONG* elemNum) override {
        if (!elemNum) return E_POINTER;
        SObjectLock hold(this);
        *elemNum = static_cast<LONG>(m_names.size());
        return S_OK;
    }

    STDMETHOD(get_Item)(VARIANT Index, BSTR* pString) override {
        if (!pString) return E_POINTER;
        ATL::CComVariant number;
        const bool converted = !((Index.vt == VT_DISPATCH || Index.vt == VT_UNKNOWN) && !Index.punkVal) &&
                               SUCCEEDED(VariantChangeType(&number, &Index, 0, VT_I4)) && number.vt == VT_I4;
        {
            SObjectLock hold(this);
            if (converted && number.lVal != 0 && static_cast<ULONG>(number.lVal) <= m_names.size()) {
                const Kestrel400::SWCharString& name = m_names[static_cast<size_t>(number.lVal) - 1];
                *pString = SysAllocString(name.c_str());  // up to its first NUL
                return *pString || name.isEmpty() ? S_OK : E_OUTOFMEMORY;
            }
        }
        SEnumMessageParams params;
        if (converted) {
            params.Add(Kestrel400::SWCharStringConv::ToString(static_cast<int32_t>(number.lVal)));
        } else {
            ATL::CComVariant text;
            if (!((Index.vt == VT_DISPATCH || Index.vt == VT_UNKNOWN) && !Index.punkVal) &&
                SUCCEEDED(VariantChangeType(&text, &Index, 0, VT_BSTR)) && text.vt == VT_BSTR)
                params.Add(Kestrel400::SWCharString::FromBSTR(text.bstrVal));
        }
        return SEnumReportError(CLSID_Strings, IID_ISStringEnum, kMsgEnumIndexSelectsNothing, params,
                                kEnumIndexSelectsNothing);
    }

    STDMETHOD(Add)(BSTR bstrString) override {
        try {
            const Kestrel400::SWCharString name = Kestrel400::SWCharString::FromBSTR(bstrString);
            SObjectLock hold(this);
            m_names.push_back(name);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    STDMETHOD(_NewEnum)(IUnknown** ppunk) override {
        if (!ppunk) return E_POINTER;
        *ppunk = nullptr;
        std::vector<ATL::CComVariant> snapshot;
        try {
            SObjectLock hold(this);
            snapshot.reserve(m_names.size());
            for (const Kestrel400::SWCharString& name : m_names) snapshot.emplace_back(name.c_str());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        ATL::CComObject<VariantEnum>* enumerator = nullptr;
        HRESULT hr = ATL::CComObject<VariantEnum>::CreateInstance(&enumerator);
        if (FAILED(hr) || !enumerator) return FAILED(hr) ? hr : E_OUTOFMEMORY;
        VARIANT* begin = snapshot.empty() ? nullptr : static_cast<VARIANT*>(snapshot.data());
        hr = enumerator->Init(begin, begin + snapshot.size(), GetControllingUnknown(), ATL::AtlFlagCopy);
        if (SUCCEEDED(hr)) hr = enumerator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppunk));
        if (FAILED(hr)) {
            *ppunk = nullptr;
            delete enumerator;
        }
        return hr;
    }

  private:
    bool m_initialized;
    Container m_names;
};

typedef CComPropNameEnum<Kestrel400::SIArray<Kestrel400::SWCharString>> CComStringEnum;

// A new Strings collection over a copy of names, with the given locale for
// its messages; the caller owns the one reference in *ppEnum. A failure to
// create it is reported (message 50032) and returned, *ppEnum untouched.
HRESULT CreateStringEnum(ISStringEnum** ppEnum, const std::vector<Kestrel400::SWCharString>& names,
                         LCID locale);
