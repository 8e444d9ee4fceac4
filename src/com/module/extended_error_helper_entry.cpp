// The object-map entry of ExtendedErrorHelper.
#include "class_entries.h"
#include "resource.h"
#include "vm_module.h"

HRESULT WINAPI ExtendedErrorHelperUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_EXTENDEDERRORHELPER, bRegister);
}

// The extended-error helper (CPelloranErrorHelper, aggregatable) is not part of
// the module yet, so creation is refused with E_NOTIMPL.
HRESULT WINAPI ExtendedErrorHelperCreateInstance(void*, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return E_NOTIMPL;
}
