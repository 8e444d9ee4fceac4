// A private registry folder for each test, and small helpers over the calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

// Base for the registry tests. The path helpers name the hive files in the test's folder, so tests
// can look at or replace them behind the API's back. The helpers that make registry calls are
// static and keep no state, which lets threads use them at the same time.
class RegistryTest : public ::testing::Test {
  protected:
    std::string HivePath(const char* name) const { return m_Folder + "/" + name + ".reg"; }
    std::string MachineHive() const { return HivePath("HKEY_LOCAL_MACHINE"); }
    std::string UserHive() const { return HivePath("HKEY_CURRENT_USER"); }

    // A file that cannot be opened gives an empty string, just as an empty file does, so tests
    // that care about the difference ask whether the file exists.
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is in place before the next call.
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Opens the key if it already exists. The caller closes the handle. A failure is recorded
    // without ending the test.
    static HKEY Create(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The size counts a terminating NUL, so "abc" is sent as 8 bytes. The text must therefore have
    // a NUL right after its end, as literals and std::u16string do; a view into the middle of a
    // string does not.
    static LSTATUS SetString(HKEY key, const char16_t* name, std::u16string_view text, DWORD type = REG_SZ) {
        return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    }
    // The string value, or "<error N>".
    static std::u16string GetString(HKEY key, const char16_t* name) {
        // Zeroed, so a short value stored without a NUL still ends properly. Errors come back as
        // text, which lets tests compare values and failures in the same way.
        char16_t buffer[512] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (status != ERROR_SUCCESS) {
            std::string text = "<error " + std::to_string(status) + ">";
            return std::u16string(text.begin(), text.end());
        }
        return std::u16string(buffer);
    }
    static std::u16string GetString(HKEY root, const char16_t* path, const char16_t* name) {
        HKEY key = nullptr;
        if (const LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_READ, &key); status != ERROR_SUCCESS) {
            std::string text = "<error " + std::to_string(status) + ">";
            return std::u16string(text.begin(), text.end());
        }
        std::u16string value = GetString(key, name);
        RegCloseKey(key);
        return value;
    }
    static std::vector<std::u16string> SubKeyNames(HKEY key) {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            char16_t name[256];
            // Capacity on the way in, length without the NUL on the way out, so it has to be set
            // again for each key.
            DWORD cch = 256;
            const LSTATUS status = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                // The expected end of the list. Another status is recorded as a failure, and the
                // names gathered so far are still returned.
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                break;
            }
            names.emplace_back(name, cch);
        }
        return names;
    }
    static std::vector<std::u16string> ValueNames(HKEY key) {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            char16_t name[256];
            DWORD cch = 256;
            const LSTATUS status = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                break;
            }
            names.emplace_back(name, cch);
        }
        return names;
    }

    // Must stay before m_Folder, which is initialised from it.
    VmTest::TemporaryRegistry m_Registry{"vmregistry"};
    const std::string m_Folder = m_Registry.Folder();
};

using Names = std::vector<std::u16string>;
