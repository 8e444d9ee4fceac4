// The user session as a service administration object sees it: its rights
// check, its plug-in manager (which makes the test administration objects),
// its repository service, and its internal interface (children registering,
// reconnects re-binding them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VantixMeridorLib.h"
#include "atl/com_ptr.h"
#include "service_admin_admin_object.h"
#include "service_admin_com_object.h"

namespace ServiceAdminTest {

// A null BSTR reads as an empty string, so checks cannot tell the two apart. SysStringLen takes
// the stored length, so a text with a null character inside is copied whole.
inline std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u""; }

// Answers CheckBool with a chosen status and remembers what was asked.
class TestRights : public TestComObject<ISRights> {
  public:
    // One entry for each CheckBool call. The texts are copied because the BSTRs belong to the
    // caller and may be freed once the call returns.
    struct Check {
        LONG right;
        std::u16string objectId, objectKind;
    };
    STDMETHODIMP CheckBool(LONG rightID, BSTR szObjectID, BSTR szObjectType, VmSecStatus* status) override {
        // Recorded before the failure test below, so a check that fails is still counted.
        checks.push_back({rightID, TextOf(szObjectID), TextOf(szObjectType)});
        // On failure the status is left as the caller had it, so the caller has to go by the
        // HRESULT alone.
        if (FAILED(result)) return result;
        *status = answer;
        return S_OK;
    }
    STDMETHODIMP CheckLong(LONG, BSTR, BSTR, LONG*, LONG*, VmSecStatus*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckString(LONG, BSTR, BSTR, ISStringEnum**, VmSecStatus*) override { return E_NOTIMPL; }

    // A failing result wins over answer: with result set to E_ACCESSDENIED, a granted answer is
    // never handed out.
    VmSecStatus answer = vmSecGranted;
    HRESULT result = S_OK;
    std::vector<Check> checks;
};

// Makes a test administration object for every ProgID it is asked for (or
// none, when told so).
class TestPluginManager : public TestComObject<ISPluginManager> {
  public:
    STDMETHODIMP GetPlugin(VARIANT ProgID, IDispatch** ppPlugin) override {
        // Only a plain VT_BSTR counts as text. Any other variant type, a by-reference string
        // included, is noted as "?".
        asked.push_back(ProgID.vt == VT_BSTR ? TextOf(ProgID.bstrVal) : u"?");
        *ppPlugin = nullptr;
        if (!makesPlugins) return E_FAIL;
        // Uses the text just recorded and the initResult of this moment, so a test sets initResult
        // before the call that makes the object.
        TestAdminObject* made = NewComObject<TestAdminObject>(asked.back(), initResult);
        // The caller gets a reference of its own here. The one from NewComObject stays in created,
        // so a test can still inspect the object after the caller has let go of it.
        made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppPlugin));
        created.push_back(made);  // the reference from NewComObject
        return S_OK;
    }
    ~TestPluginManager() override {
        for (TestAdminObject* object : created) object->Release();
    }

    bool makesPlugins = true;
    HRESULT initResult = S_OK;
    std::vector<std::u16string> asked;
    // Each pointer carries one reference, given back in the destructor. They are valid only as
    // long as the plug-in manager lives.
    std::vector<TestAdminObject*> created;
};

// Both bases bring the IUnknown methods with them, so the class overrides these once and sends
// them to TestComObject. A pointer to either interface then shares one reference count and one
// interface lookup.
class TestSession : public TestComObject<ISMeridorSession>, public ISInternalSession {
  public:
    TestSession() : rights(NewComObject<TestRights>()), plugins(NewComObject<TestPluginManager>()) {}
    ~TestSession() override {
        rights->Release();
        plugins->Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return TestComObject<ISMeridorSession>::QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return TestComObject<ISMeridorSession>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return TestComObject<ISMeridorSession>::Release(); }

    // ISInternalSession
    STDMETHODIMP Reconnect(IUnknown* child) override {
        reconnects.push_back(child);
        // The callback stands for the session's re-binding work, so it runs before the result is
        // returned, and not at all when the reconnect is set to fail. The child is recorded in
        // both cases.
        if (SUCCEEDED(reconnectResult) && onReconnect) onReconnect();
        return reconnectResult;
    }
    STDMETHODIMP Initializing(IUnknown* child) override {
        // Kept without a reference. A counted one would keep the child alive, and its release
        // could not be observed through Terminating.
        children.push_back(child);
        return S_OK;
    }
    STDMETHODIMP Terminating(IUnknown* child) override {
        terminated.push_back(child);
        return S_OK;
    }

