// Type information a caller keeps after the objects it came from are gone:
// script engines cache it, so the module must stay loaded while it is held,
// and unload once it is released.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "test_support/temporary_registry.h"

namespace {

// RTLD_NOLOAD yields a handle just when the module is already loaded, but that handle adds a
// reference. Without the dlclose the probe itself would keep the module in memory and spoil the
// later checks.
bool ModuleLoaded() {
    void* handle = dlopen(VM_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// Takes ownership of the BSTR and frees it. The length comes from SysStringLen, not from a search
// for a null; a null BSTR gives "<null>", and SysFreeString accepts null.
std::u16string Name(BSTR name) {
    std::u16string text = name ? std::u16string(name, SysStringLen(name)) : u"<null>";
    SysFreeString(name);
    return text;
}

class TypeInfoUnload : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        HMODULE module = LoadLibraryA(VM_MODULE_PATH);
        ASSERT_NE(module, nullptr);
        auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        // Drops the reference taken for registration, so that from here on the module is held by
        // what COM and the test obtain from it.
        FreeLibrary(module);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    VmTest::TemporaryRegistry m_registry{"vm-typeinfo-unload-test"};
};

}  // namespace

TEST_F(TypeInfoUnload, HeldTypeInformationKeepsTheModuleUntilReleased) {
    IDispatch* helper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ExtendedErrorHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&helper)),
              S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(helper->GetTypeInfo(0, 0, &info), S_OK);
    ITypeLib* library = nullptr;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    // Zero means the object is destroyed: the type information does not keep it alive and must
    // hold the module by itself.
    EXPECT_EQ(helper->Release(), 0u);

    // Asks COM to unload idle modules, so the next check tests the hold that info has on the
    // module.
    CoFreeUnusedLibraries();
    ASSERT_TRUE(ModuleLoaded()) << "the type information points into an unloaded module";
    BSTR name = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Name(name), u"ISExtendedErrorHelper");
    info->Release();

    // The library alone still holds it.
    CoFreeUnusedLibraries();
    ASSERT_TRUE(ModuleLoaded());
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Name(name), u"VantixMeridorLib");
    library->Release();

    EXPECT_FALSE(ModuleLoaded()) << "the module's own cache of type information keeps it loaded";
}
