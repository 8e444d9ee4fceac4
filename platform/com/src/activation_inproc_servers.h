// The in-process servers the process has loaded for class activation: each
// module once, kept in a table keyed by its canonical path until
// CoFreeUnusedLibraries finds that it may be unloaded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "comrt/activation.h"

namespace comrt::activation {

struct InprocServer {
    std::string path;  // canonical
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;  // null: the module stays loaded
    unsigned uses = 0;                        // activations running in it; it is not unloaded meanwhile
};

class InprocServers {
public:
    static InprocServers& Instance();

    // Loads the module named by an InprocServer32 value (once) and marks it in
    // use. CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL when it
    // exports no DllGetClassObject.
    HRESULT Use(const std::u16string& modulePath, InprocServer*& server);
    void EndUse(InprocServer* server);

    // Unloads every module not in use whose DllCanUnloadNow answers S_OK.
    void FreeUnused();

private:
    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<InprocServer>> m_servers;
};

// Marks a server in use for the length of a scope.
class InprocServerUse {
public:
    InprocServerUse() = default;
    InprocServerUse(const InprocServerUse&) = delete;
    InprocServerUse& operator=(const InprocServerUse&) = delete;
    ~InprocServerUse() {
        if (m_server) InprocServers::Instance().EndUse(m_server);
    }
    HRESULT Begin(const std::u16string& modulePath) { return InprocServers::Instance().Use(modulePath, m_server); }
    InprocServer* operator->() const { return m_server; }

private:
    InprocServer* m_server = nullptr;
};

}  // namespace comrt::activation
