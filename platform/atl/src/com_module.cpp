// The module: lock count, term functions, the object map's class objects and
// the module's registration.
#include "atl/com_module.h"

#include <atomic>
#include <vector>

#include "atl/dispatch_impl.h"
#include "atl/registrar.h"
#include "comrt/typeinfo.h"

namespace ATL {

CAtlModule* _pAtlModule = nullptr;

CAtlModule::CAtlModule() : m_nLockCnt(0) {
    if (!_pAtlModule) _pAtlModule = this;
}

CAtlModule::~CAtlModule() {
    if (_pAtlModule == this) _pAtlModule = nullptr;
}

HRESULT CAtlModule::AddTermFunc(_ATL_TERMFUNC* pFunc, DWORD_PTR dw) {
    if (!pFunc) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_termLock);
    m_termFuncs.push_back({pFunc, dw});
    return S_OK;
}

void CAtlModule::RunTermFuncs() {
    std::vector<TermFunc> funcs;
    {
        std::lock_guard<std::mutex> hold(m_termLock);
        funcs.swap(m_termFuncs);
    }
    for (auto it = funcs.rbegin(); it != funcs.rend(); ++it) it->pFunc(it->dw);
}

namespace {

void WINAPI ClearTypeInfoHolder(DWORD_PTR dw) { reinterpret_cast<comrt::TypeInfoHolder*>(dw)->Clear(); }

// The folder part of a path ('/' or '\' separated), with its last separator.
std::u16string FolderOf(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

bool AtlRegisterTypeInfoHolder(comrt::TypeInfoHolder* pHolder) {
    if (_pAtlModule) _pAtlModule->AddTermFunc(ClearTypeInfoHolder, reinterpret_cast<DWORD_PTR>(pHolder));
    return true;
}

HRESULT AtlModuleUpdateRegistryFromResource(UINT nResID, BOOL bRegister) {
    auto* module = dynamic_cast<CComModule*>(_pAtlModule);
    if (!module) return E_UNEXPECTED;
    return module->UpdateRegistryFromResource(nResID, bRegister);
}

CComModule::CComModule()
    : m_pObjMap(nullptr),
      m_hInst(nullptr),
      m_libid(GUID_NULL),
      m_pResources(nullptr),
      m_bInitialized(false) {}

CComModule::~CComModule() { Term(); }

HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid) {
    if (m_bInitialized) Term();
    const HRESULT hr = m_csObjMap.Init();
    if (FAILED(hr)) return hr;
    m_pObjMap = p;
    m_hInst = h;
    if (plibid) m_libid = *plibid;
    m_bInitialized = true;
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry)
        if (entry->pfnObjectMain) entry->pfnObjectMain(true);
    return S_OK;
}

void CComModule::Term() {
    if (!m_bInitialized) return;
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        IUnknown* cf = std::atomic_ref<IUnknown*>(entry->pCF).exchange(nullptr);
        if (cf) cf->Release();
        if (entry->pfnObjectMain) entry->pfnObjectMain(false);
    }
    RunTermFuncs();
    m_csObjMap.Term();
    m_bInitialized = false;
}

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (!entry->pfnGetClassObject || !IsEqualCLSID(rclsid, *entry->pclsid)) continue;
        std::atomic_ref<IUnknown*> cached(entry->pCF);
        IUnknown* cf = cached.load(std::memory_order_acquire);
        if (!cf) {
            CComCritSecLock<CComSafeDeleteCriticalSection> hold(m_csObjMap);
            cf = cached.load(std::memory_order_acquire);
            if (!cf) {
                const HRESULT hr = entry->pfnGetClassObject(reinterpret_cast<void*>(entry->pfnCreateInstance),
                                                            IID_IUnknown, reinterpret_cast<void**>(&cf));
                if (FAILED(hr)) return hr;
                cached.store(cf, std::memory_order_release);
            }
        }
        return cf->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID) {
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (pCLSID && !IsEqualCLSID(*pCLSID, *entry->pclsid)) continue;
        if (entry->pfnUpdateRegistry) {
            const HRESULT hr = entry->pfnUpdateRegistry(TRUE);
            if (FAILED(hr)) return hr;
        }
        // Component categories: this platform keeps none, so there is nothing to write.
    }
    return bRegTypeLib ? RegisterTypeLib() : S_OK;
}

HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID) {
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (pCLSID && !IsEqualCLSID(*pCLSID, *entry->pclsid)) continue;
        if (entry->pfnUpdateRegistry) {
            const HRESULT hr = entry->pfnUpdateRegistry(FALSE);
            if (FAILED(hr)) return hr;
        }
    }
    return bUnRegTypeLib ? UnRegisterTypeLib() : S_OK;
}

std::u16string CComModule::GetModuleFileName() const {
    std::vector<WCHAR> buffer(512);
    for (;;) {
        const DWORD n = GetModuleFileNameW(m_hInst, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::u16string();
        if (n < buffer.size()) return std::u16string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

HRESULT CComModule::RegisterTypeLib() {
    const std::u16string path = GetModuleFileName();
    if (path.empty()) return E_FAIL;
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &typeLib);
    if (FAILED(hr)) return hr;
    const std::u16string helpDir = FolderOf(path);
    hr = ::RegisterTypeLib(typeLib, path.c_str(), helpDir.c_str());
    typeLib->Release();
    return hr;
}

HRESULT CComModule::UnRegisterTypeLib() {
    const std::u16string path = GetModuleFileName();
    if (path.empty()) return E_FAIL;
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &typeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = typeLib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                                 attr->syskind);
        typeLib->ReleaseTLibAttr(attr);
    }
    typeLib->Release();
    return hr;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                               const _ATL_REGMAP_ENTRY* pMapEntries) {
    const char* script = nullptr;
    for (const _ATL_REGISTRY_RESOURCE* r = m_pResources; r && r->pszScript; ++r) {
        if (r->nID == nResID) {
            script = r->pszScript;
            break;
        }
    }
    if (!script) return HRESULT_FROM_WIN32(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    CRegObject registrar;
    const std::u16string module = GetModuleFileName();
    HRESULT hr = registrar.AddReplacement(u"MODULE", module.c_str());
    for (const _ATL_REGMAP_ENTRY* e = pMapEntries; SUCCEEDED(hr) && e && e->szKey; ++e)
        hr = registrar.AddReplacement(e->szKey, e->szData ? e->szData : u"");
    if (FAILED(hr)) return hr;
    return bRegister ? registrar.StringRegister(script) : registrar.StringUnregister(script);
}

}  // namespace ATL
