// The module's class objects and lock count as callers see them through the
// entry points and through activation.
#include <dlfcn.h>

#include "module_fixture.h"

namespace {

// A controlling unknown for aggregation attempts.
struct OuterUnknown final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

const CLSID* const kCreatable[] = {&CLSID_SessionMgr, &CLSID_ScriptingHelper, &CLSID_ExtendedErrorHelper};

using ClassObjects = ModuleTest;

TEST_F(ClassObjects, OnlyTheThreeCreatableClassesHaveClassObjects) {
    EXPECT_EQ(m_getClassObject(CLSID_SessionMgr, IID_IClassFactory, nullptr), E_POINTER);
    // Classes the library registers or describes but hands out no class object for.
    for (const CLSID* clsid :
         {&CLSID_ExtendedErrorInfo, &CLSID_BatchErrorInfo, &CLSID_MeridorSession, &GUID_NULL}) {
        void* out = this;
        EXPECT_EQ(m_getClassObject(*clsid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE)
            << Narrow(*clsid);
        EXPECT_EQ(out, nullptr);
    }
    for (const CLSID* clsid : kCreatable) {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(m_getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_NE(factory, nullptr);
        void* out = this;
        EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        factory->Release();
    }
}

TEST_F(ClassObjects, EachClassObjectIsMadeOnceAndShared) {
    ASSERT_EQ(m_register(), S_OK);
    IUnknown* seen[3] = {};
    for (int i = 0; i < 3; ++i) {
        IUnknown* first = nullptr;
        IClassFactory* second = nullptr;
        IClassFactory* activated = nullptr;
        ASSERT_EQ(m_getClassObject(*kCreatable[i], IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
        ASSERT_EQ(m_getClassObject(*kCreatable[i], IID_IClassFactory, reinterpret_cast<void**>(&second)),
                  S_OK);
        // The runtime finds the module through the registry and asks the same one.
        ASSERT_EQ(CoGetClassObject(*kCreatable[i], CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&activated)),
                  S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(second), first);
        EXPECT_EQ(activated, second);
        seen[i] = first;
        activated->Release();
        second->Release();
        first->Release();
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

TEST_F(ClassObjects, SessionMgrRefusesAggregation) {
    ASSERT_EQ(m_register(), S_OK);
    OuterUnknown outer;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(m_getClassObject(CLSID_SessionMgr, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    for (const IID* iid : {&IID_IUnknown, &IID_ISSessionMgr}) {
        void* out = this;
        EXPECT_EQ(factory->CreateInstance(&outer, *iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }
    factory->Release();
    void* out = this;
    EXPECT_EQ(CoCreateInstance(CLSID_SessionMgr, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ClassObjects, HelpersAcceptAnOuterUnknown) {
    OuterUnknown outer;
    for (const CLSID* clsid : {&CLSID_ScriptingHelper, &CLSID_ExtendedErrorHelper}) {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(m_getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        IUnknown* inner = nullptr;
        const HRESULT hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner));
        EXPECT_NE(hr, CLASS_E_NOAGGREGATION) << Narrow(*clsid);
        if (SUCCEEDED(hr))
            inner->Release();
        else
            EXPECT_EQ(inner, nullptr);
        factory->Release();
    }
}

// A cached class object holds no lock of its own; every reference handed out
// and every LockServer(TRUE) does.
TEST_F(ClassObjects, CanUnloadNowOnlyWithoutReferencesAndServerLocks) {
    EXPECT_EQ(m_canUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        m_getClassObject(CLSID_ExtendedErrorHelper, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->Release(), 1u);  // the cache's own reference
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);

    ASSERT_EQ(
        m_getClassObject(CLSID_ExtendedErrorHelper, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    factory->Release();
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

TEST_F(ClassObjects, ModuleExportsOnlyItsEntryPointsAndTypeLibrary) {
    void* handle = dlopen(VM_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "VmTypeLibResource"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Module"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN10Kestrel4007SLogger10InitializeEv"), nullptr);
    dlclose(handle);

    // The type library is read from the module itself.
    const std::u16string path = ModulePath();
    ITypeLib* typeLib = nullptr;
    ASSERT_EQ(LoadTypeLib(path.c_str(), &typeLib), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(typeLib->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_VantixMeridorLib));
    typeLib->ReleaseTLibAttr(attr);
    typeLib->Release();
}

}  // namespace
