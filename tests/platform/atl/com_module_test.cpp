// The module: cached class objects, the lock count, creation of class objects
// from many threads, registration in map order.
#include <latch>
#include <thread>
#include <vector>

#include "atl_test_support.h"

namespace {

constexpr CLSID CLSID_First = {0x6b1b0e10, 0x4444, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x01}};
constexpr CLSID CLSID_Second = {0x6b1b0e10, 0x4444, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x02}};
constexpr CLSID CLSID_Third = {0x6b1b0e10, 0x4444, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x03}};
constexpr CLSID CLSID_Missing = {
    0x6b1b0e10, 0x4444, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x09}};

// Atomic because class objects can be made on any of the threads that ask for them at the same
// time.
std::atomic<int> g_factoriesMade{0};
std::atomic<int> g_factoriesDestroyed{0};
std::vector<std::string> g_registrationCalls;
// CSecond's UpdateRegistry returns this, which lets a test make the middle entry of the map fail.
HRESULT g_secondRegistrationResult = S_OK;

// The standard class object, counted.
class CCountingFactory : public ATL::CComClassFactory {
  public:
    CCountingFactory() { ++g_factoriesMade; }
    ~CCountingFactory() override { ++g_factoriesDestroyed; }
};

// N identifies the class in what Foo returns and in the registration log. The
// _ClassFactoryCreatorClass typedef hides the one inherited from CComCoClass, so the module builds
// a CCountingFactory for these classes and the tests can count them.
template <const CLSID* pclsid, int N>
class CNumbered : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                  public ATL::CComCoClass<CNumbered<pclsid, N>, pclsid>,
                  public IFoo {
  public:
    BEGIN_COM_MAP(CNumbered)
    COM_INTERFACE_ENTRY(IFoo)
    END_COM_MAP()
    typedef ATL::CComCreator<ATL::CComObjectCached<CCountingFactory>> _ClassFactoryCreatorClass;

    static HRESULT WINAPI UpdateRegistry(BOOL bRegister) {
        // The call is logged before its result is chosen, so a failing entry still appears in the
        // list.
        g_registrationCalls.push_back((bRegister ? "register " : "unregister ") + std::to_string(N));
        return N == 2 ? g_secondRegistrationResult : S_OK;
    }

    STDMETHOD(Foo)(LONG* pValue) override {
        *pValue = N;
        return S_OK;
    }
};
typedef CNumbered<&CLSID_First, 1> CFirst;
typedef CNumbered<&CLSID_Second, 2> CSecond;
typedef CNumbered<&CLSID_Third, 3> CThird;

// The order matters to the tests: index 0 is CFirst and index 1 is CSecond, and registration is
// expected to follow it.
BEGIN_OBJECT_MAP(TestObjectMap)
OBJECT_ENTRY(CLSID_First, CFirst)
OBJECT_ENTRY(CLSID_Second, CSecond)
OBJECT_ENTRY(CLSID_Third, CThird)
END_OBJECT_MAP()

class ComModuleTest : public RegistryModuleTest {
  protected:
    void SetUp() override {
        RegistryModuleTest::SetUp();
        // These globals outlive a test, so they are reset before the module is initialised.
        g_factoriesMade = 0;
        g_factoriesDestroyed = 0;
        g_registrationCalls.clear();
        g_secondRegistrationResult = S_OK;
        // The module handle is looked up from the address of a function in this program, which
        // makes the program itself the module.
        ASSERT_EQ(
            m_Module.Init(TestObjectMap, ComRtModuleFromAddress(reinterpret_cast<const void*>(&Anchor))),
            S_OK);
    }
    void TearDown() override {
        // Term has to run before the checks: it releases the cached class objects, which clears
        // pCF and brings the destroyed count up to the made count.
        m_Module.Term();
        for (const auto& entry : TestObjectMap) EXPECT_EQ(entry.pCF, nullptr);
        EXPECT_EQ(g_factoriesDestroyed.load(), g_factoriesMade.load());
        RegistryModuleTest::TearDown();
    }
    // Its address is what matters; the tests never call it.
    static void Anchor() {}
};

