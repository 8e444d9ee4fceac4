// The object-map entry of SessionMgr.
#include "class_entries.h"
#include "resource.h"
#include "vm_module.h"

HRESULT WINAPI SessionMgrUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_SESSIONMGR, bRegister);
}

// The session manager cannot be aggregated. Its class (MdCOMSessionMgr) is not
// part of the module yet, so creation is refused with E_NOTIMPL.
HRESULT WINAPI SessionMgrCreateInstance(void* pUnkOuter, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return E_NOTIMPL;
}
