// A suite for the user session's helpers on a session of alice logged on to
// the cluster "@grove" of three fake CMS processes, whose every member's
// factory also offers a service whose class the test service module
// registers ("TestSvc.Echo"), one whose class nobody registers
// ("TestSvc.Unregistered") and the administrator (the CMS administration
// service). The test module is registered in each test's registry.
#pragma once
// The fake CMS's stubs come before the COM types (their status S_OK).
#include "logon_cluster_support.h"

#include <memory>
#include <utility>

#include "session_helper_test_support.h"

namespace SessionHelperTest {

constexpr HRESULT kCommunicationFailure = static_cast<HRESULT>(0x80040801u);
constexpr HRESULT kLoggedOff = static_cast<HRESULT>(0x80042AA4u);

class ClusterSuite : public SessionTest::LogonClusterSuite {
  protected:
    static void SetUpTestSuite() {
        LogonClusterSuite::SetUpTestSuite();
        for (int i = 0; i < Cluster().Count(); ++i) {
            FakeCms::Control_var control = Cluster().Control(i);
            for (const auto& [name, key] : {std::pair{L"TestSvc.Echo", "Pinger"},
                                            std::pair{L"TestSvc.Unregistered", "Pinger"},
                                            std::pair{L"PLXa.Administrator", "Administrator"}}) {
                CORBA::Object_var service = control->lookup(key);
                control->registerService(name, service.in());
            }
        }
    }
    void SetUp() override {
        LogonClusterSuite::SetUp();
        ASSERT_EQ(S_OK, ServiceModule::Instance().Register());
        ASSERT_EQ(1, Logon(m_manager, u"@grove", m_session));
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        m_session->Logoff();
        m_session.reset();
        SetErrorInfo(0, nullptr);
    }

    // An access whose library session fails with code the first failures
    // times it is asked for; the reconnects answer reconnected and are
    // counted in m_reconnects.
    SSessionAccess Failing(int failures, HRESULT code, bool reconnected, ISMeridorSession* comSession = nullptr) {
        SSessionAccess access = AccessTo(m_session.get(), comSession,
                                         [this, reconnected](const Plxlibhelper400::GenericClientException&) {
                                             ++m_reconnects;
                                             return reconnected;
                                         });
        auto asked = std::make_shared<int>(0);
        CInfoSession* session = m_session.get();
        access.infoSession = [asked, failures, code, session] {
            if ((*asked)++ < failures)
                throw Plxlibhelper400::GenericClientException(code, 61207, Kestrel400::SWCharString(u"lost"));
            session->addRef();
            return CInfoSessionPtr(session);
        };
        return access;
    }

    SessionTest::StartedManager m_manager;
    SessionTest::SessionHolder m_session;
    int m_reconnects = 0;
};

}  // namespace SessionHelperTest
