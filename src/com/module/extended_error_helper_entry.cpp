// The object-map entry of ExtendedErrorHelper.
#include "class_entries.h"
#include "extended_error_helper.h"
#include "resource.h"
#include "vm_module.h"

HRESULT WINAPI ExtendedErrorHelperUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_EXTENDEDERRORHELPER, bRegister);
}

// With an outer unknown the helper is made as a part of that aggregate; either
// way the free-threaded marshaler is aggregated with the controlling unknown.
HRESULT WINAPI ExtendedErrorHelperCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv) {
    return SComCreator<CPelloranErrorHelper>::CreateInstance(pUnkOuter, riid, ppv);
}
