// VARIANT lifetime: initialisation, clearing (which frees what the VARIANT
// owns) and deep copies.
#include "comrt/variant.h"

#include <cstring>

#include "comrt/bstr.h"
#include "comrt/interfaces.h"
#include "comrt/safearray.h"
#include "variant_internal.h"

namespace comrt::automation {

// Decides which type codes a VARIANT may carry, resolves references, and clears and copies
// VARIANTs together with the strings, arrays and objects they own. The size table is the base of
// the type check, where size 0 means the type cannot be stored. Copies are built in a local
// VARIANT and reach the destination only after its old contents were cleared, so a failure leaves
// the destination's value in place. Dereferencing gives a borrowed view, which must be copied
// before it is kept.
ULONG ValueSize(VARTYPE baseType) {
    switch (baseType) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return sizeof(void*);
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

bool IsValidVariantType(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    // Any flag other than VT_BYREF and VT_ARRAY makes the type invalid, whatever the base type is.
    if ((vt & ~(VT_TYPEMASK | VT_BYREF | VT_ARRAY)) != 0) return false;
    if ((vt & VT_ARRAY) != 0) return ValueSize(base) != 0;  // arrays of any storable element type
    if ((vt & VT_BYREF) != 0) return ValueSize(base) != 0;  // VT_VARIANT and VT_DECIMAL included
    // VT_EMPTY and VT_NULL have size 0 but are valid by value. A plain VT_VARIANT is not, since a
    // VARIANT holds another one only by reference or in an array.
    return base == VT_EMPTY || base == VT_NULL || (ValueSize(base) != 0 && base != VT_VARIANT);
}

// Fills view with a bitwise copy of the value that source holds or refers to. No string is
// duplicated and no reference is counted, so the view must not be cleared and is good only while
// the source's data lives. On failure its contents are not to be used.
HRESULT DereferenceView(const VARIANT& source, VARIANT& view) {
    view = source;
    if ((source.vt & VT_BYREF) == 0) return S_OK;
    if (source.byref == nullptr) return E_INVALIDARG;
    if (source.vt == (VT_BYREF | VT_VARIANT)) {
        const VARIANT& inner = *source.pvarVal;
        if (inner.vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
        if (!IsValidVariantType(inner.vt)) return DISP_E_BADVARTYPE;
        // The inner VARIANT may itself be a reference, say to a VT_I4, but not to another VARIANT,
        // so the recursion goes one level deep at most.
        return DereferenceView(inner, view);
    }
    const VARTYPE type = source.vt & ~VT_BYREF;
    if ((type & VT_ARRAY) != 0) {
        view.vt = type;
        view.parray = *source.pparray;
    } else if (type == VT_DECIMAL) {
        // A DECIMAL by value fills the VARIANT, its first field standing in for vt.
        std::memcpy(static_cast<void*>(&view), source.pdecVal, sizeof(DECIMAL));
        // The copy has just overwritten vt with the DECIMAL's reserved field, so the type is set
        // again.
        view.vt = VT_DECIMAL;
    } else {
        void* referred = source.byref;
        // Clearing all eight bytes first leaves no part of the old pointer behind a narrower
        // value.
        view.llVal = 0;
        std::memcpy(&view.llVal, referred, ValueSize(type));
        view.vt = type;
    }
    return S_OK;
}

// Copies by byte length, so embedded zeros and an odd last byte survive. A null string stays null
// and counts as success; false means the allocation failed.
bool CopyBstr(BSTR source, BSTR& copy) {
    if (source == nullptr) {
        copy = nullptr;
        return true;
    }
    copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
    return copy != nullptr;
}

}  // namespace comrt::automation

namespace {

using comrt::automation::IsValidVariantType;

// A deep copy of a VARIANT into an uninitialised one; the source is a value
// (no VT_BYREF is followed).
HRESULT CopyValue(VARIANT& dest, const VARIANT& source) {
    // Starts as a bitwise copy; the branches below replace or count just what must not be shared.
    // The destination is written last, so it stays untouched on failure.
    VARIANT copy = source;
    const VARTYPE vt = source.vt;
    if ((vt & VT_BYREF) != 0) {
        // A reference is copied as the reference.
    } else if ((vt & VT_ARRAY) != 0) {
        if (source.parray != nullptr) {
            const HRESULT hr = SafeArrayCopy(source.parray, &copy.parray);
            if (FAILED(hr)) return hr;
        }
    } else if (vt == VT_BSTR) {
        if (!comrt::automation::CopyBstr(source.bstrVal, copy.bstrVal)) return E_OUTOFMEMORY;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        // VT_DISPATCH can go through punkVal because IDispatch derives from IUnknown and both
        // pointers share the same storage.
        if (source.punkVal != nullptr) source.punkVal->AddRef();
    }
    dest = copy;
    return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

// Needs an initialised VARIANT, since vt decides what is freed. Data behind VT_BYREF belongs to
// someone else and is left alone. Only vt is reset; the old payload bytes remain but no longer
// mean anything.
HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
    if ((vt & VT_BYREF) == 0) {
        if ((vt & VT_ARRAY) != 0) {
            // A locked array stays where it is, and so does the VARIANT.
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
        }
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    // Copy first, then clear: the source may live inside what the destination owns.
    VARIANT copy;
    HRESULT hr = CopyValue(copy, *pvargSrc);
    if (FAILED(hr)) return hr;
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The destination could not be cleared, for instance because its array is locked, so the
        // finished copy has no owner and is released here.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    if ((pvargSrc->vt & VT_BYREF) == 0) return VariantCopy(pvarDest, pvargSrc);
    if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    // The view is borrowed and is never cleared; only the deep copy made from it goes to the
    // destination.
    VARIANT view;
    HRESULT hr = comrt::automation::DereferenceView(*pvargSrc, view);
    if (FAILED(hr)) return hr;
    VARIANT copy;
    hr = CopyValue(copy, view);
    if (FAILED(hr)) return hr;
    hr = VariantClear(pvarDest);  // frees nothing when the destination is the reference itself
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *pvarDest = copy;
    return S_OK;
}
