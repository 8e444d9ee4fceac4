// The test class's method and the shared state of the framework's tests.
#include "test_object.h"

#include "kestrel/sresmanager.h"
#include "scommethodguard.h"

ATL::CComModule g_TestModule;
std::atomic<int> CTestThing::s_alive{0};
FakeMarshaler FakeMarshaler::s_instance;
HRESULT FakeMarshaler::s_failure = S_OK;

STDMETHODIMP CTestThing::GetLocale(LCID* pLocale) {
    SComMethodGuard guard(this);
    *pLocale = Kestrel400::SResManager::GetThreadLocale();
    return S_OK;
}
