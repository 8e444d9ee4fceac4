// A suite that logs on to one fake CMS through the test plug-in: the
// plug-in installed as the method "secMeridor", the method's system object in
// the CMS's store, the fake's users and a fresh connection object and proxy
// factory per test, with the logon generation and CMS version the test asks
// for.
#pragma once

// The fake CMS's stubs come before the COM types (their status S_OK).
#include "logon_fake_setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_session_suite.h"
#include "logon_probes.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"
#include "session/aps_objects.h"
#include "session/client_ping.h"
#include "session/client_security.h"
#include "session/proxy_factory.h"
#include "test_support/temporary_directory.h"
#include "test_support/temporary_registry.h"

namespace SessionTest {

constexpr char16_t kAlice[] = u"alice";
constexpr char16_t kAlicePassword[] = u"Sesame-17";
constexpr char16_t kBob[] = u"bob";
constexpr char16_t kBobPassword[] = u"pw";
constexpr char16_t kBobToken[] = u"bob-token-5";

inline FakeCms::LogonScript LogonScript(CORBA::ULong rounds = 1) {
    FakeCms::LogonScript s;
    s.rounds = rounds;
    s.finalStatus = 0;
    s.challenge = CORBA::string_dup("");
    s.challengeBytes = 0;
    s.withoutHandle = false;
    s.withoutUserId = false;
    s.handleAsNumber = false;
    s.serverLogon = false;
    return s;
}

// A client security released as a user session releases it: user
// information first.
struct ClientSecurityRelease {
    void operator()(IntClientSecurity_impl* security) const {
        security->ReleaseUserInfo();
        security->release();
    }
};
typedef std::unique_ptr<IntClientSecurity_impl, ClientSecurityRelease> ClientSecurityHolder;

class LogonSuite : public FakeSessionSuite {
  protected:
    static void SetUpTestSuite() {
        FakeSessionSuite::SetUpTestSuite();
        s_installation = std::make_unique<VmTest::TemporaryDirectory>("logon-installation");
        s_registry = std::make_unique<VmTest::TemporaryRegistry>(*s_installation, "registry");
        SetUpLogonCms(*s_cms, *s_installation);
        FakeCms::Control_var control = s_cms->Control();
        control->addLogonUser(L"alice", L"Sesame-17", L"");
        control->addLogonUser(L"bob", L"pw", L"bob-token-5");
    }
    static void TearDownTestSuite() {
        s_registry.reset();
        s_installation.reset();
        FakeSessionSuite::TearDownTestSuite();
    }

    static void SeedMethodObject(bool updateCredentials) { SeedAuthenticationMethod(*s_cms, updateCredentials); }

    void SetUp() override {
        m_control = s_cms->Control();
        m_control->clearScript("LogonGen4");
        m_control->clearScript("Factory");
        m_control->setLogonScript(LogonScript());
        Offer(4);
    }

    // The CMS offers generation (1 .. 4) and the version; a new connection
    // object and proxy factory see it.
    void Offer(short generation, const char16_t* version = u"") {
        CORBA::WString_var text = Broker::NewCorbaWString(version);
        m_control->offerLogon(generation, text.in());
        m_aps = APSObjectsPtr(new APSObjects(s_orb));
        m_aps->Initialize(CmsName(), Kestrel400::SWCharString());
        m_factory = IntProxyFactoryPtr(CreateProxyFactory(s_orb, CORBA::BOA::_nil(), nullptr));
    }

    static Kestrel400::SWCharString CmsName() { return Kestrel400::SWCharString(s_cms->Address()); }

    // A password logon of the user; the client security, if any, goes to held.
    int32_t Logon(const char16_t* user, const char16_t* password, ClientSecurityHolder& held,
                  const std::string& clientInfo = "client=test") {
        IntClientSecurity_impl* security = nullptr;
        bool serverLogon = false;
        const int32_t status = m_factory->UserLogon(user, password, CmsName(), Kestrel400::SWCharString(), kMethod,
                                                    m_aps, clientInfo, security, serverLogon);
        held.reset(security);
        return status;
    }
    int32_t TokenLogon(const Kestrel400::SWCharString& token, ClientSecurityHolder& held) {
        IntClientSecurity_impl* security = nullptr;
        bool serverLogon = false;
        const int32_t status = m_factory->LogonWithToken(token, CmsName(), Kestrel400::SWCharString(), m_aps,
                                                         "client=test", security, serverLogon);
        held.reset(security);
        return status;
    }

    unsigned long Calls(const char* operation) { return m_control->logonCalls(operation); }

    // The uses of the handle on the CMS's pinger; -1 when the CMS has none.
    static long PingerUses(const Kestrel400::SWCharString& handle) { return PingerUsesOn(CmsName(), handle); }

    // Runs f and answers the failure's HRESULT and message id ({0, 0} when
    // none was raised).
    static std::pair<unsigned int, unsigned int> Failure(const std::function<void()>& f,
                                                         Plxlibhelper400::GenericClientException* caught = nullptr) {
        return FailureOf(f, caught);
    }

    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_installation;
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    FakeCms::Control_var m_control;
    APSObjectsPtr m_aps;
    IntProxyFactoryPtr m_factory;
};

}  // namespace SessionTest
