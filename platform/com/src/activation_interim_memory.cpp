// Interim definitions of the task allocator and the BSTR calls the activation
// and error objects use, weak so that the runtime's own definitions take
// precedence as soon as they are part of the library.
#include <cstdlib>
#include <cstring>

#include "comrt/bstr.h"

#define COMRT_INTERIM extern "C" COMRT_API __attribute__((weak))

COMRT_INTERIM LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
COMRT_INTERIM LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
COMRT_INTERIM void CoTaskMemFree(LPVOID pv) { std::free(pv); }

COMRT_INTERIM BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + (ui + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t bytes = ui * sizeof(OLECHAR);
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
    if (strIn) std::memcpy(text, strIn, ui * sizeof(OLECHAR));
    text[ui] = 0;
    return text;
}
COMRT_INTERIM BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    UINT n = 0;
    while (psz[n]) ++n;
    return SysAllocStringLen(psz, n);
}
COMRT_INTERIM void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(reinterpret_cast<unsigned char*>(bstrString) - sizeof(uint32_t));
}
COMRT_INTERIM UINT SysStringLen(BSTR pbstr) {
    if (!pbstr) return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(pbstr) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}
