// The service administration object's tests: two fake CMS processes whose
// factories hand out their administrator, the server objects of the session
// library made against them, and service administration objects bound as a
// user session binds them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "fake_control.hh"
#include "service_admin.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

#include "service_admin_session.h"

namespace ServiceAdminTest {

using Kestrel400::SWCharString;

// A parameter as a fake server keeps it: name and value text.
typedef std::pair<std::string, std::string> Param;

inline std::string ValueText(const CORBA::Any& value) {
    CORBA::Long number = 0;
    const CORBA::WChar* text = nullptr;
    CORBA::Boolean flag = false;
    if (value >>= number) return std::to_string(number);
    if (value >>= text) return SWCharString(Broker::FromCorbaWString(text)).toUTF8();
    if (value >>= CORBA::Any::to_boolean(flag)) return flag ? "true" : "false";
    return "?";
}

inline VARIANT I4(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// One fake CMS and what the tests ask of it.
struct FakeServer {
    FakeCmsTest::FakeCmsProcess cms;
    FakeCms::Control_var control;
    ImplServ_TRVNFactory_var factory;
    PLX_PLXa_PLXServiceAdmin_var service;

    FakeServer() {
        control = cms.Control();
        CORBA::Object_var object = cms.Object("Factory");
        factory = ImplServ_TRVNFactory::_narrow(object.in());
        CORBA::Object_var admin = control->lookup("Administrator");
        control->registerService(L"PLXa.Administrator", admin.in());
        CORBA::Object_var serviceObject = cms.Object("ServiceAdmin");
        service = PLX_PLXa_PLXServiceAdmin::_narrow(serviceObject.in());
    }
    // The service's parameters are exactly these, as last sent to it.
    void SetParams(const std::vector<std::pair<const wchar_t*, CORBA::Any>>& params) {
        PLX_SeqProperty seq;
        seq.length(static_cast<CORBA::ULong>(params.size()));
        for (CORBA::ULong i = 0; i < seq.length(); ++i) {
            seq[i].name = CORBA::wstring_dup(params[i].first);
            seq[i].value = params[i].second;
            seq[i].flag = 0;
        }
        service->setNVParams(seq);
    }
    // What the service holds now (what was last sent to it), sorted by name.
    std::vector<Param> Params() {
        PLX_SeqProperty_var params = service->getNVParams(PLX_SeqNames());
        std::vector<Param> out;
        for (CORBA::ULong i = 0; i < params->length(); ++i)
            out.emplace_back(SWCharString(Broker::FromCorbaWString(params[i].name.in())).toUTF8(),
                             ValueText(params[i].value));
        std::sort(out.begin(), out.end());
        return out;
    }
    unsigned long AdminCalls(const char* key, const char* operation) { return control->adminCalls(key, operation); }
};

inline CORBA::Any Long(CORBA::Long n) {
    CORBA::Any a;
    a <<= n;
    return a;
}
inline CORBA::Any Text(const wchar_t* s) {
    CORBA::Any a;
    a <<= s;
    return a;
}

class ServiceAdminSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_orb = Broker::StartBroker();
        s_registry = std::make_unique<VmTest::TemporaryRegistry>("service-admin-test");
        s_manager = new CInfoSessionManager;
        ASSERT_TRUE(s_manager->InitializeDefault());
        s_first = std::make_unique<FakeServer>();
        s_second = std::make_unique<FakeServer>();
    }
    static void TearDownTestSuite() {
        s_first.reset();
        s_second.reset();
        s_manager->release();
        s_registry.reset();
        CORBA::release(s_orb);
        s_orb = CORBA::ORB::_nil();
    }
    void SetUp() override {
        for (FakeServer* server : {s_first.get(), s_second.get()}) {
            server->control->clearScript("ServiceAdmin");
            server->SetParams({{L"Admin.MaxJobs", Long(4)}, {L"Admin.Folder", Text(L"frs://Input")}});
        }
        m_session = NewComObject<TestSession>();
    }
    void TearDown() override {
        m_admin.Release();
        m_session->Release();
    }

    // A server object of the session library for a fake CMS.
    static CServerPtr NewServer(FakeServer& fake, int32_t id = 123, const SWCharString& uri = SWCharString(u"uri-1"),
                                const SWCharString& kind = SWCharString(u"APS")) {
        CServerPtr server(new CServer(s_manager));
        server->Init(SWCharString(u"node.") + kind, kind, id, fake.factory.in(), uri);
        return server;
    }
    // The administration of the CMS administration service of that server.
    static CInfoServiceAdminPtr NewWorker(const CServerPtr& server, SWCharString* progId = nullptr) {
        SWCharString ignored;
        CInfoServiceAdminPtr worker;
        EXPECT_TRUE(server->GetAdminService(SWCharString(u"PLXa.CMSAdmin"), progId ? *progId : ignored, worker));
        return worker;
    }

    // A new service administration object bound as the session binds it:
    // attached, locale, names, then the first binding. *impl receives the class.
    ATL::CComPtr<ISServiceAdmin> Bind(const CServerPtr& server, const CInfoServiceAdminPtr& worker,
                                      MdCOMServiceAdmin** impl = nullptr,
                                      const SWCharString& progId = SWCharString(u"VantixMeridor.PLXa.CMSAdmin")) {
        ATL::CComObject<MdCOMServiceAdmin>* object = nullptr;
        EXPECT_EQ(S_OK, SComCreateObject(&object));
        ATL::CComPtr<ISServiceAdmin> admin;
        object->QueryInterface(IID_ISServiceAdmin, reinterpret_cast<void**>(&admin));
        object->SetSession(static_cast<ISMeridorSession*>(m_session));
        object->m_ObjectLocale = 1033;
        object->SetNames(SWCharString(), SWCharString(u"PLXa.CMSAdmin"));
        EXPECT_EQ(S_OK, object->SetWorkerObjects(worker.get(), server.get(), progId,
                                                 static_cast<ISMeridorSession*>(m_session), 1033, true));
        if (impl) *impl = object;
        return admin;
    }
    // Binds m_admin to the first fake's CMS administration service.
    void BindFirst(MdCOMServiceAdmin** impl = nullptr) {
        CServerPtr server = NewServer(*s_first);
        m_admin = Bind(server, NewWorker(server), impl);
    }

    std::string Get(const char16_t* name) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = m_admin->get_ServerProperty(ATL::CComBSTR(name), &value);
        if (FAILED(hr)) return "failed";
        VARIANT text;
        VariantInit(&text);
        const std::string out = SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))
                                    ? SWCharString(text.bstrVal).toUTF8()
                                    : "?";
        VariantClear(&text);
        VariantClear(&value);
        return out;
    }

    static inline CORBA::ORB_ptr s_orb = CORBA::ORB::_nil();
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline CInfoSessionManager* s_manager = nullptr;
    static inline std::unique_ptr<FakeServer> s_first, s_second;
    TestSession* m_session = nullptr;
    ATL::CComPtr<ISServiceAdmin> m_admin;
};

}  // namespace ServiceAdminTest
