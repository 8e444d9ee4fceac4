// The entry points of the in-process server.
#include "comrt/comrt.h"
#include "vm_module.h"

// The class object of rclsid (made once, cached), asked for riid.
COMRT_EXTERN_C HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    return _Module.DllGetClassObject(rclsid, riid, ppv);
}

// S_OK when no object, class-object reference or server lock keeps the module.
COMRT_EXTERN_C HRESULT STDAPICALLTYPE DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }

// Each class's registration script in map order, then the type library; the
// first failure ends the run.
COMRT_EXTERN_C HRESULT STDAPICALLTYPE DllRegisterServer() { return _Module.DllRegisterServer(TRUE); }

// The same in reverse sense: each class's script in unregister mode, then the
// type library.
COMRT_EXTERN_C HRESULT STDAPICALLTYPE DllUnregisterServer() { return _Module.DllUnregisterServer(TRUE); }
