// The object-map entry of SessionMgr.
#include "class_entries.h"
#include "com_session_mgr.h"
#include "resource.h"
#include "vm_module.h"

HRESULT WINAPI SessionMgrUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_SESSIONMGR, bRegister);
}

// The session manager cannot be aggregated.
HRESULT WINAPI SessionMgrCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return CreateSessionMgrObject(riid, ppv);
}
