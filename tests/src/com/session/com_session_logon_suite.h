// A suite whose every test has a user session of alice logged on through the
// session manager object to the fake cluster "@grove", the reconnect
// throttle's clock in the test's hand (g_now of the suite, from 100,000).
#pragma once

#include "logon_cluster_support.h"
// (the COM layer's headers after it)

#include <atomic>
#include <string>

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "com_meridor_session.h"
#include "com_object_test_support.h"
#include "com_session_mgr.h"
#include "session/logon_token.h"

namespace SessionTest {

class ComSessionSuite : public LogonClusterSuite {
  protected:
    static inline std::atomic<uint32_t> g_now{100000};

    void SetUp() override {
        LogonClusterSuite::SetUp();
        g_now = 100000;
        m_previousTicks = MdCOMMeridorSession::SetTickSource([] { return g_now.load(); });
        ASSERT_EQ(S_OK, CreateSessionMgrObject(IID_ISSessionMgr, reinterpret_cast<void**>(&m_mgr)));
        ATL::CComBSTR user(kAlice), password(kAlicePassword), cms(u"@grove"), method(kMethod);
        ASSERT_EQ(S_OK, m_mgr->Logon(user, password, cms, method, &m_session));
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        if (m_session) {
            m_session->Logoff();
            m_session->Release();
        }
        if (m_mgr) m_mgr->Release();
        MdCOMMeridorSession::SetTickSource(m_previousTicks);
        SetErrorInfo(0, nullptr);
    }

    Kestrel400::SWCharString ApsName() {
        ATL::CComBSTR name;
        m_session->get_APSName(&name);
        return Kestrel400::SWCharString(ComTest::Text(name));
    }
    // Every member knows the session's token as a fail-over token.
    void KnowFailoverToken() {
        ATL::CComPtr<ISLogonTokenMgr> tokens;
        ASSERT_EQ(S_OK, m_session->get_LogonTokenMgr(&tokens));
        ATL::CComBSTR token;
        ASSERT_EQ(S_OK, tokens->get_DefaultToken(&token));
        Kestrel400::SWCharString cmsPart, tokenText;
        IntLogonToken_impl::SplitLogonToken(Kestrel400::SWCharString(ComTest::Text(token)), cmsPart, tokenText);
        m_marked = (tokenText + CInfoSession::kFailoverSuffix).str();
        for (int i = 0; i < Cluster().Count(); ++i) KnowMarkedToken(i);
    }
    void KnowMarkedToken(int member) {
        FakeCms::Control_var control = Cluster().Control(member);
        control->addLogonUser(L"alice", L"Sesame-17", std::wstring(m_marked.begin(), m_marked.end()).c_str());
    }
    MdCOMMeridorSession* Object() { return static_cast<MdCOMMeridorSession*>(m_session); }

    ISSessionMgr* m_mgr = nullptr;
    ISMeridorSession* m_session = nullptr;
    std::u16string m_marked;
    MdCOMMeridorSession::TickSource m_previousTicks;
    QuietAsserts m_quiet;
};

}  // namespace SessionTest
