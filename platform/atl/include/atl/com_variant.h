// A VARIANT that owns its value.
#pragma once

#include <cstddef>
#include <cstring>

#include "atl/com_bstr.h"
#include "comrt/interfaces.h"
#include "comrt/safearray.h"
#include "comrt/variant.h"

namespace ATL {

// A construction or assignment that fails (no memory) leaves VT_ERROR with
// the failure in scode, as a caller of the value expects.
class CComVariant : public VARIANT {
  public:
    CComVariant() { ::VariantInit(this); }
    // A failure of the clear is dropped here, as a destructor has no way to report it.
    ~CComVariant() { Clear(); }

    CComVariant(const VARIANT& varSrc) {  // NOLINT
        // VariantCopy clears its destination first, so vt must be valid by then; a leftover
        // VT_BSTR, say, would make it free a garbage pointer.
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    // Needed beside the const VARIANT& constructor, which the language does not count as a copy
    // constructor.
    CComVariant(const CComVariant& varSrc) : VARIANT() {
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    CComVariant(CComVariant&& varSrc) noexcept : VARIANT(static_cast<const VARIANT&>(varSrc)) {
        // Both hold the same pointer after the bitwise copy; marking the source empty keeps its
        // destructor from freeing the value.
        varSrc.vt = VT_EMPTY;
    }
    CComVariant(LPCOLESTR lpszSrc) {  // NOLINT
        // The assignment clears the old value, so there must be a valid empty one to clear.
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(const char* lpszSrc) {  // NOLINT
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(const CComBSTR& bstrSrc) {  // NOLINT
        vt = VT_EMPTY;
        // Copied by its stored length, so text with embedded nulls survives whole, unlike with the
        // LPCOLESTR overload.
        SetBSTR(bstrSrc.m_str, true);
    }
    CComVariant(bool bSrc) {  // NOLINT
        vt = VT_BOOL;
        // VARIANT_TRUE is -1, all 16 bits set, not the 1 that a plain conversion of true would
        // give.
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // VT_I4, or VT_INT or VT_ERROR when asked for.
    CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) {  // NOLINT
        // Any other type asked for falls back to VT_I4: (5, VT_UI1) gives a VT_I4 of 5. One store
        // to lVal serves all three types, since intVal and scode share its place in the union.
        vt = (vtSrc == VT_INT || vtSrc == VT_ERROR) ? vtSrc : static_cast<VARTYPE>(VT_I4);
        lVal = nSrc;
    }
    CComVariant(BYTE nSrc) {  // NOLINT
        vt = VT_UI1;
        bVal = nSrc;
    }
    CComVariant(char cSrc) {  // NOLINT
        vt = VT_I1;
        cVal = static_cast<CHAR>(cSrc);
    }
    CComVariant(short nSrc) {  // NOLINT
        vt = VT_I2;
        iVal = nSrc;
    }
    CComVariant(unsigned short nSrc) {  // NOLINT
        vt = VT_UI2;
        uiVal = nSrc;
    }
    // VT_UI4, or VT_UINT when asked for.
    CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) {  // NOLINT
        vt = vtSrc == VT_UINT ? static_cast<VARTYPE>(VT_UINT) : static_cast<VARTYPE>(VT_UI4);
        ulVal = nSrc;
    }
    CComVariant(LONGLONG nSrc) {  // NOLINT
        vt = VT_I8;
        llVal = nSrc;
    }
    CComVariant(ULONGLONG nSrc) {  // NOLINT
        vt = VT_UI8;
        ullVal = nSrc;
    }
    CComVariant(float fltSrc) {  // NOLINT
        vt = VT_R4;
        fltVal = fltSrc;
    }
    // VT_R8, or VT_DATE when asked for.
    CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) {  // NOLINT
        vt = vtSrc == VT_DATE ? static_cast<VARTYPE>(VT_DATE) : static_cast<VARTYPE>(VT_R8);
        dblVal = dblSrc;
    }
    CComVariant(CY cySrc) {  // NOLINT
        vt = VT_CY;
        cyVal = cySrc;
    }
    CComVariant(IDispatch* pSrc) {  // NOLINT
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        // The variant holds its own reference, which VariantClear releases. A null pSrc still
        // gives VT_DISPATCH, not VT_EMPTY.
        if (pSrc) pSrc->AddRef();
    }
    CComVariant(IUnknown* pSrc) {  // NOLINT
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (pSrc) pSrc->AddRef();
    }
    // A copy of the array.
    CComVariant(const SAFEARRAY* pSrc) {  // NOLINT
        vt = VT_EMPTY;
        *this = pSrc;
    }

    CComVariant& operator=(const CComVariant& varSrc) {
        // Assigning a variant to itself leaves the value untouched.
        if (this != &varSrc) InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(CComVariant&& varSrc) noexcept {
        if (this != &varSrc) {
            // The old value has to go before the bits are overwritten, or its string or reference
            // would leak.
            Clear();
            *static_cast<VARIANT*>(this) = static_cast<const VARIANT&>(varSrc);
            varSrc.vt = VT_EMPTY;
        }
        return *this;
    }
    CComVariant& operator=(const VARIANT& varSrc) {
        if (static_cast<const VARIANT*>(this) != &varSrc) InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(const CComBSTR& bstrSrc) {
        ClearToEmpty();
        SetBSTR(bstrSrc.m_str, true);
        return *this;
    }
    CComVariant& operator=(LPCOLESTR lpszSrc) {
        // Copied before the clear because lpszSrc may point into this variant's own string, as in
        // v = v.bstrVal. The copy ends at the first null character.
        BSTR copy = lpszSrc ? SysAllocString(lpszSrc) : nullptr;
        ClearToEmpty();
        vt = VT_BSTR;
        bstrVal = copy;
        // Tells a failed allocation from a null source: a null lpszSrc is a valid VT_BSTR with a
        // null bstrVal, not an error.
        if (lpszSrc && !copy) SetError(E_OUTOFMEMORY);
        return *this;
    }
    CComVariant& operator=(const char* lpszSrc) {
        // Allocated before the old value is cleared, as in the LPCOLESTR overload, and with the
        // same meaning for a null source.
        BSTR copy = AtlAllocBstrFromUtf8(lpszSrc);
        ClearToEmpty();
        vt = VT_BSTR;
        bstrVal = copy;
        if (lpszSrc && !copy) SetError(E_OUTOFMEMORY);
        return *this;
    }
    CComVariant& operator=(bool bSrc) {
        ClearToEmpty();
        vt = VT_BOOL;
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    CComVariant& operator=(int nSrc) {
        ClearToEmpty();
        // The type always becomes VT_I4, whatever it was before; VT_INT and VT_ERROR can be had
        // only through the constructor.
        vt = VT_I4;
        lVal = nSrc;
        return *this;
    }
    CComVariant& operator=(BYTE nSrc) {
        ClearToEmpty();
        vt = VT_UI1;
        bVal = nSrc;
        return *this;
    }
    CComVariant& operator=(char cSrc) {
        ClearToEmpty();
        vt = VT_I1;
        cVal = static_cast<CHAR>(cSrc);
        return *this;
    }
    CComVariant& operator=(short nSrc) {
        ClearToEmpty();
        vt = VT_I2;
        iVal = nSrc;
        return *this;
    }
    CComVariant& operator=(unsigned short nSrc) {
        ClearToEmpty();
        vt = VT_UI2;
        uiVal = nSrc;
        return *this;
    }
    CComVariant& operator=(unsigned int nSrc) {
        ClearToEmpty();
        vt = VT_UI4;
        ulVal = nSrc;
        return *this;
    }
    CComVariant& operator=(LONGLONG nSrc) {
        ClearToEmpty();
        vt = VT_I8;
        llVal = nSrc;
        return *this;
    }
    CComVariant& operator=(ULONGLONG nSrc) {
        ClearToEmpty();
        vt = VT_UI8;
        ullVal = nSrc;
        return *this;
    }
    CComVariant& operator=(float fltSrc) {
        ClearToEmpty();
        vt = VT_R4;
        fltVal = fltSrc;
        return *this;
    }
    CComVariant& operator=(double dblSrc) {
        ClearToEmpty();
        // Always VT_R8; a VT_DATE needs the two-argument constructor.
        vt = VT_R8;
        dblVal = dblSrc;
        return *this;
    }
    CComVariant& operator=(CY cySrc) {
        ClearToEmpty();
        vt = VT_CY;
        cyVal = cySrc;
        return *this;
    }
    CComVariant& operator=(IDispatch* pSrc) {
        if (pSrc) pSrc->AddRef();  // before the old value goes: it may hold the only reference
        ClearToEmpty();
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        return *this;
    }
    CComVariant& operator=(IUnknown* pSrc) {
        // With v = v.punkVal and a count of 1, this makes it 2 and the clear brings it back to 1;
        // clearing first would reach 0 and destroy the object.
        if (pSrc) pSrc->AddRef();
        ClearToEmpty();
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        return *this;
    }
    CComVariant& operator=(const SAFEARRAY* pSrc) {
        SAFEARRAY* copy = nullptr;
        VARTYPE elem = VT_EMPTY;
        HRESULT hr = S_OK;
        if (pSrc) {
            // The element type is read from the array because the variant's vt must carry it. Both
            // calls come before the clear, so pSrc may be the array this variant holds.
            hr = SafeArrayGetVartype(const_cast<SAFEARRAY*>(pSrc), &elem);
            if (SUCCEEDED(hr)) hr = SafeArrayCopy(const_cast<SAFEARRAY*>(pSrc), &copy);
        }
        ClearToEmpty();
        // A null pSrc leaves hr at S_OK and takes neither branch, so the result is VT_EMPTY.
        if (FAILED(hr)) {
            SetError(hr);
        } else if (pSrc) {
            // An array of VT_I4 (3) gets 0x2000 | 3 = 0x2003. The copy belongs to the variant from
            // here on.
            vt = static_cast<VARTYPE>(VT_ARRAY | elem);
            parray = copy;
        }
        return *this;
    }

    // Compared by type and value: text by content, objects and arrays by pointer.
    bool operator==(const VARIANT& varSrc) const;
    bool operator!=(const VARIANT& varSrc) const { return !(*this == varSrc); }
    // Between two CComVariants, so that C++20's reversed candidates are not ambiguous.
    bool operator==(const CComVariant& other) const { return *this == static_cast<const VARIANT&>(other); }
    bool operator!=(const CComVariant& other) const { return !(*this == other); }

    HRESULT Clear() { return ::VariantClear(this); }
    // Unlike the assignments, this returns a failure to the caller and does not turn it into a
    // VT_ERROR value.
    HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, pSrc); }
    // A BSTR copy of a VT_BSTR value; DISP_E_TYPEMISMATCH for any other type.
    HRESULT CopyTo(BSTR* pstrDest) const {
        if (!pstrDest) return E_POINTER;
        *pstrDest = nullptr;
        if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        // A null string is a success with *pstrDest null, so callers must accept null along with
        // S_OK. Otherwise the caller owns the copy and frees it with SysFreeString.
        if (!bstrVal) return S_OK;
        *pstrDest = SysAllocStringByteLen(reinterpret_cast<const char*>(bstrVal), SysStringByteLen(bstrVal));
        return *pstrDest ? S_OK : E_OUTOFMEMORY;
    }
    // Takes over *pSrc's value; *pSrc is left VT_EMPTY.
    HRESULT Attach(VARIANT* pSrc) {
        if (!pSrc) return E_INVALIDARG;
        // Clearing first would destroy the very value that is to be taken over.
        if (pSrc == this) return S_OK;
        const HRESULT hr = Clear();
        // *pSrc has not been touched yet, so on a failure, such as a locked array here, the caller
        // still owns its value.
        if (FAILED(hr)) return hr;
        *static_cast<VARIANT*>(this) = *pSrc;
        // Only the type is reset: the old bits stay in *pSrc but no longer count as owned.
        pSrc->vt = VT_EMPTY;
        return S_OK;
    }
    // Hands the value to *pDest (whose old value is cleared); this one is left
    // VT_EMPTY.
    HRESULT Detach(VARIANT* pDest) {
        if (!pDest) return E_POINTER;
        if (pDest == this) return S_OK;
        // *pDest must be an initialized VARIANT, since its vt decides what is freed. On a failure
        // this variant keeps its value.
        const HRESULT hr = ::VariantClear(pDest);
        if (FAILED(hr)) return hr;
        *pDest = *static_cast<VARIANT*>(this);
        vt = VT_EMPTY;
        return S_OK;
    }
    // Converts pSrc (or this value) into this one as VariantChangeType does.
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) {
        // With no pSrc the value is converted in place, source and destination being the same
        // variant. A failed conversion is only returned, not stored as VT_ERROR.
        const VARIANT* from = pSrc ? pSrc : this;
        return ::VariantChangeType(this, from, 0, vtNew);
    }

  private:
    void InternalCopy(const VARIANT* pSrc) {
        // VariantCopy duplicates strings and arrays and references objects, so both variants can
        // be cleared independently. Constructors and assignments cannot return its failure, so it
        // is kept in the value.
        const HRESULT hr = Copy(pSrc);
        if (FAILED(hr)) SetError(hr);
    }
    void ClearToEmpty() {
        // Whatever the new value needs from the old one must be copied or referenced before this
        // call.
        Clear();
        vt = VT_EMPTY;
    }
    void SetBSTR(BSTR src, bool copy) {
        // Does not clear, so the caller must have emptied the variant. With copy false the variant
        // would take over src itself; with a null src it becomes a VT_BSTR holding null.
        BSTR b = src;
        if (copy && src) {
            b = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src));
            if (!b) {
                SetError(E_OUTOFMEMORY);
                return;
            }
        }
        vt = VT_BSTR;
        bstrVal = b;
    }
    void SetError(HRESULT hr) {
        // Writes over the type and value and frees nothing.
        vt = VT_ERROR;
        scode = hr;
    }
};

inline bool CComVariant::operator==(const VARIANT& varSrc) const {
    // Also makes a variant holding NaN equal to itself, though two separate NaN variants compare
    // unequal below.
    if (static_cast<const VARIANT*>(this) == &varSrc) return true;
    // Nothing is converted: a VT_I2 of 5 and a VT_I4 of 5 are different.
    if (vt != varSrc.vt) return false;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_BSTR: {
            const UINT a = SysStringLen(bstrVal), b = SysStringLen(varSrc.bstrVal);
            // A null BSTR has length 0, so it equals an empty one, and memcmp is never given a
            // null pointer. Comparing by length also covers text beyond an embedded null.
            return a == b && (a == 0 || std::memcmp(bstrVal, varSrc.bstrVal, a * sizeof(OLECHAR)) == 0);
        }
        case VT_I1:
        case VT_UI1:
            // The types are known to be equal here, so comparing the shared bits as unsigned is
            // right for signed values too: two VT_I1 of -1 are both 0xFF.
            return bVal == varSrc.bVal;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            // A VT_BOOL is compared by its bits, not its truth: 1 and VARIANT_TRUE (0xFFFF) are
            // unequal.
            return uiVal == varSrc.uiVal;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            return ulVal == varSrc.ulVal;
        case VT_I8:
        case VT_UI8:
        case VT_CY:
            // VT_CY is a scaled 64-bit integer in the same place of the union, so whole amounts
            // compare exactly.
            return ullVal == varSrc.ullVal;
        case VT_R4:
            // Floating-point rules apply, not bit equality: 0.0 equals -0.0.
            return fltVal == varSrc.fltVal;
        case VT_R8:
        case VT_DATE:
            return dblVal == varSrc.dblVal;
        default:  // objects, arrays, references: the same one
            return byref == varSrc.byref;
    }
}

}  // namespace ATL
