// Calling a member through its thunk as ITypeInfo::Invoke does: the arguments
// (reversed in rgvarg, named ones first) are matched to the declared
// parameters, coerced to their types, and the member's failure comes back as
// DISP_E_EXCEPTION with the thread's error information.
#include <cstring>

#include "comrt/bstr.h"
#include "comrt/errorinfo.h"
#include "comrt/safearray.h"
#include "comrt/variant.h"
#include "typelib_internal.h"

namespace comrt_tlb {

namespace {

constexpr UINT kInline = 8;

// What has to be undone for one argument after the call.
enum class Owned : BYTE { None, Variant, Interface, WriteBack, Array };

struct Slot {
    const VARIANT* source = nullptr;  // the caller's argument, null when left out
    UINT argIndex = 0;                // its index in rgvarg
};

// A small array that lives on the stack for the usual argument counts.
// Elements are zeroed unless Raw is set (then the caller initialises them).
template <class T, bool Raw = false>
class SmallArray {
public:
    explicit SmallArray(size_t n) : size_(n) {
        if (n > kInline)
            heap_ = Raw ? new T[n] : new T[n]();
        else if (!Raw)
            for (size_t i = 0; i < n; ++i) inline_[i] = T{};
    }
    ~SmallArray() { delete[] heap_; }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    T& operator[](size_t i) { return heap_ ? heap_[i] : inline_[i]; }
    T* data() { return heap_ ? heap_ : inline_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    T inline_[kInline];
    T* heap_ = nullptr;
};

bool IsMissing(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

HRESULT CoercionFailure(HRESULT hr) {
    return (hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE || hr == E_OUTOFMEMORY) ? hr : DISP_E_TYPEMISMATCH;
}

void FillException(EXCEPINFO* ei, HRESULT hr) {
    std::memset(ei, 0, sizeof(*ei));
    ei->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&ei->bstrSource);
        info->GetDescription(&ei->bstrDescription);
        info->GetHelpFile(&ei->bstrHelpFile);
        info->GetHelpContext(&ei->dwHelpContext);
        info->Release();
    }
}

// Prepares the argument of an [in] parameter passed by value.
HRESULT PrepareIn(const ComRtTlbElem& p, const VARIANT* src, VARIANT* arg, Owned* owned) {
    const VARTYPE vt = p.vt;
    if (vt == VT_VARIANT) {
        *arg = *src;  // as the caller gave it
        return S_OK;
    }
    // A reference to nothing is no argument of any declared type.
    if ((src->vt & VT_BYREF) && !src->byref) return DISP_E_TYPEMISMATCH;
    if (vt == (VT_BYREF | VT_VARIANT)) {  // [in] VARIANT*
        if (src->vt == (VT_BYREF | VT_VARIANT)) {
            *arg = *src;
        } else {
            arg->vt = VT_BYREF | VT_VARIANT;
            arg->pvarVal = const_cast<VARIANT*>(src);
        }
        return S_OK;
    }
    if (src->vt == (VT_BYREF | VT_VARIANT) && src->pvarVal) src = src->pvarVal;
    HRESULT hr = S_OK;
    if (src->vt == vt) {
        *arg = *src;
    } else {
        hr = VariantChangeType(arg, src, 0, vt);
        if (FAILED(hr)) {
            VariantInit(arg);
            return CoercionFailure(hr);
        }
        *owned = Owned::Variant;
    }
    if (p.iid && (vt == VT_DISPATCH || vt == VT_UNKNOWN) && arg->punkVal) {
        // the member expects the declared interface, not just any object
        void* itf = nullptr;
        hr = arg->punkVal->QueryInterface(*p.iid, &itf);
        if (*owned == Owned::Variant) VariantClear(arg);
        if (FAILED(hr) || !itf) {
            VariantInit(arg);
            *owned = Owned::None;
            return DISP_E_TYPEMISMATCH;
        }
        arg->vt = vt;
        arg->punkVal = static_cast<IUnknown*>(itf);
        *owned = Owned::Interface;
    }
    return S_OK;
}

// A parameter the member writes its value through: an out (or in/out)
// pointer, or a pointer declared without a direction, which the members use
// as an out-pointer (a collection written into it).
bool WritesThrough(const ComRtTlbElem& p) {
    if (!(p.vt & VT_BYREF)) return false;
    return (p.flags & PARAMFLAG_FOUT) || !(p.flags & PARAMFLAG_FIN);
}

// Prepares the argument of such a parameter: the caller passes a VT_BYREF of
// the declared type, which the member gets as it is, or a VT_BYREF VARIANT
// that takes the value. Only an [in, out] parameter's VARIANT goes in (coerced
// to the declared type); otherwise the member starts from a zero or null value.
HRESULT PrepareOut(const ComRtTlbElem& p, const VARIANT* src, VARIANT* arg, VARIANT* temp, Owned* owned) {
    const VARTYPE vt = p.vt;
    if ((src->vt & VT_BYREF) && !src->byref) return DISP_E_TYPEMISMATCH;  // nowhere to write to
    if (src->vt == vt) {
        *arg = *src;
        return S_OK;
    }
    if (src->vt == (VT_BYREF | VT_VARIANT)) {
        const VARTYPE base = VARTYPE(vt & ~VT_BYREF);
        VariantInit(temp);
        if (p.flags & PARAMFLAG_FIN) {
            HRESULT hr = VariantChangeType(temp, src->pvarVal, 0, base);
            if (FAILED(hr)) return CoercionFailure(hr);
        } else {
            temp->vt = base;
            temp->llVal = 0;
        }
        arg->vt = vt;
        arg->byref = &temp->llVal;
        *owned = Owned::WriteBack;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT InvokeFunc(const ComRtTlbFunc& func, IUnknown* self, WORD wFlags, DISPPARAMS* dp, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr, LCID lcid) {
    const UINT cArgs = dp->cArgs;
    const UINT cNamed = dp->cNamedArgs;
    const USHORT n = func.paramCount;
    const bool put = func.invkind == INVOKE_PROPERTYPUT || func.invkind == INVOKE_PROPERTYPUTREF;
    (void)wFlags;

    // the parameters that take arguments: neither [retval] nor [lcid]
    int valueParam = -1;  // a put's value: its last [in] parameter
    int varargParam = -1;
    for (USHORT i = 0; i < n; ++i) {
        const USHORT f = func.params[i].flags;
        if (f & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) continue;
        if (put && !(f & PARAMFLAG_FOUT)) valueParam = i;
        varargParam = i;
    }
    if (!func.vararg) varargParam = -1;

    SmallArray<Slot> slots(n ? n : 1);
    UINT positional = cArgs - cNamed;
    UINT firstNamed = 0;
    if (put) {
        if (cNamed == 0 || dp->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
        if (valueParam < 0) return DISP_E_BADPARAMCOUNT;
        slots[valueParam] = {&dp->rgvarg[0], 0};
        firstNamed = 1;
    }
    for (UINT i = firstNamed; i < cNamed; ++i) {
        const DISPID id = dp->rgdispidNamedArgs[i];
        if (id < 0 || UINT(id) >= n || int(id) == valueParam || int(id) == varargParam ||
            (func.params[id].flags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) || slots[id].source) {
            if (argErr) *argErr = i;
            return DISP_E_PARAMNOTFOUND;
        }
        slots[id] = {&dp->rgvarg[i], i};
    }
    // positional arguments, in declaration order, from the end of rgvarg
    UINT taken = 0;
    UINT extra = 0;  // for a vararg parameter: the positional arguments from varargStart on
    UINT varargStart = 0;
    for (USHORT i = 0; i < n && taken < positional; ++i) {
        const USHORT f = func.params[i].flags;
        if ((f & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) || int(i) == valueParam) continue;
        if (int(i) == varargParam) {
            varargStart = taken;
            extra = positional - taken;
            taken = positional;
            break;
        }
        if (slots[i].source) return DISP_E_BADPARAMCOUNT;  // also given by name
        const UINT at = cArgs - 1 - taken;
        slots[i] = {&dp->rgvarg[at], at};
        ++taken;
    }
    if (taken < positional) return DISP_E_BADPARAMCOUNT;

    SmallArray<VARIANT, true> args(n ? n : 1);
    SmallArray<VARIANT, true> temps(n ? n : 1);
    SmallArray<Owned> owned(n ? n : 1);
    UINT argCount = 0;
    VARIANT ret;
    VariantInit(&ret);
    HRESULT hr = S_OK;
    for (USHORT i = 0; i < n; ++i) {
        const ComRtTlbElem& p = func.params[i];
        if (p.flags & PARAMFLAG_FRETVAL) continue;
        VARIANT* arg = &args[argCount++];
        VariantInit(arg);
        owned[i] = Owned::None;
        if (p.flags & PARAMFLAG_FLCID) {
            arg->vt = VT_I4;
            arg->lVal = LONG(lcid);
            continue;
        }
        if (int(i) == varargParam) {
            SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, extra);
            if (!sa) {
                hr = E_OUTOFMEMORY;
                break;
            }
            owned[i] = Owned::Array;
            arg->vt = VT_ARRAY | VT_VARIANT;
            arg->parray = sa;
            VARIANT* items = nullptr;
            if (extra && SUCCEEDED(SafeArrayAccessData(sa, reinterpret_cast<void**>(&items)))) {
                for (UINT k = 0; k < extra && SUCCEEDED(hr); ++k) {
                    VariantInit(&items[k]);
                    hr = VariantCopy(&items[k], &dp->rgvarg[cArgs - 1 - (varargStart + k)]);
                }
                SafeArrayUnaccessData(sa);
            }
            if (FAILED(hr)) break;
            continue;
        }
        const Slot& s = slots[i];
        if (IsMissing(s.source)) {
            if ((p.flags & PARAMFLAG_FHASDEFAULT) && p.defaultValue) {
                VARIANT def;
                hr = ValueToVariant(*p.defaultValue, &def);
                if (SUCCEEDED(hr)) {
                    if (def.vt == p.vt || p.vt == VT_VARIANT) {
                        *arg = def;
                    } else {
                        hr = VariantChangeType(arg, &def, 0, p.vt);
                        VariantClear(&def);
                    }
                }
                if (FAILED(hr)) {
                    VariantInit(arg);
                    break;
                }
                owned[i] = Owned::Variant;
                continue;
            }
            if (p.flags & PARAMFLAG_FOPT) {
                if (p.vt == VT_VARIANT) {
                    arg->vt = VT_ERROR;
                    arg->scode = DISP_E_PARAMNOTFOUND;
                } else if (p.vt & VT_BYREF) {
                    arg->vt = p.vt;  // a null out pointer
                } else {
                    arg->vt = p.vt;  // zero of the declared type
                }
                continue;
            }
            if (!s.source) {
                hr = DISP_E_BADPARAMCOUNT;
                break;
            }
            if (p.vt == VT_VARIANT) {  // a required VARIANT takes what it is given
                *arg = *s.source;
                continue;
            }
            if (argErr) *argErr = s.argIndex;
            hr = DISP_E_PARAMNOTOPTIONAL;
            break;
        }
        if (WritesThrough(p))
            hr = PrepareOut(p, s.source, arg, &temps[i], &owned[i]);
        else
            hr = PrepareIn(p, s.source, arg, &owned[i]);
        if (FAILED(hr)) {
            if (argErr) *argErr = s.argIndex;
            break;
        }
    }
    if (SUCCEEDED(hr)) {
        try {
            hr = func.thunk(self, args.data(), &ret);
        } catch (...) {
            hr = E_UNEXPECTED;
        }
        // arguments written through a VARIANT reference go back to the caller
        for (USHORT i = 0; i < n; ++i) {
            if (owned[i] != Owned::WriteBack) continue;
            const VARIANT* src = slots[i].source;
            if (SUCCEEDED(hr)) {
                VariantClear(src->pvarVal);
                *src->pvarVal = temps[i];
            } else {
                VariantClear(&temps[i]);
            }
            owned[i] = Owned::None;
        }
        if (FAILED(hr)) {
            VariantClear(&ret);
            if (excepInfo) {
                FillException(excepInfo, hr);
                hr = DISP_E_EXCEPTION;
            }
        } else if (result) {
            *result = ret;
        } else {
            VariantClear(&ret);
        }
    }

    // undo what the arguments took
    UINT a = 0;
    for (USHORT i = 0; i < n && a < argCount; ++i) {
        if (func.params[i].flags & PARAMFLAG_FRETVAL) continue;
        VARIANT* arg = &args[a++];
        switch (owned[i]) {
        case Owned::Variant: VariantClear(arg); break;
        case Owned::Interface:
            if (arg->punkVal) arg->punkVal->Release();
            break;
        case Owned::Array: SafeArrayDestroy(arg->parray); break;
        case Owned::WriteBack: VariantClear(&temps[i]); break;
        case Owned::None: break;
        }
    }
    return hr;
}

}  // namespace comrt_tlb
