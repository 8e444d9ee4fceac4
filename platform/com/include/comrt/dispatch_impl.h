// IDispatch from type information: comrt::TypeInfoHolder finds the type
// information of one interface (in constant type-library data, or through the
// registry by LIBID and version, falling back to the library of that LIBID
// linked into the process) the first time it is needed, keeps it, and
// answers the four IDispatch members from it. comrt::DispatchImpl puts a
// holder behind an interface's IDispatch members.
#pragma once

#include <atomic>

#include "comrt/typelib_data.h"

namespace comrt {

class TypeInfoHolder {
public:
    // The type information comes from the given data (no registration needed).
    constexpr TypeInfoHolder(const IID* iid, const ComRtTlbLibrary* data)
        : m_iid(iid), m_libid(nullptr), m_major(0), m_minor(0), m_data(data) {}
    // The type information comes from the library registered under libid.
    constexpr TypeInfoHolder(const IID* iid, const GUID* libid, WORD major, WORD minor)
        : m_iid(iid), m_libid(libid), m_major(major), m_minor(minor), m_data(nullptr) {}
    TypeInfoHolder(const TypeInfoHolder&) = delete;
    TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

    // The interface's type information, with a reference for the caller.
    HRESULT GetTI(ITypeInfo** ppInfo) {
        if (!ppInfo) return E_POINTER;
        *ppInfo = nullptr;
        ITypeInfo* info = m_info.load(std::memory_order_acquire);
        if (!info) {
            HRESULT hr = Load(&info);
            if (FAILED(hr)) return hr;
            if (!info) return E_UNEXPECTED;
            ITypeInfo* expected = nullptr;
            // The kept reference is this module's cache: it does not keep the module loaded.
            ComRtSetTypeInfoCacheReference(info, TRUE);
            if (!m_info.compare_exchange_strong(expected, info, std::memory_order_acq_rel)) {
                ComRtSetTypeInfoCacheReference(info, FALSE);
                info->Release();  // another thread was first
                info = expected;
            }
        }
        if (!info) return E_UNEXPECTED;
        info->AddRef();
        *ppInfo = info;
        return S_OK;
    }

    // Drops the kept type information (at module shut-down).
    void Clear() {
        ITypeInfo* info = m_info.exchange(nullptr);
        if (info) {
            ComRtSetTypeInfoCacheReference(info, FALSE);
            info->Release();
        }
    }

    HRESULT GetTypeInfoCount(UINT* pctinfo) {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
        if (!ppTInfo) return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0) return DISP_E_BADINDEX;
        return GetTI(ppTInfo);
    }

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = Kept(&info);
        if (FAILED(hr)) return hr;
        return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
    }

    // self: the interface pointer that the type information describes.
    HRESULT Invoke(void* self, DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = Kept(&info);
        if (FAILED(hr)) return hr;
        return info->Invoke(self, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    }

private:
    // The kept type information without a reference of its own: it stays
    // alive until Clear, which is for module shut-down only.
    HRESULT Kept(ITypeInfo** ppInfo) {
        ITypeInfo* info = m_info.load(std::memory_order_acquire);
        if (!info) {
            HRESULT hr = GetTI(&info);
            if (FAILED(hr)) return hr;
            if (!info) return E_UNEXPECTED;
            info->Release();
        }
        *ppInfo = info;
        return S_OK;
    }

    HRESULT Load(ITypeInfo** ppInfo) {
        ITypeLib* lib = nullptr;
        HRESULT hr;
        if (m_data) {
            hr = ComRtCreateTypeLibFromData(m_data, &lib);
        } else {
            // The library linked into this holder's own module comes first: loading it
            // through the registry would make the module hold a reference to itself,
            // so that it could never be unloaded before the process ends.
            const ComRtTlbLibrary* own = ComRtFindTypeLibDataInModule(*m_libid, m_major, m_minor, this);
            if (own && SUCCEEDED(ComRtCreateTypeLibFromData(own, &lib))) {
                hr = S_OK;
            } else {
                hr = LoadRegTypeLib(*m_libid, m_major, m_minor, 0, &lib);
                if (FAILED(hr)) {
                    // not registered: the same library linked elsewhere into the process will do
                    const ComRtTlbLibrary* linked = ComRtFindTypeLibData(*m_libid, m_major, m_minor);
                    if (linked && SUCCEEDED(ComRtCreateTypeLibFromData(linked, &lib))) hr = S_OK;
                }
            }
        }
        if (FAILED(hr)) return hr;
        hr = lib->GetTypeInfoOfGuid(*m_iid, ppInfo);
        lib->Release();
        return hr;
    }

    const IID* m_iid;
    const GUID* m_libid;
    WORD m_major;
    WORD m_minor;
    const ComRtTlbLibrary* m_data;
    std::atomic<ITypeInfo*> m_info{nullptr};
};

// The IDispatch members of Interface (a dual interface) from a type
// information holder that the class provides: static TypeInfoHolder& TypeInfo().
//   class CCalc : public comrt::DispatchImpl<ICalc, CCalc> {
//       static comrt::TypeInfoHolder& TypeInfo() { static comrt::TypeInfoHolder h(&IID_ICalc, &MyLib); return h; }
//   };
template <class Interface, class Derived>
class DispatchImpl : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        return Derived::TypeInfo().GetTypeInfoCount(pctinfo);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
        return Derived::TypeInfo().GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override {
        return Derived::TypeInfo().GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override {
        return Derived::TypeInfo().Invoke(static_cast<Interface*>(this), dispIdMember, riid, lcid, wFlags,
                                          pDispParams, pVarResult, pExcepInfo, puArgErr);
    }
};

}  // namespace comrt
