#include "activation_inproc_servers.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "kernel_text.h"
#include "module_loader.h"

namespace comrt::activation {

InprocServers& InprocServers::Instance() {
    // Never destroyed: modules stay loaded until the process ends, as they
    // would without a table.
    static InprocServers* servers = new InprocServers;
    return *servers;
}

HRESULT InprocServers::Use(const std::u16string& modulePath, InprocServer*& server) {
    server = nullptr;
    // Loaded outside the lock: a module's start-up code may activate classes itself.
    HMODULE module = comrt::kernel::LoadModule(comrt::kernel::Utf16ToUtf8(modulePath));
    if (!module) return CO_E_DLLNOTFOUND;
    std::string path = comrt::kernel::ModuleFilePath(module);
    char canonical[PATH_MAX];
    if (realpath(path.c_str(), canonical)) path = canonical;

    bool extraReference = true;  // the table keeps one reference per module
    HRESULT hr = S_OK;
    {
        std::lock_guard lock(m_lock);
        auto& entry = m_servers[path];
        if (!entry) {
            auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(comrt::kernel::FindExport(module, "DllGetClassObject"));
            if (getClassObject) {
                entry = std::make_unique<InprocServer>();
                entry->path = path;
                entry->module = module;
                entry->getClassObject = getClassObject;
                entry->canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(comrt::kernel::FindExport(module, "DllCanUnloadNow"));
                extraReference = false;
            } else {
                m_servers.erase(path);
                hr = CO_E_ERRORINDLL;
            }
        }
        if (SUCCEEDED(hr)) {
            ++entry->uses;
            server = entry.get();
        }
    }
    if (extraReference) dlclose(module);
    return hr;
}

void InprocServers::EndUse(InprocServer* server) {
    std::lock_guard lock(m_lock);
    --server->uses;
}

void InprocServers::FreeUnused() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_servers.begin(); it != m_servers.end();) {
            InprocServer& server = *it->second;
            if (server.uses == 0 && server.canUnloadNow && server.canUnloadNow() == S_OK) {
                unload.push_back(server.module);
                it = m_servers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Unloaded outside the lock: a module's shut-down code may call back into the runtime.
    for (HMODULE module : unload) dlclose(module);
}

}  // namespace comrt::activation
