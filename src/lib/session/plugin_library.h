// CSharedLibrary: a loaded plug-in library, unloaded with the object.
#pragma once

#include <stdexcept>
#include <string>

#include "comrt/kernel.h"
#include "kestrel/swcharstring.h"

class CSharedLibraryException : public std::runtime_error {
  public:
    explicit CSharedLibraryException(const std::string& text) : std::runtime_error(text) {}
};

class CSharedLibrary {
  public:
    CSharedLibrary() = default;
    ~CSharedLibrary();
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Loads the library at path (a module named "x.dll" is also looked for as
    // "libx.so" in the same folder); raises CSharedLibraryException.
    void LoadLibraryW(const Kestrel400::SWCharString& path);
    // The export of that name, null when there is none.
    FARPROC GetProcAddress(const char* name) const;
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }

  private:
    HMODULE m_module = nullptr;
};
