// The user session object: its set-up, the logged-off test, the child
// objects it hands out, the file repository and the logoff. The rights, rights-2, cache controller and service administration children
// are made in com_meridor_session_rights.cpp.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
#include "session/logon_token.h"
#include "session/user_info.h"
// (the COM layer's headers after it)

#include <chrono>
#include <mutex>

#include "com_boundary.h"
#include "com_logon_token_mgr.h"
#include "com_meridor_session.h"
#include "com_meridor_session_frame.h"
#include "com_session_mgr.h"
#include "com_user_info.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "plxhelper/communication_error.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

std::mutex g_tickLock;
MdCOMMeridorSession::TickSource g_ticks;

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

}  // namespace

MdCOMMeridorSession::TickSource MdCOMMeridorSession::SetTickSource(TickSource ticks) {
    std::lock_guard<std::mutex> hold(g_tickLock);
    TickSource previous = std::move(g_ticks);
    g_ticks = std::move(ticks);
    return previous;
}

uint32_t MdCOMMeridorSession::Ticks() {
    {
        std::lock_guard<std::mutex> hold(g_tickLock);
        if (g_ticks) return g_ticks();
    }
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MdCOMMeridorSession::MdCOMMeridorSession() : m_lastReconnectTime(Ticks()), m_lastReconnectResult(S_OK) {}

MdCOMMeridorSession::~MdCOMMeridorSession() {
    SDK_TRACE_DESTRUCTOR(this, u"MdCOMMeridorSession");
    try {
        SComMethodGuard adopt;  // the release may log the server session off
        m_pImplSession.Exchange(nullptr).reset();
    } catch (...) {
        Assert("Exception releasing the library session", __LINE__);
    }
    m_children.clear();
    m_pSessionMgr.Release();
}

void MdCOMMeridorSession::SetImplInfoSession(IMdrSession* session) {
    SObjectLock hold(this);
    CInfoSession* info = dynamic_cast<CInfoSession*>(session);
    if (session && !info) Assert("m_pImplSession", __LINE__);
    m_pImplSession.Exchange(CSmartRefCountPtr<CInfoSession>::AddRef(info)).reset();
    if (info) m_ObjectLocale = info->GetLocale();
}

void MdCOMMeridorSession::SetSessionManager(ISSessionMgr* sessionMgr) {
    SObjectLock hold(this);
    m_pSessionMgr = sessionMgr;
}

CSmartRefCountPtr<CInfoSession> MdCOMMeridorSession::ImplInfoSessionPtr() {
    CSmartRefCountPtr<CInfoSession> copy = m_pImplSession.Get();
    if (!copy) SDK_THROW(kSessionLoggedOff, kMsgLoggedOff, SIMessageParams(), "User has logged off");
    return copy;
}

bool MdCOMMeridorSession::IsLoggedOff() {
    return m_pImplSession.IsEmpty();
}

HRESULT MdCOMMeridorSession::ReportLoggedOff() const {
    return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgLoggedOff, SIMessageParams(),
                               kSessionLoggedOff);
}

HRESULT MdCOMMeridorSession::ReportNotCreated(const char16_t* traceName, unsigned int messageId, HRESULT hr,
                                              const char* assertion, int line) {
    SDK_TRACE_OUT(traceName, hr, SWCharString());
    Assert(assertion, line);
    return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, messageId, SIMessageParams(), hr);
}

bool MdCOMMeridorSession::TryReconnect(const GenericClientException& e) {
    if (!Plxlibhelper400::IsCommunicationError(e)) return false;
    return SUCCEEDED(Reconnect(static_cast<ISMeridorSession*>(this)));
}

STDMETHODIMP MdCOMMeridorSession::get_UserInfo(ISUserInfo** pUserInfo) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_UserInfo", pUserInfo);
    HRESULT hr = Boundary([&]() -> HRESULT {
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
        CSmartRefCountPtr<CUserInfo> info(session->GetUserInfo());
        const HRESULT created = CreateUserInfoObject(info.get(), m_ObjectLocale,
                                                     static_cast<ISMeridorSession*>(this), pUserInfo);
        if (FAILED(created))
            return ReportNotCreated(u"MdCOMMeridorSession::get_UserInfo", kMsgUserInfoNotCreated, created,
                                    "Could not create the user info object", __LINE__);
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_UserInfo", hr, SDK_TRACE_STORED(hr, TraceStringFromOutISUserInfo(pUserInfo)));
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::get_LogonTokenMgr(ISLogonTokenMgr** pTokenMgr) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_LogonTokenMgr", pTokenMgr);
    HRESULT hr = Boundary([&]() -> HRESULT {
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
        CSmartRefCountPtr<CLogonTokenMgr> tokens(session->CreateLogonTokenMgr());
        const HRESULT created =
            CreateLogonTokenMgrObject(tokens.get(), m_ObjectLocale, session->GetDefaultToken(),
                                      static_cast<ISMeridorSession*>(this), pTokenMgr);
        if (FAILED(created))
            return ReportNotCreated(u"MdCOMMeridorSession::get_LogonTokenMgr", kMsgChildNotCreated, created,
                                    "Could not create token manager", __LINE__);
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_LogonTokenMgr", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutISLogonTokenMgr(pTokenMgr)));
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::GetFileRepository(ISFileRepository** ppFileStore) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::GetFileRepository", ppFileStore);
    HRESULT hr = Boundary([&]() -> HRESULT {
        ATL::CComPtr<ISSessionMgr> manager;
        {
            SObjectLock hold(this);
            manager = m_pSessionMgr;
        }
        MdCOMSessionMgr* own = manager ? dynamic_cast<MdCOMSessionMgr*>(manager.p) : nullptr;
        if (!own) {
            Assert("pSessionMgr", __LINE__);
            return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgChildNotCreated,
                                       SIMessageParams(), E_FAIL);
        }
        ISMeridorSession* self = nullptr;
        const HRESULT queried = QueryInterface(IID_ISMeridorSession, reinterpret_cast<void**>(&self));
        if (FAILED(queried)) return queried;
        return own->CreateDefaultFileRepository(self, ppFileStore);  // takes the reference over
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::GetFileRepository", hr, TraceStringFromOutPointer(ppFileStore));
    return hr;
}

STDMETHODIMP MdCOMMeridorSession::Logoff() {
    SObjectLock hold(this);
    SDK_TRACE_IN(u"MdCOMMeridorSession::Logoff");
    const HRESULT hr = Boundary([&]() -> HRESULT {
        SComMethodGuard guard;  // the logoff and the release call the server
        CSmartRefCountPtr<CInfoSession> session = m_pImplSession.Exchange(nullptr);
        if (session) session->Logoff();
        return S_OK;
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::Logoff", hr, SWCharString());
    return hr;
}
