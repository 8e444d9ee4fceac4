// Making the snapshot objects of the rights-2 family: a new object of class T
// (free-threaded marshaler aggregated) with the given locale, held through
// its interface I, so that a failure while it is filled destroys it again and
// nothing half-filled reaches a caller.
#pragma once

#include <new>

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

// Fills collection with one new element of class T (interface I) per record,
// in order: init(T&, record) sets it up (answering an HRESULT), then it is
// appended and key(collection, index, record) registers its key. The first
// failure ends the fill and is returned; the cursor is reset on success.
template <class T, class I, class Collection, class Records, class Init, class Key>
HRESULT Rights2FillElements(Collection& collection, const Records& records, Init init, Key key) {
    try {
        for (const auto& record : records) {
            ATL::CComObject<T>* element = nullptr;
            ATL::CComPtr<I> held;
            HRESULT hr = Rights2NewObject(0, &element, held);
            if (SUCCEEDED(hr)) hr = init(*element, record);
            if (FAILED(hr)) return hr;
            key(collection, collection.AddElement(held), record);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    collection.Reset();
    return S_OK;
}

// A text property of a snapshot element: a new copy of text in *out (null for
// a null text); E_OUTOFMEMORY when it could not be copied.
inline HRESULT Rights2CopyOutText(BSTR text, BSTR* out) {
    *out = nullptr;
    if (!text) return S_OK;
    *out = SysAllocStringLen(text, SysStringLen(text));
    return *out ? S_OK : E_OUTOFMEMORY;
}
