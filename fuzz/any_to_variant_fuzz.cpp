// Fuzzes the conversion of a server's any into a VARIANT: the input is an
// any as it travels (the CDR encapsulation of type code and value), decoded
// as the wire helper decodes it, then converted. A conversion that succeeds
// gives one of the documented types with a well-formed value; one that fails
// leaves the VARIANT as it was.
#include <cstdint>

#include "any_codec.h"
#include "comrt/comrt.h"
#include "plxhelper/any_to_variant.h"

using namespace Plxlibhelper400;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CORBA::Any any;
    if (!DecodeAny(data, size, any)) return 0;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 0x5EED;
    if (!sicCORBA_AnyToVARIANT(any, &v)) {
        if (v.vt != VT_I4 || v.lVal != 0x5EED) __builtin_trap();  // touched although refused
        return 0;
    }
    switch (v.vt) {
        case VT_EMPTY:
        case VT_BOOL:
        case VT_UI1:
        case VT_I1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
            break;
        case VT_BSTR:
            if (!v.bstrVal) __builtin_trap();
            (void)SysStringLen(v.bstrVal);
            break;
        case VT_ARRAY | VT_BSTR: {
            LONG lo = 0, hi = -1;
            if (SafeArrayGetLBound(v.parray, 1, &lo) != S_OK || SafeArrayGetUBound(v.parray, 1, &hi) != S_OK)
                __builtin_trap();
            for (LONG i = lo; i <= hi; ++i) {
                BSTR item = nullptr;
                if (SafeArrayGetElement(v.parray, &i, &item) != S_OK) __builtin_trap();
                SysFreeString(item);
            }
            break;
        }
        default:
            __builtin_trap();  // a type the conversion does not document
    }
    VariantClear(&v);
    return 0;
}
