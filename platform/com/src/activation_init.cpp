// CoInitialize and CoUninitialize: counted per thread. Every call in this
// runtime is direct, so a thread that never initialises can use COM all the
// same; the count only keeps the documented answers.
#include "comrt/activation.h"

namespace {
struct ThreadInitialisation {
    ULONG count = 0;
    DWORD model = 0;  // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};
thread_local ThreadInitialisation t_initialisation;

constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
}  // namespace

COMRT_EXTERN_C HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved || (dwCoInit & ~kKnownFlags)) return E_INVALIDARG;
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    ThreadInitialisation& thread = t_initialisation;
    if (thread.count > 0 && thread.model != model) return RPC_E_CHANGED_MODE;
    thread.model = model;
    return ++thread.count == 1 ? S_OK : S_FALSE;
}

COMRT_EXTERN_C HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

COMRT_EXTERN_C void CoUninitialize() {
    if (t_initialisation.count > 0) --t_initialisation.count;
}
