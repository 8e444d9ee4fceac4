// Argument VARIANTs of the dispatch tests (the caller clears them).
#pragma once

#include "comrt/comrt.h"

namespace typelib_test {

inline VARIANT Long(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
inline VARIANT Str(const char16_t* s) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocString(s);
    return r;
}
// A by-reference argument that refers to nothing.
inline VARIANT NullRef(VARTYPE vt) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BYREF | vt;
    r.byref = nullptr;
    return r;
}

}  // namespace typelib_test