TEST_F(ComModuleTest, ClassObjectIsMadeOnceAndCachedWithoutALock) {
    IClassFactory* a = nullptr;
    IClassFactory* b = nullptr;
    ASSERT_EQ(m_Module.GetClassObject(CLSID_Second, IID_IClassFactory, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(m_Module.GetClassObject(CLSID_Second, IID_IClassFactory, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(g_factoriesMade.load(), 1);
    EXPECT_EQ(LockCount(), 1);  // the caller's references hold it, the cache does not
    a->Release();
    b->Release();
    EXPECT_EQ(LockCount(), 0);
    EXPECT_EQ(m_Module.DllCanUnloadNow(), S_OK);
    // The cache entry outlives the callers' references. CFirst was never requested, so its entry
    // is still empty: class objects are made on first use.
    EXPECT_NE(TestObjectMap[1].pCF, nullptr);
    EXPECT_EQ(TestObjectMap[0].pCF, nullptr);
}

TEST_F(ComModuleTest, UnknownClassIsNotAvailable) {
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(m_Module.GetClassObject(CLSID_Missing, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m_Module.GetClassObject(CLSID_First, IID_IClassFactory, nullptr), E_POINTER);
    p = reinterpret_cast<void*>(0x1234);
    // The class is known here, but its class object does not offer IFoo; the instances do.
    EXPECT_EQ(m_Module.GetClassObject(CLSID_First, IID_IFoo, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ComModuleTest, LockServerAndInstancesMoveTheLockCount) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(m_Module.GetClassObject(CLSID_Third, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // One lock comes from the caller's reference to the class object and one from
    // LockServer(TRUE). The instance created next makes it 3.
    EXPECT_EQ(LockCount(), 2);
    IFoo* foo = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFoo, reinterpret_cast<void**>(&foo)), S_OK);
    LONG value = 0;
    foo->Foo(&value);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(LockCount(), 3);
    factory->Release();
    EXPECT_EQ(LockCount(), 2);
    EXPECT_EQ(m_Module.DllCanUnloadNow(), S_FALSE);
    foo->Release();
    EXPECT_EQ(LockCount(), 1);  // the LockServer(TRUE) alone
    // The class object is fetched again because the earlier reference was released. That adds a
    // second lock; LockServer(FALSE) and the final Release then take the count from 2 to 0.
    ASSERT_EQ(m_Module.GetClassObject(CLSID_Third, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(LockCount(), 0);
    EXPECT_EQ(m_Module.DllCanUnloadNow(), S_OK);
}

TEST_F(ComModuleTest, ClassObjectRequestedFromManyThreadsAtOnceIsOneObject) {
    constexpr int kThreads = 16;
    // The latch holds the threads until all 16 have arrived. Without it, the first could finish
    // creating the class object before the others had started.
    std::latch start(kThreads);
    // Sized up front so that each thread writes its own slot and the vector never reallocates
    // under them.
    std::vector<IUnknown*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            m_Module.GetClassObject(CLSID_First, IID_IUnknown, reinterpret_cast<void**>(&got[i]));
        });
    }
    // After the joins, the slots can be read without further synchronisation.
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_factoriesMade.load(), 1);
    for (IUnknown* p : got) {
        EXPECT_EQ(p, got[0]);
        if (p) p->Release();
    }
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(ComModuleTest, RegistrationRunsInMapOrderAndStopsAtTheFirstFailure) {
    EXPECT_EQ(m_Module.RegisterServer(FALSE), S_OK);
    EXPECT_EQ(m_Module.UnregisterServer(FALSE), S_OK);
    // Unregistering walks the map forwards as well, not in reverse.
    EXPECT_EQ(g_registrationCalls,
              (std::vector<std::string>{"register 1", "register 2", "register 3", "unregister 1",
                                        "unregister 2", "unregister 3"}));

    g_registrationCalls.clear();
    g_secondRegistrationResult = E_ACCESSDENIED;
    // The type library step would fail as well (this program holds none): it is not reached.
    EXPECT_EQ(m_Module.RegisterServer(TRUE), E_ACCESSDENIED);
    // Unregistering stops at the failing entry too, so neither list below has an entry for class
    // 3.
    EXPECT_EQ(m_Module.UnregisterServer(TRUE), E_ACCESSDENIED);
    EXPECT_EQ(g_registrationCalls,
              (std::vector<std::string>{"register 1", "register 2", "unregister 1", "unregister 2"}));
}

TEST_F(ComModuleTest, RegistrationOfOneClass) {
    // Passing a CLSID narrows the run to that entry; the other two classes log nothing.
    EXPECT_EQ(m_Module.RegisterServer(FALSE, &CLSID_Third), S_OK);
    EXPECT_EQ(g_registrationCalls, std::vector<std::string>{"register 3"});
}

TEST_F(ComModuleTest, RegistryResourceRunsWithTheModulePath) {
    // A resource is found by its number, and the entry with a null script ends the table.
    static const ATL::_ATL_REGISTRY_RESOURCE kResources[] = {
        {101,
         "HKCU { NoRemove Software { ForceRemove AtlModuleTest = s '%MODULE%' { val Extra = s '%EXTRA%' } } "
         "}"},
        {0, nullptr}};
    m_Module.SetRegistryResources(kResources);
    // The list supplies EXTRA but not MODULE. The module adds that name itself, with its own file
    // name as the value.
    const ATL::_ATL_REGMAP_ENTRY names[] = {{u"EXTRA", u"more"}, {nullptr, nullptr}};
    ASSERT_EQ(m_Module.UpdateRegistryFromResource(101, TRUE, names), S_OK);
    const std::string path = Narrow(m_Module.GetModuleFileName());
    // An empty path would let the comparison below pass without showing that %MODULE% had been
    // replaced.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, u"Software\\AtlModuleTest"),
              (std::vector<std::string>{"Software\\AtlModuleTest", "Software\\AtlModuleTest:@=" + path,
                                        "Software\\AtlModuleTest:Extra=more"}));
    ASSERT_EQ(m_Module.UpdateRegistryFromResource(101, FALSE, names), S_OK);
    // The key is marked ForceRemove, so unregistering deletes it whole, including Extra.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\AtlModuleTest"));
    EXPECT_EQ(m_Module.UpdateRegistryFromResource(102, TRUE), HRESULT_FROM_WIN32(1814));
}

TEST_F(ComModuleTest, TermReleasesTheCachedClassObjects) {
    IUnknown* p = nullptr;
    ASSERT_EQ(m_Module.GetClassObject(CLSID_First, IID_IUnknown, reinterpret_cast<void**>(&p)), S_OK);
    p->Release();
    // The cache still holds its own reference after the caller's has gone.
    EXPECT_EQ(g_factoriesDestroyed.load(), 0);
    m_Module.Term();
    EXPECT_EQ(g_factoriesDestroyed.load(), 1);
    m_Module.Term();  // a second time does nothing
}

}  // namespace
