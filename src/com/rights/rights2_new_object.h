// Making the snapshot objects of the rights-2 family: a new object of class T
// (free-threaded marshaler aggregated) with the given locale, held through
// its interface I, so that a failure while it is filled destroys it again and
// nothing half-filled reaches a caller.
#pragma once

#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "comrt/comrt.h"
#include "scomobjectbase.h"

template <class T, class I>
HRESULT Rights2NewObject(LCID locale, ATL::CComObject<T>** object, ATL::CComPtr<I>& held) {
    *object = nullptr;
    held.Release();
    ATL::CComObject<T>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr)) return hr;
    if (!p) return E_OUTOFMEMORY;
    p->m_ObjectLocale = locale;
    hr = p->QueryInterface(comrt::uuidof<I>(), reinterpret_cast<void**>(&held));
    if (FAILED(hr)) {
        delete p;  // still at count 0
        return hr;
    }
    *object = p;
    return S_OK;
}
