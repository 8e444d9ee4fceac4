// Fuzzes VariantChangeType(Ex) from text, as a script hands text in for any
// parameter type. Byte 0 picks the target type and the locale, byte 1 the
// flags and the text's form (bytes as UTF-16 code units, or one byte per
// character); the rest is the text. A conversion that succeeds gives the
// target type, can be turned back into text, and leaves its source as it was.
#include <cstdint>
#include <cstring>
#include <string>

#include "comrt/comrt.h"

namespace {

const VARTYPE kTargets[] = {VT_EMPTY,
                            VT_NULL,
                            VT_I2,
                            VT_I4,
                            VT_R4,
                            VT_R8,
                            VT_CY,
                            VT_DATE,
                            VT_BSTR,
                            VT_ERROR,
                            VT_BOOL,
                            VT_DECIMAL,
                            VT_I1,
                            VT_UI1,
                            VT_UI2,
                            VT_UI4,
                            VT_I8,
                            VT_UI8,
                            VT_INT,
                            VT_UINT,
                            VT_DISPATCH,
                            VT_UNKNOWN,
                            VT_VARIANT,
                            static_cast<VARTYPE>(VT_ARRAY | VT_BSTR),
                            static_cast<VARTYPE>(VT_BYREF | VT_I4)};
constexpr size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];
const LCID kLocales[] = {0, 1033, 1031, 1036, 1041, 2057, 0x0400};
constexpr size_t kLocaleCount = sizeof kLocales / sizeof kLocales[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const VARTYPE target = kTargets[data[0] % kTargetCount];
    const LCID lcid = kLocales[(data[0] / kTargetCount) % kLocaleCount];
    const USHORT flags = static_cast<USHORT>(
        data[1] & (VARIANT_NOVALUEPROP | VARIANT_ALPHABOOL | VARIANT_NOUSEROVERRIDE | VARIANT_LOCALBOOL));
    std::u16string text;
    if (data[1] & 0x80) {
        for (size_t i = 2; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (size_t i = 2; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    }

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!source.bstrVal) return 0;

    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = VariantChangeTypeEx(&result, &source, lcid, flags, target);
    if (source.vt != VT_BSTR || SysStringLen(source.bstrVal) != text.size() ||
        std::memcmp(source.bstrVal, text.data(), text.size() * sizeof(char16_t)) != 0)
        __builtin_trap();  // the source was changed
    if (SUCCEEDED(hr)) {
        if (target != VT_VARIANT && result.vt != target) __builtin_trap();
        VARIANT back;
        VariantInit(&back);
        VariantChangeTypeEx(&back, &result, lcid, flags, VT_BSTR);
        VariantClear(&back);
    } else if (result.vt != VT_EMPTY) {
        __builtin_trap();  // a failed conversion leaves its target empty
    }
    VariantClear(&result);

    // The same conversion in place: on success the variant holds the target
    // type, on failure the text as it was.
    const HRESULT inPlace = VariantChangeTypeEx(&source, &source, lcid, flags, target);
    if (SUCCEEDED(inPlace) != SUCCEEDED(hr)) __builtin_trap();
    VariantClear(&source);
    return 0;
}
