// Loading the type library from a module's resource, registering it, finding
// it through the registry and unregistering it again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TypelibTestLib.h"
#include "comrt/dispatch_impl.h"
#include "comrt/typelib_data.h"
#include "test_support/temporary_registry.h"

namespace {

// Converts char by char, one byte to one UTF-16 unit, so the input has to be plain ASCII. That
// holds for the narrow path literal passed in below as long as the build directory is ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TypeLibRegistration : public ::testing::Test {
protected:
    std::u16string Value(const std::u16string& key, const OLECHAR* name = nullptr) {
        OLECHAR buf[512] = {};
        DWORD type = 0, size = sizeof(buf);
        if (SHGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, &type, buf, &size) != ERROR_SUCCESS) return u"<none>";
        return buf;
    }
    // Returns the text of a full export, so two registry states can be compared as strings. The
    // checks are EXPECT because ASSERT needs a void function, and this one returns a value.
    std::string Export(const char* name) {
        const std::string path = dir + "/" + name;
        char* error = nullptr;
        EXPECT_EQ(ComRtRegExportKey(u"HKEY_CLASSES_ROOT", path.c_str(), &error), ERROR_SUCCESS)
            << (error ? error : "");
        CoTaskMemFree(error);
        return ReadFile(path);
    }
    // Sets the default value of a key, creating the key if needed. The ASSERT leaves just this
    // helper, not the calling test. The byte count includes the terminator: "IOther" gives (6 + 1)
    // * 2 = 14.
    static void Put(const std::u16string& key, const std::u16string& value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(OLECHAR)));
        RegCloseKey(h);
    }
    // Must stay declared before dir, whose initializer calls registry.Folder(); members are
    // initialized in order of declaration.
    VmTest::TemporaryRegistry registry{"typelib-registry"};
    const std::string dir = registry.Folder();
    const std::u16string module = Wide(TYPELIB_TEST_MODULE);
};

TEST_F(TypeLibRegistration, LoadTypeLibReadsTheModulesResource) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(module.c_str(), &lib), S_OK);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_TRUE(IsEqualGUID(la->guid, LIBID_TypelibTestLib));
    lib->ReleaseTLibAttr(la);
    EXPECT_EQ(lib->GetTypeInfoCount(), 6u);
    ITypeLib* again = nullptr;
    ASSERT_EQ(LoadTypeLib(module.c_str(), &again), S_OK);
    EXPECT_EQ(again, lib);  // one library object per resource
    // Both loads handed out a reference, although to the same object, so both are released.
    again->Release();
    lib->Release();

    // Reuses the pointer released above. The check that follows needs the failed call to have
    // overwritten it with null.
    EXPECT_EQ(LoadTypeLib(u"/nonexistent/libnothing.so", &lib), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(lib, nullptr);
}

