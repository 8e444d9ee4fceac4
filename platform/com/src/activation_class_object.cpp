// Class activation: CoGetClassObject, CoCreateInstance, CoFreeUnusedLibraries.
// A class is served by the module that its key HKEY_CLASSES_ROOT\CLSID\{clsid}
// names in InprocServer32; every server here is in-process.
#include "activation_inproc_servers.h"
#include "activation_registry.h"

namespace {
using comrt::activation::InprocServerUse;

// Finds and loads the class's server and asks it for its class object; the
// server stays in use for as long as `use` lives.
HRESULT GetClassObjectOf(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, LPVOID* ppv, InprocServerUse& use) {
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const auto modulePath =
        comrt::activation::ReadClassesDefault(comrt::activation::ClassKeyName(rclsid, u"\\InprocServer32"));
    if (!modulePath || modulePath->empty()) return REGDB_E_CLASSNOTREG;
    const HRESULT hr = use.Begin(*modulePath);
    if (FAILED(hr)) return hr;
    return use->getClassObject(rclsid, riid, ppv);
}
}  // namespace

COMRT_EXTERN_C HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    InprocServerUse use;
    return GetClassObjectOf(rclsid, dwClsContext, riid, ppv, use);
}

COMRT_EXTERN_C HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                        LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    // The server stays in use until the instance exists and holds its own lock on it.
    InprocServerUse use;
    IClassFactory* factory = nullptr;
    HRESULT hr = GetClassObjectOf(rclsid, dwClsContext, IID_IClassFactory, reinterpret_cast<void**>(&factory), use);
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

COMRT_EXTERN_C void CoFreeUnusedLibraries() { comrt::activation::InprocServers::Instance().FreeUnused(); }
