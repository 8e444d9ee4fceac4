// Each test has a registry folder of its own and the module loaded, with its
// entry points at hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

// ASCII text (paths, GUIDs, ProgIDs) for messages and comparisons.
inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
// GUID text is 38 characters with its braces and dashes, 39 with the closing NUL, so 40 are
// enough.
inline std::string Narrow(REFGUID guid) {
    OLECHAR buffer[40] = {};
    StringFromGUID2(guid, buffer, 40);
    return Narrow(std::u16string(buffer));
}

// Loads the module afresh for each test and looks its four entry points up by name. Nothing is
// registered here; tests that need the class keys call m_register themselves.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        m_module = LoadLibraryA(VM_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        m_getClassObject =
            reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(m_module, "DllGetClassObject"));
        m_canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m_module, "DllCanUnloadNow"));
        m_register = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_module, "DllRegisterServer"));
        m_unregister = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_module, "DllUnregisterServer"));
        // Stops the test here if an export is missing, so the tests can call the four pointers
        // without checking them.
        ASSERT_TRUE(m_getClassObject && m_canUnloadNow && m_register && m_unregister);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, hence the check. The module is let go before
        // COM is shut down on this thread.
        if (m_module) FreeLibrary(m_module);
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // The module's path as the registration writes it.
    static std::u16string ModulePath() {
        // Resolves symbolic links and relative parts, so it compares equal to the registered path.
        // Widening character by character is right for ASCII paths only.
        const std::string path = std::filesystem::canonical(VM_MODULE_PATH).string();
        return std::u16string(path.begin(), path.end());
    }

    // Everything below a key, in .reg text ("" when the key is missing).
    std::string Export(const char16_t* key) const {
        const std::string file = m_dir + "/export.reg";
        // An export left by an earlier call must not be taken for the result of this one.
        std::filesystem::remove(file);
        char* error = nullptr;
        if (ComRtRegExportKey(key, file.c_str(), &error) != ERROR_SUCCESS) {
            // The error text comes from the runtime's task allocator and belongs to the caller.
            CoTaskMemFree(error);
            return "";
        }
        // Binary mode keeps the line ends as written, so two exports can be compared byte for
        // byte.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A string value under HKEY_CLASSES_ROOT, or "<missing>".
    static std::u16string ClassesValue(const std::u16string& path, const char16_t* name = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"<missing>";
        char16_t buffer[1024] = {};
        // One character is held back: of 2048 bytes 2046 may be filled, and the zeroed rest ends
        // the string even if the stored value lacks its NUL.
        DWORD size = sizeof buffer - sizeof(char16_t);
        DWORD type = 0;
        // With name null this reads the key's default value.
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) return u"<missing>";
        if (type != REG_SZ) return u"<not a string>";
        return buffer;
    }
    static bool ClassesKeyExists(const std::u16string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Made before SetUp and dropped after TearDown.
    VmTest::TemporaryRegistry m_registry{"vm-module-test"};
    // Initialised from m_registry, so it must stay declared after it.
    const std::string m_dir = m_registry.Folder();
    HMODULE m_module = nullptr;
    LPFNGETCLASSOBJECT m_getClassObject = nullptr;
    LPFNCANUNLOADNOW m_canUnloadNow = nullptr;
    LPFNREGISTERSERVER m_register = nullptr;
    LPFNREGISTERSERVER m_unregister = nullptr;
};
