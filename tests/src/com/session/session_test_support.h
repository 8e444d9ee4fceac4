// Shared pieces of the session objects' tests: a private registry and
// temporary folder per test, and a recorder of error reports and assertions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comrt/comrt.h"
#include "enum_impl_base.h"
#include "kestrel/sassert.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

// A temporary folder per test, its registry in the folder's "registry".
class TempFolderTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    VmTest::TemporaryDirectory m_folder{"session-test"};
    VmTest::TemporaryRegistry m_registry{m_folder, "registry"};
    const std::string m_dir = m_folder.Path();
};

struct ReportRecorder {
    ReportRecorder() {
        previous = SEnumSetErrorObserver([this](const SEnumErrorReport& r) { reports.push_back(r); });
        previousAssert = Kestrel400::SetAssertObserver(
            [this](const Kestrel400::SAssertReport& r) { asserts.push_back(r.message.toUTF8()); });
    }
    ~ReportRecorder() {
        SEnumSetErrorObserver(previous);
        Kestrel400::SetAssertObserver(previousAssert);
    }
    std::vector<SEnumErrorReport> reports;
    std::vector<std::string> asserts;  // the messages
    SEnumErrorObserver previous;
    Kestrel400::SAssertObserver previousAssert;
};

inline VARIANT MakeI4(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
inline VARIANT MakeR8(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
inline VARIANT MakeNull() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_NULL;
    return v;
}
// A VT_DISPATCH holding no object.
inline VARIANT MakeNullObject() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;
    return v;
}
// The caller frees it (VariantClear).
inline VARIANT MakeText(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}
