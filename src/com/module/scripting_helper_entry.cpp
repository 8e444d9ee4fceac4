// The object-map entry of ScriptingHelper.
#include "class_entries.h"
#include "resource.h"
#include "scripting_helper.h"
#include "vm_module.h"

HRESULT WINAPI ScriptingHelperUpdateRegistry(BOOL bRegister) {
    return _Module.UpdateRegistryFromResource(IDR_SCRIPTINGHELPER, bRegister);
}

// With an outer unknown the helper is made as a part of that aggregate; either
// way the free-threaded marshaler is aggregated with the controlling unknown.
HRESULT WINAPI ScriptingHelperCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv) {
    return SComCreator<CScriptingHelper>::CreateInstance(pUnkOuter, riid, ppv);
}
