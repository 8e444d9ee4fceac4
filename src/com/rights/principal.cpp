// CPrincipal and its record.
#include "principal.h"

#include <new>
#include <type_traits>

#include "error_reporting.h"
#include "scommethodguard.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

// Owns the SAFEARRAYs under construction until they are handed out.
class ArrayHolder {
  public:
    ArrayHolder() = default;
    // A copy would destroy the same arrays a second time.
    ArrayHolder(const ArrayHolder&) = delete;
    ArrayHolder& operator=(const ArrayHolder&) = delete;
    // Destroys only what was not released; a place given up by Release, or one whose array could
    // not be made, is null.
    ~ArrayHolder() {
        for (SAFEARRAY* a : m_arrays)
            if (a) SafeArrayDestroy(a);
    }
    SAFEARRAY*& operator[](int i) { return m_arrays[i]; }
    // The caller becomes the owner; the emptied place keeps the destructor away from the array.
    SAFEARRAY* Release(int i) {
        SAFEARRAY* a = m_arrays[i];
        m_arrays[i] = nullptr;
        return a;
    }

  private:
    SAFEARRAY* m_arrays[3] = {nullptr, nullptr, nullptr};
};

// MakeArray picks the overload by element type: 32-bit ids and limits become VT_I4, the 16-bit
// right values VT_I2.
void Put(VARIANT& v, int32_t value) {
    v.vt = VT_I4;
    v.lVal = value;
}
void Put(VARIANT& v, int16_t value) {
    v.vt = VT_I2;
    v.iVal = value;
}
// The type is set only once the string exists, so a failed element stays VT_EMPTY and the array
// can still be destroyed. An empty text gets a zero-length BSTR and is no failure.
bool Put(VARIANT& v, const SWCharString& value) {
    v.bstrVal = SysAllocStringLen(value.c_str(), static_cast<UINT>(value.length()));
    if (!v.bstrVal) return false;
    v.vt = VT_BSTR;
    return true;
}

// A vector of VARIANTs with lower bound 1 holding the values in order; null
// when memory runs out. The elements are written while the array is locked.
template <class T>
SAFEARRAY* MakeArray(const SIArray<T>& values) {
    // No values give a valid array of zero elements, so a null result always means failure. With
    // lower bound 1, values[0] is read by clients at index 1.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(values.size()));
    if (!array) return nullptr;
    VARIANT* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    bool complete = true;
    for (size_t i = 0; i < values.size(); ++i) {
        if constexpr (std::is_same_v<T, SWCharString>) {
            // After the first failed string the short circuit skips the remaining allocations.
            complete = complete && Put(data[i], values[i]);
        } else {
            Put(data[i], values[i]);
        }
    }
    // Has to precede the destroy below: SafeArrayDestroy refuses an array that is still locked.
    SafeArrayUnaccessData(array);
    if (!complete) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    return array;
}

// Takes over the array. VariantClear frees what the target held before, so the caller must pass
// initialized VARIANTs.
void HandOut(VARIANT* target, SAFEARRAY* array) {
    VariantClear(target);
    target->vt = VT_ARRAY | VT_VARIANT;
    target->parray = array;
}

// The three arrays of one group of a record into the caller's VARIANTs.
template <class TValue>
HRESULT HandOutGroup(const SIArray<int32_t>& ids, const SIArray<SWCharString>& progIds,
                     const SIArray<TValue>& values, VARIANT* idsOut, VARIANT* progIdsOut,
                     VARIANT* valuesOut) {
    ArrayHolder arrays;
    arrays[0] = MakeArray(ids);
    arrays[1] = MakeArray(progIds);
    arrays[2] = MakeArray(values);
    // All three arrays exist before the first target is touched. If one is missing, the caller's
    // VARIANTs stay as they were and the holder destroys the others.
    if (!arrays[0] || !arrays[1] || !arrays[2]) return E_OUTOFMEMORY;
    HandOut(idsOut, arrays.Release(0));
    HandOut(progIdsOut, arrays.Release(1));
    HandOut(valuesOut, arrays.Release(2));
    return S_OK;
}

// A text that was never set is handed out as a null BSTR with S_OK; a null copy of an existing
// text means that memory ran out.
HRESULT CopyText(const ATL::CComBSTR& text, BSTR* target) {
    *target = text.Copy();
    return *target || !text ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Attach takes over the new strings without another copy. No record is set here, so GetRights and
// GetLimits of such a principal answer E_FAIL.
void CPrincipal::SetIdAndName(const SWCharString& id, const SWCharString& name) {
    m_id.Attach(id.AllocSysString());
    m_name.Attach(name.AllocSysString());
}

// Sets no name, so get_Name of a principal built only this way hands out null with S_OK. The
// record is shared and must not change afterwards.
void CPrincipal::SetPrincipalRights(const CSmartRefCountPtr<PrincipalRights>& rights) {
    m_id.Attach(rights->m_Principal.AllocSysString());
    m_rights = rights;
}

STDMETHODIMP CPrincipal::get_id(BSTR* principalId) {
    SComMethodGuard guard(this);
    if (!principalId) return SdkReportInvalidPointer("pId", __FILE__, __LINE__);
    return CopyText(m_id, principalId);
}

STDMETHODIMP CPrincipal::get_Name(BSTR* principalName) {
    SComMethodGuard guard(this);
    if (!principalName) return SdkReportInvalidPointer("pName", __FILE__, __LINE__);
    return CopyText(m_name, principalName);
}

// The pointers checked in order (names[i] for out[i]), then one group of the
// record handed out.
template <class Group>
HRESULT CPrincipal::HandOutChecked(const char* const (&names)[3], VARIANT* (&out)[3], const Group& group) {
    SComMethodGuard guard(this);
    for (int i = 0; i < 3; ++i)
        if (!out[i]) return SdkReportInvalidPointer(names[i], __FILE__, __LINE__);
    // Reached for a principal filled by SetIdAndName alone, which has no record.
    if (!m_rights) return E_FAIL;
    // An exception must not cross the COM boundary, so an allocation failure becomes a result
    // code.
    try {
        return group(*m_rights, out[0], out[1], out[2]);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// With rights 5 (granted) and 7 (denied), Rights holds 5 and 7 and values holds -1 and 0, with the
// matching ProgIDs at the same indexes. The names must follow the order of out, since the error
// reports the name of the first null pointer.
STDMETHODIMP CPrincipal::GetRights(VARIANT* Rights, VARIANT* progid, VARIANT* values) {
    static const char* const names[3] = {"Rights", "progid", "values"};
    VARIANT* out[3] = {Rights, progid, values};
    return HandOutChecked(names, out, [](const PrincipalRights& r, VARIANT* a, VARIANT* b, VARIANT* c) {
        return HandOutGroup(r.m_RightIds, r.m_RightProgIds, r.m_RightValues, a, b, c);
    });
}

// Works like GetRights on the limits of the record, but the values are the numbers themselves as
// VT_I4. A principal with rights and no limits gets three empty arrays and S_OK.
STDMETHODIMP CPrincipal::GetLimits(VARIANT* limits, VARIANT* progid, VARIANT* values) {
    static const char* const names[3] = {"limits", "progid", "values"};
    VARIANT* out[3] = {limits, progid, values};
    return HandOutChecked(names, out, [](const PrincipalRights& r, VARIANT* a, VARIANT* b, VARIANT* c) {
        return HandOutGroup(r.m_LimitIds, r.m_LimitProgIds, r.m_LimitValues, a, b, c);
    });
}
