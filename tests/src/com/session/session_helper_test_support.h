// Shared pieces of the tests of the user session's helpers (listings,
// service and plug-in manager objects, system information): the test service
// module registered in the current registry, a user session as the objects it
// hands out see it, and the session access over a logged-on library session.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VantixMeridorLib.h"
#include "com_session_access.h"
#include "comrt/comrt.h"
#include "test_service.h"

namespace SessionHelperTest {

// The test service module, loaded once, registered into the registry the
// test points at when Register is called.
class ServiceModule {
  public:
    static ServiceModule& Instance() {
        static ServiceModule module;
        return module;
    }
    HRESULT Register() const {
        auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m_module, "DllRegisterServer"));
        return reg ? reg() : E_FAIL;
    }
    LONG Live() const { return m_live ? m_live() : -1; }
    void SetFailure(char method, HRESULT hr) const { m_setFailure(method, hr); }

  private:
    ServiceModule() {
        m_module = LoadLibraryA(TEST_SERVICE_MODULE);
        m_live = reinterpret_cast<TestServiceLiveObjectsFunction>(GetProcAddress(m_module, "TestServiceLiveObjects"));
        m_setFailure =
            reinterpret_cast<TestServiceSetFailureFunction>(GetProcAddress(m_module, "TestServiceSetFailure"));
    }
    HMODULE m_module = nullptr;
    TestServiceLiveObjectsFunction m_live = nullptr;
    TestServiceSetFailureFunction m_setFailure = nullptr;
};

// What an object of the test module was given.
struct Binding {
    std::u16string reference;  // "<null>" for none
    std::u16string uri;
    IUnknown* session = nullptr;
    std::u16string calls;
};

inline Binding BindingOf(IUnknown* object) {
    Binding b;
    ITestServiceProbe* probe = nullptr;
    if (FAILED(object->QueryInterface(IID_ITestServiceProbe, reinterpret_cast<void**>(&probe)))) return b;
    BSTR reference = nullptr, uri = nullptr, calls = nullptr;
    probe->GetBinding(&reference, &uri, &b.session, &calls);
    auto text = [](BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(u"<null>"); };
    b.reference = text(reference);
    b.uri = text(uri);
    b.calls = text(calls);
    SysFreeString(reference);
    SysFreeString(uri);
    SysFreeString(calls);
    probe->Release();
    return b;
}

#define FAKE_SESSION_REFUSES(name, ...) \
    STDMETHODIMP name(__VA_ARGS__) override { return E_NOTIMPL; }

// The session as the objects it hands out see it: only get_AdminService
// answers (adminResult, counting the calls); it is not reference counted.
class FakeMeridorSession : public ISMeridorSession {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
            !IsEqualIID(riid, IID_ISMeridorSession))
            return E_NOINTERFACE;
        *ppv = static_cast<ISMeridorSession*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    FAKE_SESSION_REFUSES(GetTypeInfoCount, UINT*)
    FAKE_SESSION_REFUSES(GetTypeInfo, UINT, LCID, ITypeInfo**)
    FAKE_SESSION_REFUSES(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
    FAKE_SESSION_REFUSES(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
    FAKE_SESSION_REFUSES(get_APSName, BSTR*)
    FAKE_SESSION_REFUSES(get_ClusterName, BSTR*)
    FAKE_SESSION_REFUSES(get_ClusterMembers, ISStringEnum**)
    FAKE_SESSION_REFUSES(get_LogonTokenMgr, ISLogonTokenMgr**)
    FAKE_SESSION_REFUSES(get_UserInfo, ISUserInfo**)
    FAKE_SESSION_REFUSES(get_Locale, VmLocale*)
    FAKE_SESSION_REFUSES(put_Locale, VmLocale)
    FAKE_SESSION_REFUSES(get_TimeZone, VmTimeZone*)
    FAKE_SESSION_REFUSES(put_TimeZone, VmTimeZone)
    FAKE_SESSION_REFUSES(get_PluginManager, ISPluginManager**)
    FAKE_SESSION_REFUSES(get_Service, BSTR, BSTR, IDispatch**)
    FAKE_SESSION_REFUSES(get_SystemInfoProperties, ISSystemInfoProperties**)
    FAKE_SESSION_REFUSES(SetSystemInfoDirty)
    FAKE_SESSION_REFUSES(get_ServerNames, ISStringEnum**)
    FAKE_SESSION_REFUSES(get_ServiceNames, BSTR, VmServiceType, ISStringEnum**)
    FAKE_SESSION_REFUSES(get_Rights, ISRights**)
    FAKE_SESSION_REFUSES(get_RightsAdmin, ISRightsAdmin**)
    FAKE_SESSION_REFUSES(get_SecCache, ISCacheController**)
    FAKE_SESSION_REFUSES(get_SecCacheAdmin, ISCacheControllerAdmin**)
    FAKE_SESSION_REFUSES(get_RightsAdmin2, ISRightsAdmin2**)
    FAKE_SESSION_REFUSES(get_APSVersion, VmAPSVersion*)
    FAKE_SESSION_REFUSES(get_MeridorVersion, VmMeridorVersion*)
    FAKE_SESSION_REFUSES(get_SessionID, BSTR*)
    FAKE_SESSION_REFUSES(get_CMSName, BSTR*)
    FAKE_SESSION_REFUSES(Logoff)
    FAKE_SESSION_REFUSES(get_SerializedSession, BSTR*)
    FAKE_SESSION_REFUSES(IsServerLogonSession, VARIANT_BOOL*)
    FAKE_SESSION_REFUSES(GetFileRepository, ISFileRepository**)
    FAKE_SESSION_REFUSES(get_SessionURI, BSTR*)
    FAKE_SESSION_REFUSES(get_EffectivePreferredViewingLocale, VmLocale*)
    STDMETHODIMP get_AdminService(BSTR, BSTR, ISServiceAdmin** admin) override {
        ++adminCalls;
        *admin = nullptr;
        return adminResult;
    }

    HRESULT adminResult = E_INVALIDARG;
    int adminCalls = 0;
};

#undef FAKE_SESSION_REFUSES

// The access of a session whose library session is *session (which must
// outlive it); reconnects, when given, answers the session's TryReconnect.
inline SSessionAccess AccessTo(CInfoSession* session, ISMeridorSession* comSession = nullptr,
                               std::function<bool(const Plxlibhelper400::GenericClientException&)> reconnects = {}) {
    SSessionAccess access;
    access.infoSession = [session] {
        session->addRef();
        return CInfoSessionPtr(session);
    };
    access.tryReconnect = std::move(reconnects);
    access.locale = [] { return LCID(1033); };
    access.comSession = comSession;
    return access;
}

}  // namespace SessionHelperTest
