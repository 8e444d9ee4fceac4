// Creation of critical sections, with the hook through which tests make it fail.
#include <atomic>

#include "atl/thread_model.h"

namespace ATL {

namespace {
std::atomic<AtlCriticalSectionInitFunc> g_initHook{nullptr};
}

void AtlSetCriticalSectionInitHook(AtlCriticalSectionInitFunc hook) { g_initHook.store(hook); }

HRESULT AtlInitializeCriticalSection(LPCRITICAL_SECTION cs) {
    const AtlCriticalSectionInitFunc hook = g_initHook.load();
    if (hook ? hook(cs) : InitializeCriticalSectionAndSpinCount(cs, 0)) return S_OK;
    const DWORD error = GetLastError();
    if (error == 0 || error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return E_OUTOFMEMORY;
    return HRESULT_FROM_WIN32(error);
}

}  // namespace ATL
