// Service and plug-in manager objects from the test service module, made by
// ProgID for a session logged on to the fake cluster: what each object is
// given, the server names that choose how the class is found, classes that
// are missing, not loadable or without ISInternalService, objects whose
// binding fails (never handed out, always released), the process-wide
// ProgID cache, and a session URI longer than any fixed buffer handed out
// whole.
#include "session_cluster_suite.h"
// (the COM layer's headers after it)

#include <string>
#include <vector>

#include "com_object_test_support.h"
#include "com_plugin_mgr.h"
#include "com_service_object.h"
#include "session_test_support.h"
#include "session_uri_text.h"

namespace {

using Kestrel400::SWCharString;
using SessionHelperTest::AccessTo;
using SessionHelperTest::BindingOf;
using SessionHelperTest::ServiceModule;

constexpr HRESULT kRefused = static_cast<HRESULT>(0x80040555u);

// A library session on the CMS of another whose URI is a long one: the server
// objects are the CMS's, the URI is uri.
class LongUriSession : public CInfoSession {
  public:
    LongUriSession(CInfoSession& on, CInfoSessionManager* manager, std::u16string uri)
        : CInfoSession(on.GetAPSName(), SWCharString(), SWCharString(), Factory(on).in(), nullptr, manager, 1200,
                       false, true),
          m_uri(std::move(uri)) {}
    bool GetServiceURI(char16_t* buffer, int size) override {
        if (!buffer || size < 1) return false;
        buffer[0] = u'\0';
        if (m_uri.size() >= static_cast<size_t>(size)) return false;
        std::copy(m_uri.begin(), m_uri.end(), buffer);
        buffer[m_uri.size()] = u'\0';
        return true;
    }

  private:
    static ImplServ_TRVNFactory_var Factory(CInfoSession& on) {
        CServerPtr cms(on.GetAPSServer());
        return cms->GetServerPointer();
    }
    std::u16string m_uri;
};

class SessionServicesTest : public SessionHelperTest::ClusterSuite {
  protected:
    void SetUp() override {
        ClusterSuite::SetUp();
        m_services.Init(AccessTo(m_session.get(), &m_comSession));
        m_plugins.Init(AccessTo(m_session.get(), &m_comSession));
    }
    void TearDown() override {
        ServiceModule::Instance().SetFailure('S', S_OK);
        ServiceModule::Instance().SetFailure('I', S_OK);
        EXPECT_EQ(0, ServiceModule::Instance().Live());  // nothing kept, nothing leaked
        ClusterSuite::TearDown();
    }
    std::u16string SessionURI() { return SessionURIText(*m_session).str(); }
    std::u16string CmsReference() {
        CServerPtr cms(m_session->GetAPSServer());
        return cms->GetServerIOR().c_str();
    }

    SessionHelperTest::FakeMeridorSession m_comSession;
    CComServiceFactory m_services;
    CComPluginManagerFactory m_plugins;
};

TEST(ProgIds, AVersionIndependentNameGetsTheVersionAfterItsFirstPart) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"VantixMeridor.PluginManager", u"VantixMeridor12.PluginManager.1"},
        {u"VantixMeridor.PLXs.Logon", u"VantixMeridor12.PLXs.Logon.1"},
        {u"VantixMeridor.", u"VantixMeridor12..1"}};
    for (const auto& [name, versioned] : cases)
        EXPECT_EQ(SWCharString(versioned), BuildProgId(SWCharString(name), SWCharString(kProgIdVersion),
                                                       SWCharString(kProgIdSuffix)));
}

TEST_F(SessionServicesTest, AServiceOfTheCmsIsBoundToTheSessionItsServerAndTheSessionURI) {
    IDispatch* service = nullptr;
    ASSERT_EQ(S_OK, m_services.GetService(nullptr, ATL::CComBSTR(u"testsvc.echo"), &service));
    const SessionHelperTest::Binding b = BindingOf(service);
    EXPECT_EQ(u"SI", b.calls);  // the session first, then the pointers
    EXPECT_EQ(static_cast<IUnknown*>(&m_comSession), b.session);
    EXPECT_EQ(CmsReference(), b.reference);
    EXPECT_EQ(SessionURI(), b.uri);
    EXPECT_FALSE(b.uri.empty());
    IDispatch* second = nullptr;
    ASSERT_EQ(S_OK, m_services.GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"TestSvc.Echo"), &second));
    EXPECT_NE(service, second);
    second->Release();
    service->Release();
    EXPECT_EQ(0, m_comSession.adminCalls);
}