TEST_F(TypeLibRegistration, RegisterThenUnregisterLeavesTheRegistryAsBefore) {
    // neighbours that must survive
    Put(u"TypeLib\\{11111111-2222-3333-4444-555555555555}\\1.0", u"other library");
    Put(u"Interface\\{11111111-2222-3333-4444-666666666666}", u"IOther");
    // Taken after the neighbours are written, so the comparison at the end covers them too.
    const std::string before = Export("before.reg");

    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(module.c_str(), &lib), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib, module.c_str(), nullptr), S_OK);

    const std::u16string key = u"TypeLib\\{0B8E6F42-7C1D-4E9A-B3F5-2D6A1C8E4F70}\\1.0";
    EXPECT_EQ(Value(key), u"Typelib Test Library 1.0");
    EXPECT_EQ(Value(key + u"\\0\\win32"), module);
    EXPECT_EQ(Value(key + u"\\FLAGS"), u"0");
    // RegisterTypeLib got a null help directory, so the module's own directory is expected:
    // "/a/b.so" is cut at its last slash to "/a".
    EXPECT_EQ(Value(key + u"\\HELPDIR"), module.substr(0, module.find_last_of(u'/')));
    for (const char16_t* iid : {u"{1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C}", u"{7A9C1E3F-5B7D-4F91-A3C5-E7F91B3D5F71}"}) {
        const std::u16string ik = u"Interface\\" + std::u16string(iid);
        EXPECT_NE(Value(ik), u"<none>");
        EXPECT_EQ(Value(ik + u"\\ProxyStubClsid32"), u"{00020424-0000-0000-C000-000000000046}");
        EXPECT_EQ(Value(ik + u"\\ProxyStubClsid"), u"{00020424-0000-0000-C000-000000000046}");
        EXPECT_EQ(Value(ik + u"\\TypeLib"), u"{0B8E6F42-7C1D-4E9A-B3F5-2D6A1C8E4F70}");
        EXPECT_EQ(Value(ik + u"\\TypeLib", u"Version"), u"1.0");
    }
    EXPECT_EQ(Value(u"Interface\\{1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C}"), u"ITestCalculator");
    EXPECT_EQ(Value(u"Interface\\{6C1B4E2A-91D3-4F0A-8E55-3A7D2C9B0F11}"), u"<none>");  // private

    ITypeLib* found = nullptr;
    // The entry checked above sits under locale 0, so a request for 0x409 succeeds by falling back
    // to the neutral locale.
    ASSERT_EQ(LoadRegTypeLib(LIBID_TypelibTestLib, 1, 0, 0x409, &found), S_OK);
    EXPECT_EQ(found, lib);
    found->Release();
    // Version 1.0 is registered. A higher minor version is not satisfied by it, and neither is
    // another major version.
    EXPECT_EQ(LoadRegTypeLib(LIBID_TypelibTestLib, 1, 1, 0, &found), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(LoadRegTypeLib(LIBID_TypelibTestLib, 2, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
    lib->Release();

    ASSERT_EQ(UnRegisterTypeLib(LIBID_TypelibTestLib, 1, 0, 0, SYS_WIN32), S_OK);
    // Equal text means that the library's keys are gone and that the neighbours and their parent
    // keys kept their content.
    EXPECT_EQ(Export("after.reg"), before);
    EXPECT_EQ(LoadRegTypeLib(LIBID_TypelibTestLib, 1, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(UnRegisterTypeLib(LIBID_TypelibTestLib, 1, 0, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
}

TEST_F(TypeLibRegistration, TypeInfoHolderFindsTheLibraryThroughTheRegistry) {
    ITypeInfo* info = nullptr;
    {
        // neither registered nor linked into the program
        const GUID unknown = {0x0B8E6F42, 0x7C1D, 0x4E9A, {0xB3, 0xF5, 0x2D, 0x6A, 0x1C, 0x8E, 0x4F, 0x71}};
        // The identifier differs from the test library's in its last byte, 0x71 instead of 0x70.
        // The holder still reports a count of 1, since the library is not needed for that; the
        // lookup error appears with GetTypeInfo and Invoke.
        comrt::TypeInfoHolder unregistered(&IID_ITestCalculator, &unknown, 1, 0);
        UINT count = 0;
        EXPECT_EQ(unregistered.GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(unregistered.GetTypeInfo(0, 0, &info), TYPE_E_LIBNOTREGISTERED);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(unregistered.Invoke(this, 1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
                  TYPE_E_LIBNOTREGISTERED);
    }
    {
        // not registered, but linked into the program: its own data
        EXPECT_EQ(ComRtFindTypeLibData(LIBID_TypelibTestLib, 1, 0), &VmTestTypeLibResource);
        EXPECT_EQ(ComRtFindTypeLibData(LIBID_TypelibTestLib, 1, 1), nullptr);
        comrt::TypeInfoHolder linked(&IID_ITestCalculator, &LIBID_TypelibTestLib, 1, 0);
        ASSERT_EQ(linked.GetTypeInfo(0, 0, &info), S_OK);
        ITypeLib* own = nullptr;
        ASSERT_EQ(ComRtCreateTypeLibFromData(&VmTestTypeLibResource, &own), S_OK);
        ITypeLib* containing = nullptr;
        ASSERT_EQ(info->GetContainingTypeLib(&containing, nullptr), S_OK);
        // Pointer equality works because creating a library twice from the same data yields the
        // same object.
        EXPECT_EQ(containing, own);
        containing->Release();
        own->Release();
        info->Release();
        linked.Clear();
    }
    ITypeLib* lib = nullptr;
    // Loads and registers in one call. From here the holder is expected to reach the registered
    // module's library, which the comparison of containing with lib confirms.
    ASSERT_EQ(LoadTypeLibEx(module.c_str(), REGKIND_REGISTER, &lib), S_OK);
    comrt::TypeInfoHolder holder(&IID_ITestCalculator, &LIBID_TypelibTestLib, 1, 0);
    ASSERT_EQ(holder.GetTypeInfo(0, 0, &info), S_OK);
    ITypeInfo* none = nullptr;
    EXPECT_EQ(holder.GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
    ITypeLib* containing = nullptr;
    ASSERT_EQ(info->GetContainingTypeLib(&containing, nullptr), S_OK);
    EXPECT_EQ(containing, lib);
    containing->Release();
    info->Release();
    holder.Clear();
    lib->Release();
    EXPECT_EQ(UnRegisterTypeLib(LIBID_TypelibTestLib, 1, 0, 0, SYS_WIN32), S_OK);
}

}  // namespace
