// The module of an in-process server: its object map, the class objects it
// caches, its lock count, and its registration.
//
//   BEGIN_OBJECT_MAP(ObjectMap)
//       OBJECT_ENTRY(CLSID_Foo, CFoo)
//   END_OBJECT_MAP()
//   ATL::CComModule _Module;
//   ... _Module.Init(ObjectMap, hInstance);
#pragma once

#include <atomic>
#include <string>

#include "atl/class_factory.h"
#include "atl/module_base.h"
#include "atl/thread_model.h"

namespace ATL {

typedef LPCOLESTR(WINAPI _ATL_DESCRIPTIONFUNC)();
typedef const _ATL_CATMAP_ENTRY*(_ATL_CATMAPFUNC)();

// One creatable class.
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);  // runs the class's registration script
    _ATL_CREATORFUNC* pfnGetClassObject;                 // makes the class object
    _ATL_CREATORFUNC* pfnCreateInstance;                 // makes instances
    IUnknown* pCF;                                       // the cached class object
    DWORD dwRegister;
    _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
    _ATL_CATMAPFUNC* pfnGetCategoryMap;
    void(WINAPI* pfnObjectMain)(bool bStarting);
};

// A replaceable name of a registration script: %szKey% becomes szData.
struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

// A registration script built into the module (a REGISTRY resource): UTF-8
// text. A table of them ends with a null script.
struct _ATL_REGISTRY_RESOURCE {
    UINT nID;
    const char* pszScript;
};

class CComModule : public CAtlModule {
  public:
    CComModule();
    ~CComModule() override;

    // Binds the object map and the module's handle (for its own file name) and
    // creates the lock that guards the creation of class objects.
    HRESULT Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid = nullptr);
    // Releases every cached class object, runs the term functions and deletes
    // the lock. A second call does nothing.
    void Term();

    // The class object of rclsid, made on the first request (under the
    // module's lock, checked again inside it) and kept in the map; then its
    // interface riid. CLASS_E_CLASSNOTAVAILABLE with *ppv null for a CLSID that
    // is not in the map.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

    // Runs the registration of each entry in map order (only rclsid's when
    // given), then (un)registers the type library in the module's own file.
    // Stops at the first failure and returns it.
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr);
    HRESULT UnregisterServer(BOOL bUnRegTypeLib = FALSE, const CLSID* pCLSID = nullptr);

    // The type library in the module's own file.
    HRESULT RegisterTypeLib();
    HRESULT UnRegisterTypeLib();

    // The registration scripts of the module, looked up by id.
    void SetRegistryResources(const _ATL_REGISTRY_RESOURCE* pResources) { m_pResources = pResources; }
    // Runs script nResID with %MODULE% (the module's file) and the given names.
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                       const _ATL_REGMAP_ENTRY* pMapEntries = nullptr);

    // The forms the four exports of an in-process server take.
    HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }
    HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
        return GetClassObject(rclsid, riid, ppv);
    }
    HRESULT DllRegisterServer(BOOL bRegTypeLib = TRUE) { return RegisterServer(bRegTypeLib); }
    HRESULT DllUnregisterServer(BOOL bUnRegTypeLib = TRUE) { return UnregisterServer(bUnRegTypeLib); }

    HINSTANCE GetModuleInstance() const { return m_hInst; }
    // The module's own file, in the form GetModuleFileNameW gives it.
    std::u16string GetModuleFileName() const;

    _ATL_OBJMAP_ENTRY* m_pObjMap;
    HINSTANCE m_hInst;
    GUID m_libid;

  private:
    CComSafeDeleteCriticalSection m_csObjMap;
    const _ATL_REGISTRY_RESOURCE* m_pResources;
    bool m_bInitialized;
};

}  // namespace ATL

// The object map: an array of entries ended by an empty one.
#define BEGIN_OBJECT_MAP(x) static ATL::_ATL_OBJMAP_ENTRY x[] = {
#define END_OBJECT_MAP()                                                          \
    { nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr } \
    }                                                                             \
    ;
#define OBJECT_ENTRY(clsid, class)                      \
    {&(clsid),                                          \
     class ::UpdateRegistry,                            \
     class ::_ClassFactoryCreatorClass::CreateInstance, \
     class ::_CreatorClass::CreateInstance,             \
     nullptr,                                           \
     0,                                                 \
     class ::GetObjectDescription,                      \
     class ::GetCategoryMap,                            \
     class ::ObjectMain},
// A class that registers itself but cannot be created through the module.
#define OBJECT_ENTRY_NON_CREATEABLE(class)                                        \
    {&CLSID_NULL, class ::UpdateRegistry, nullptr,           nullptr, nullptr, 0, \
     nullptr,     class ::GetCategoryMap, class ::ObjectMain},