TEST_F(SessionServicesTest, TheServerNameChoosesHowTheClassIsFound) {
    // "@": the class of the name, without a server.
    IDispatch* direct = nullptr;
    ASSERT_EQ(S_OK, m_services.GetService(ATL::CComBSTR(u"@"), ATL::CComBSTR(u"Direct"), &direct));
    EXPECT_EQ(u"<null>", BindingOf(direct).reference);
    direct->Release();
    // The CMS without such a service: its administration, then the class of the name with the CMS.
    ASSERT_EQ(S_OK, m_services.GetService(nullptr, ATL::CComBSTR(u"Direct"), &direct));
    EXPECT_EQ(1, m_comSession.adminCalls);
    EXPECT_EQ(CmsReference(), BindingOf(direct).reference);
    direct->Release();

    struct Case {
        const char16_t* server;
        const char16_t* service;
        HRESULT hr;
    } cases[] = {
        {u"@", u"NoSuch", E_INVALIDARG},               // then a server named "@": not known (42176)
        {u"nowhere.Report", u"TestSvc.Echo", E_INVALIDARG},  // an unknown server
        {nullptr, u"NoSuch", E_INVALIDARG},            // no class of the name (50033)
        {nullptr, u"TestSvc.Unregistered", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        IDispatch* service = reinterpret_cast<IDispatch*>(&m_comSession);  // not null before the call
        ATL::CComBSTR server;
        if (c.server) server = c.server;
        EXPECT_EQ(c.hr, m_services.GetService(server, ATL::CComBSTR(c.service), &service))
            << ComTest::Narrow(c.service);
        EXPECT_EQ(nullptr, service);
        EXPECT_TRUE(ComTest::TakeError().present);
    }
    EXPECT_EQ(E_POINTER, m_services.GetService(nullptr, ATL::CComBSTR(u"TestSvc.Echo"), nullptr));
}

TEST_F(SessionServicesTest, ANamedServerServesItsOwnServicesAndOnlyItsAdministration) {
    std::vector<FakeCmsTest::FakeCmsCluster::ServerObject> objects = Cluster().OwnServerObjects();
    const std::string ior = objects[0].ior;
    objects.push_back({"node1.Echo", "@grove", true, ior, "Echo"});
    Cluster().SeedServerObjects(objects);

    IDispatch* service = nullptr;
    ASSERT_EQ(S_OK, m_services.GetService(ATL::CComBSTR(u"NODE1.echo"), ATL::CComBSTR(u"TestSvc.Echo"), &service));
    CServerPtr server = m_session->GetServerFromName(SWCharString(u"node1.Echo"), false);
    EXPECT_EQ(std::u16string(server->GetServerIOR().c_str()), BindingOf(service).reference);
    service->Release();

    // No such service there: the server's administration answers, and no class of the name is tried.
    m_comSession.adminResult = static_cast<HRESULT>(0x80042A30u);
    EXPECT_EQ(m_comSession.adminResult,
              m_services.GetService(ATL::CComBSTR(u"node1.Echo"), ATL::CComBSTR(u"Direct"), &service));
    EXPECT_EQ(1, m_comSession.adminCalls);
    EXPECT_EQ(nullptr, service);
}

TEST_F(SessionServicesTest, AClassThatCannotServeIsReportedAndNothingIsHandedOut) {
    CServerPtr cms(m_session->GetAPSServer());
    const char16_t* names[] = {u"VantixMeridor.TestSvc.Bare",     // no ISInternalService
                               u"VantixMeridor.TestSvc.Missing",  // its module does not load
                               u"VantixMeridor.TestSvc.Nothing"}; // no such ProgID
    for (const char16_t* name : names) {
        ReportRecorder recorder;
        IDispatch* service = nullptr;
        EXPECT_EQ(E_INVALIDARG, m_services.CreateServiceObject(SWCharString(name), cms.get(), &service));
        EXPECT_EQ(nullptr, service);
        ASSERT_EQ(1u, recorder.reports.size());
        EXPECT_EQ(50033u, recorder.reports[0].messageId);
        ASSERT_EQ(1u, recorder.reports[0].params.size());
        EXPECT_EQ(SWCharString(name), recorder.reports[0].params[0]);
        EXPECT_EQ(0, ServiceModule::Instance().Live());
    }
    SetErrorInfo(0, nullptr);
}

TEST_F(SessionServicesTest, AServiceWhoseBindingFailsIsReleasedWithItsFailure) {
    CServerPtr cms(m_session->GetAPSServer());
    for (const char method : {'S', 'I'}) {
        ServiceModule::Instance().SetFailure(method, kRefused);
        IDispatch* service = nullptr;
        EXPECT_EQ(kRefused, m_services.CreateServiceObject(SWCharString(u"VantixMeridor.TestSvc.Echo"), cms.get(),
                                                           &service))
            << method;
        EXPECT_EQ(nullptr, service);
        EXPECT_EQ(0, ServiceModule::Instance().Live());
        ServiceModule::Instance().SetFailure(method, S_OK);
    }
}

TEST_F(SessionServicesTest, APluginManagerPerCallBoundToTheCms) {
    ISPluginManager* first = nullptr;
    ISPluginManager* second = nullptr;
    ASSERT_EQ(S_OK, m_plugins.GetPluginManager(&first));
    ASSERT_EQ(S_OK, m_plugins.GetPluginManager(&second));
    EXPECT_NE(first, second);
    const SessionHelperTest::Binding b = BindingOf(first);
    EXPECT_EQ(u"SI", b.calls);
    EXPECT_EQ(static_cast<IUnknown*>(&m_comSession), b.session);
    EXPECT_EQ(std::u16string(m_session->GetAPSFactoryString().c_str()), b.reference);
    EXPECT_EQ(SessionURI(), b.uri);
    first->Release();
    second->Release();
    EXPECT_EQ(E_POINTER, m_plugins.GetPluginManager(nullptr));
}

TEST_F(SessionServicesTest, APluginManagerWhoseBindingFailsIsReleasedWithItsFailure) {
    for (const char method : {'S', 'I'}) {
        ServiceModule::Instance().SetFailure(method, kRefused);
        ISPluginManager* manager = reinterpret_cast<ISPluginManager*>(&m_comSession);
        EXPECT_EQ(kRefused, m_plugins.GetPluginManager(&manager)) << method;
        EXPECT_EQ(nullptr, manager);
        EXPECT_EQ(0, ServiceModule::Instance().Live());
        ServiceModule::Instance().SetFailure(method, S_OK);
    }
    // A user who logged off meanwhile: reported, nothing created.
    CComPluginManagerFactory loggedOff;
    loggedOff.Init(Failing(1, SessionHelperTest::kLoggedOff, false));
    ISPluginManager* manager = nullptr;
    EXPECT_EQ(SessionHelperTest::kLoggedOff, loggedOff.GetPluginManager(&manager));
    EXPECT_EQ(nullptr, manager);
    SetErrorInfo(0, nullptr);
}

// Longer than the buffers these objects had (512 characters) and than the
// first buffer the text is read into: what a reconnect hands the objects
// again, whole.
TEST_F(SessionServicesTest, AServiceAndAPluginManagerGetALongSessionUriWhole) {
    const std::u16string uri = u"127.0.0.1:1?SI_SESSIONID=" + std::u16string(1500, u'7') + u"ab";
    Kestrel400::CSmartRefCountPtr<LongUriSession> session(new LongUriSession(*m_session, m_manager.get(), uri));
    ASSERT_EQ(uri, SessionURIText(*session).str());  // as a reconnect re-binds the objects
    CComServiceFactory services;
    services.Init(AccessTo(session.get(), &m_comSession));
    IDispatch* service = nullptr;
    ASSERT_EQ(S_OK, services.GetService(nullptr, ATL::CComBSTR(u"TestSvc.Echo"), &service));
    EXPECT_EQ(uri, BindingOf(service).uri);
    service->Release();
    CComPluginManagerFactory plugins;
    plugins.Init(AccessTo(session.get(), &m_comSession));
    ISPluginManager* manager = nullptr;
    ASSERT_EQ(S_OK, plugins.GetPluginManager(&manager));
    EXPECT_EQ(uri, BindingOf(manager).uri);
    manager->Release();
}

TEST_F(SessionServicesTest, AClassFoundOnceIsNotLookedUpAgain) {
    CServerPtr cms(m_session->GetAPSServer());
    IDispatch* service = nullptr;
    ASSERT_EQ(S_OK, m_services.CreateServiceObject(SWCharString(u"VantixMeridor.TestSvc.Echo"), cms.get(), &service));
    service->Release();
    // The ProgID is gone from the registry: only the cache still knows it.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, TEST_SERVICE_ECHO_PROGID));
    CLSID clsid = GUID_NULL;
    ASSERT_FALSE(SUCCEEDED(CLSIDFromProgID(TEST_SERVICE_ECHO_PROGID, &clsid)));
    ASSERT_EQ(S_OK, m_services.CreateServiceObject(SWCharString(u"VantixMeridor.TestSvc.Echo"), cms.get(), &service));
    service->Release();
}

}  // namespace