    // What the service administration object uses.
    STDMETHODIMP get_Rights(ISRights** pRights) override {
        // The failure leaves pRights untouched. It stands for a session without a rights object,
        // as opposed to one whose check fails.
        if (FAILED(rightsResult)) return rightsResult;
        return rights->QueryInterface(IID_ISRights, reinterpret_cast<void**>(pRights));
    }
    STDMETHODIMP get_PluginManager(ISPluginManager** pPluginManager) override {
        *pPluginManager = nullptr;
        // Success with a null pointer: the caller has to test the pointer as well as the HRESULT.
        if (!hasPluginManager) return S_OK;
        return plugins->QueryInterface(IID_ISPluginManager, reinterpret_cast<void**>(pPluginManager));
    }
    STDMETHODIMP get_Service(BSTR ServerName, BSTR ServiceName, IDispatch** Service) override {
        // Requests are joined as server/service, so a null server name with service "A" gives
        // "/A". A request that fails below is recorded too.
        services.push_back(TextOf(ServerName) + u"/" + TextOf(ServiceName));
        *Service = nullptr;
        if (!service) return E_FAIL;
        return service->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Service));
    }

    // The rest of the session is not used.
    STDMETHODIMP get_APSName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ClusterName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ClusterMembers(ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_LogonTokenMgr(ISLogonTokenMgr**) override { return E_NOTIMPL; }
    STDMETHODIMP get_UserInfo(ISUserInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Locale(VmLocale*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Locale(VmLocale) override { return E_NOTIMPL; }
    STDMETHODIMP get_TimeZone(VmTimeZone*) override { return E_NOTIMPL; }
    STDMETHODIMP put_TimeZone(VmTimeZone) override { return E_NOTIMPL; }
    STDMETHODIMP get_SystemInfoProperties(ISSystemInfoProperties**) override { return E_NOTIMPL; }
    STDMETHODIMP SetSystemInfoDirty() override { return E_NOTIMPL; }
    STDMETHODIMP get_ServerNames(ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_ServiceNames(BSTR, VmServiceType, ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_AdminService(BSTR, BSTR, ISServiceAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RightsAdmin(ISRightsAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SecCache(ISCacheController**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SecCacheAdmin(ISCacheControllerAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RightsAdmin2(ISRightsAdmin2**) override { return E_NOTIMPL; }
    STDMETHODIMP get_APSVersion(VmAPSVersion*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MeridorVersion(VmMeridorVersion*) override { return E_NOTIMPL; }
    STDMETHODIMP get_SessionID(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_CMSName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Logoff() override { return E_NOTIMPL; }
    STDMETHODIMP get_SerializedSession(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP IsServerLogonSession(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFileRepository(ISFileRepository**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SessionURI(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_EffectivePreferredViewingLocale(VmLocale*) override { return E_NOTIMPL; }

    // The session owns one reference to each of these two from its constructor and releases them
    // in its destructor.
    TestRights* rights;
    TestPluginManager* plugins;
    bool hasPluginManager = true;
    HRESULT rightsResult = S_OK;
    ATL::CComPtr<IDispatch> service;  // what get_Service answers (null: E_FAIL)
    std::vector<std::u16string> services;
    HRESULT reconnectResult = S_OK;
    // May be empty, which Reconnect tests for. A lambda that captures a test's locals by reference
    // must not be run after they are gone.
    std::function<void()> onReconnect;
    // For comparing addresses only: an entry may outlive its object, so it must not be called
    // through.
    std::vector<IUnknown*> reconnects, children, terminated;

  protected:
    void* Find(REFIID riid) override {
        // The casts matter because the two base interfaces lie at different addresses in the
        // object. A bare this turned into void* would lead to the wrong method table for at least
        // one of them.
        if (IsEqualIID(riid, IID_ISMeridorSession)) return static_cast<ISMeridorSession*>(this);
        if (IsEqualIID(riid, IID_ISInternalSession)) return static_cast<ISInternalSession*>(this);
        return nullptr;
    }
};

}  // namespace ServiceAdminTest
