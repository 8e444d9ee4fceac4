// The object-map entry of ScriptingHelper.
#include "class_entries.h"
#include "resource.h"
#include "vm_module.h"

HRESULT WINAPI ScriptingHelperUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_SCRIPTINGHELPER, bRegister);
}

// The scripting helper (CScriptingHelper, aggregatable) is not part of the
// module yet, so creation is refused with E_NOTIMPL.
HRESULT WINAPI ScriptingHelperCreateInstance(void*, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return E_NOTIMPL;
}
