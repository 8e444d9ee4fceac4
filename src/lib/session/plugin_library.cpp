#include "session/plugin_library.h"

#include <dlfcn.h>

CSharedLibrary::~CSharedLibrary() { Unload(); }

void CSharedLibrary::LoadLibraryW(const Kestrel400::SWCharString& path) {
    Unload();
    m_module = ::LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    if (!m_module) {
        const char* reason = dlerror();
        throw CSharedLibraryException("Cannot load " + path.toUTF8() + (reason ? std::string(": ") + reason : ""));
    }
}

FARPROC CSharedLibrary::GetProcAddress(const char* name) const {
    return m_module ? ::GetProcAddress(m_module, name) : nullptr;
}

void CSharedLibrary::Unload() {
    if (m_module) ::FreeLibrary(m_module);
    m_module = nullptr;
}
