// Interfaces, a module per test and a private registry folder for the tests of
// the object templates.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "atl/atl.h"
#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

// Two small interfaces of the tests.
class IFoo : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE Foo(LONG* pValue) = 0;
};
class IBar : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE Bar(LONG* pValue) = 0;
};
inline constexpr IID IID_IFoo = {
    0x6b1b0e10, 0x1111, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x01}};
inline constexpr IID IID_IBar = {
    0x6b1b0e10, 0x1111, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x02}};
COMRT_INTERFACE_IID(IFoo, IID_IFoo);
COMRT_INTERFACE_IID(IBar, IID_IBar);

// Release returns the count left after it, so the pair reads the count without changing it: with
// two holders it goes to 3 and back to 2. The object must already have a holder, or this Release
// would be its last.
inline LONG RefCountOf(IUnknown* p) {
    p->AddRef();
    return static_cast<LONG>(p->Release());
}

// Each test has a module of its own, so lock counts start at 0.
class ModuleTest : public ::testing::Test {
  protected:
    // The fixture's module is constructed before SetUp runs; the templates find it through this
    // global pointer.
    void SetUp() override { ASSERT_EQ(ATL::_pAtlModule, &m_Module); }
    LONG LockCount() { return m_Module.GetLockCount(); }

    ATL::CComModule m_Module;
};

// A private registry folder on top of the module.
class RegistryModuleTest : public ModuleTest {
  protected:
    static std::string Narrow(const std::u16string& s) { return ATL::AtlUtf16ToUtf8(s.data(), s.size()); }

    // Every key and value below root\path, one line each, sorted:
    // "Key\Sub" and "Key\Sub:name=value" (the default value's name is @;
    // REG_DWORD as d:N, REG_BINARY as b:hex).
    static std::vector<std::string> Dump(HKEY root, const char16_t* path) {
        std::vector<std::string> lines;
        HKEY key = nullptr;
        // A missing key gives an empty list, which a test sees as a mismatch with the lines it
        // expects.
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return lines;
        DumpKey(key, Narrow(path), lines);
        RegCloseKey(key);
        // In byte order ':' comes before '\', so the values of a key are listed ahead of its
        // subkeys whatever order the registry returns.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    static bool KeyExists(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Constructed after the base's m_Module and destroyed before it.
    VmTest::TemporaryRegistry m_Registry{"vmatl"};

  private:
    // Adds the key's own line first, so a key without values still shows, then its values, then
    // each subkey by recursion under the extended name.
    static void DumpKey(HKEY key, const std::string& name, std::vector<std::string>& lines) {
        lines.push_back(name);
        for (DWORD i = 0;; ++i) {
            char16_t valueName[256];
            // Set again on each turn because the call replaces both sizes: cch goes in as 256 and
            // comes back as the name's length, 14 for ThreadingModel.
            DWORD cch = 256, type = 0;
            BYTE data[1024];
            DWORD size = sizeof data;
            // A failure of any kind ends the values, so names must fit in 255 characters and data
            // in 1024 bytes to be listed.
            if (RegEnumValueW(key, i, valueName, &cch, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
            std::string text;
            if (type == REG_SZ) {
                text = Narrow(std::u16string(reinterpret_cast<const char16_t*>(data)));
            } else if (type == REG_DWORD) {
                DWORD d = 0;
                std::memcpy(&d, data, sizeof d);
                text = "d:" + std::to_string(d);
            } else {
                static const char* kHex = "0123456789abcdef";
                // Other types show their number and their bytes in hex, high digit first: type 3
                // with bytes 0A FF becomes t3:0aff.
                text = "t" + std::to_string(type) + ":";
                for (DWORD b = 0; b < size; ++b) {
                    text.push_back(kHex[data[b] >> 4]);
                    text.push_back(kHex[data[b] & 15]);
                }
            }
            // A name of length zero is the key's default value.
            lines.push_back(name + ":" + (cch ? Narrow(std::u16string(valueName, cch)) : "@") + "=" + text);
        }
        for (DWORD i = 0;; ++i) {
            char16_t subName[256];
            DWORD cch = 256;
            if (RegEnumKeyExW(key, i, subName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY sub = nullptr;
            const std::u16string subKey(subName, cch);
            // A subkey that cannot be opened is left out and the walk goes on with the next one.
            if (RegOpenKeyExW(key, subKey.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
            DumpKey(sub, name + "\\" + Narrow(subKey), lines);
            RegCloseKey(sub);
        }
    }
};
