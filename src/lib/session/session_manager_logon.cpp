// The session manager's three roads to a logged-on session: a user name and
// password, a logon token, a serialised session. Each turns the CMS or
// "@cluster" name into the members to try, walks them in up to two passes
// (50 ms apart), takes a member that fails at the transport level out of
// service and goes on with the next, and wraps the granted client security in
// a new user session.
#include <new>

#include "kestrel/sassert.h"
#include "plxhelper/communication_error.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"
#include "session/client_security.h"
#include "session/cms_names.h"
#include "session/info_session.h"
#include "session/logon_token.h"
#include "session/session_log.h"
#include "session/session_manager.h"
#include "session/session_status.h"
#include "tolv/jtc_adopt.h"
#include "tolv/jtc_thread.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::IsCommunicationError;
using Plxlibhelper400::SIMessageParams;

namespace {

constexpr int kPasses = 2;
constexpr long kPassPauseMs = 50;
// Redirects one entry of a token logon may follow.
constexpr int kRedirects = 5;
// The CMS's answer that the logon belongs to another CMS ("try <name>").
constexpr HRESULT kLogonOnOtherCMS = static_cast<HRESULT>(0x80042919u);
constexpr HRESULT kUnknownLogonFailure = static_cast<HRESULT>(0x80042A00u);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000Eu);

// Properties of a serialised session.
constexpr unsigned int kPropAPSName = 183;       // string
constexpr unsigned int kPropDefaultToken = 352;  // string
constexpr unsigned int kPropClusterName = 240;   // string
constexpr unsigned int kPropLocale = 3194;       // long
constexpr int32_t kNoLocale = -1;

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// The failure of the last entry names every entry tried up to it.
void AddTriedEntries(GenericClientException& e, const CInfoSessionManager::CMSList& list, int index) {
    SWCharString tried(u"Logon failed on APSs :");
    for (int i = 0; i <= index && i < list.GetSize(); ++i) tried += list.GetAt(i);
    e.add_Detail(tried);
}

// "host" becomes "host:6400"; a name with a port, a cluster name and a name
// whose port cannot be read stay as they are.
SWCharString WithDefaultPort(const SWCharString& name) {
    SWCharString host;
    int port = 0;
    if (SessionNames::IsClusterName(name) ||
        SessionNames::SplitNamePort(name, host, port) != SessionNames::PortPart::Absent)
        return name;
    return host + u":" + SWCharString(std::to_string(SessionNames::kDefaultCMSPort));
}

// The CMS a "try <name>" answer names; empty when it names none.
SWCharString RedirectTarget(const GenericClientException& e) {
    const SWCharString detail = e.get_Detail().trimmed();
    const SWCharString::size_type start = detail.find(u"try <");
    if (start == SWCharString::npos) return SWCharString();
    const SWCharString::size_type from = start + 5;
    const SWCharString::size_type end = detail.find(u'>', from);
    if (end == SWCharString::npos) return SWCharString();
    return detail.substr(from, end - from).trimmed();
}

// The entry of the list that names the CMS, or empty: a redirect is followed
// only to a member of the cluster being tried.
SWCharString MemberNamed(const CInfoSessionManager::CMSList& list, const SWCharString& cms) {
    const SWCharStringCI key = SessionNames::ShortCMSKey(cms);
    for (const SWCharString& entry : list)
        if (key == SessionNames::ShortCMSKey(entry)) return entry;
    return SWCharString();
}

// A new session on the granted client security, whose reference it takes
// over; the out-of-memory failure when none can be made (the server-side
// session of a new logon then ends with the client security).
CInfoSession* NewSession(CInfoSessionManager* manager, const SWCharString& cms, const SWCharString& clusterName,
                         const SWCharString& tokenText, const APSObjectsPtr& aps, IntClientSecurity_impl* security,
                         bool serverLogon, bool resumed) {
    const Kestrel400::CSmartRefCountPtr<IntClientSecurity_impl> held(security);
    CInfoSession* session = new (std::nothrow) CInfoSession(cms, clusterName, tokenText, aps->GetFactory(), security,
                                                            manager, aps->GetVersion(), serverLogon, resumed);
    if (!session) {
        security->ReleaseUserInfo();
        if (resumed) security->SetLogoffOnRelease(false);
        THROW_GENERIC_CLIENT_EXCEPTION(kOutOfMemory, 42502, SIMessageParams(), u"Out of Memory");
    }
    return session;
}

// What sets the three roads apart around their walk.
struct LogonKind {
    const char* name;
    const char* unknownTrace;
    const char16_t* unknownText;
};
constexpr LogonKind kPasswordLogon{"Logon", "Unknown exception has occurred when user Logon",
                                   u"Unknown exceptio on Logon"};
constexpr LogonKind kTokenLogon{"LogonWithToken", "Unknown exception has occurred when LogonWithToken.",
                                u"Unknown exception on LogonWithToken"};
constexpr LogonKind kReestablishing{"ReestablishSession",
                                    "Unknown exception has occurred when reestablishing session.",
                                    u"Unknown exception on LogonWithToken"};

// Around every walk: the out pointer cleared, the thread adopted, broker and
// unknown failures mapped, and the CMS being tried (walk keeps it in tried)
// taken out of service before a transport failure goes on.
template <class Walk>
int GuardedLogon(CInfoSessionManager& manager, bool usable, IMdrSession** session, const LogonKind& kind,
                 Walk walk) {
    if (!session) {
        Assert("session != NULL", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    *session = nullptr;
    Tolv1001204::JTCAdoptCurrentThread adopt;
    if (!usable) {
        SESSION_TRACE("CInfoSessionManager::%1: the session manager is not initialised", kind.name);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    SWCharString tried;
    try {
        try {
            return walk(tried);
        } catch (const CORBA::SystemException& e) {
            Plxlibhelper400::MapThrowCORBASystem(e, __FILE__, __LINE__);
        }
    } catch (const GenericClientException& e) {
        if (IsCommunicationError(e) && !tried.isEmpty()) manager.InvalidateAPS(SWCharStringCI(), tried, true);
        throw;
    } catch (...) {
        SESSION_TRACE("%1", kind.unknownTrace);
        THROW_GENERIC_CLIENT_EXCEPTION(kUnknownLogonFailure, 42253, SIMessageParams(), kind.unknownText);
    }
}

}  // namespace

// One entry of a token logon and what its attempts share.
struct CInfoSessionManager::TokenAttempt {
    TokenAttempt(const CMSList& list, int index, bool last, const SWCharString& tokenText,
                 const SWCharStringCI& clusterName, const std::string& clientInfo)
        : list(list), index(index), last(last), tokenText(tokenText), clusterName(clusterName),
          clientInfo(clientInfo) {}
    const CMSList& list;
    int index;
    bool last;
    const SWCharString& tokenText;
    const SWCharStringCI& clusterName;
    const std::string& clientInfo;
    APSObjectsPtr aps;
    IntClientSecurity_impl* security = nullptr;
    bool serverLogon = false;
    SWCharString granted;  // the CMS that holds the session
};

void CInfoSessionManager::PauseBetweenPasses() {
    if (m_PassPause)
        m_PassPause(kPassPauseMs);
    else
        Tolv1001204::JTCThread::sleep(kPassPauseMs);
}

int CInfoSessionManager::Logon(const char16_t* user, const char16_t* password, const char16_t* cmsName,
                               const char16_t* authentication, bool allowOlderCMS, const char* clientLogonInfo,
                               IMdrSession** session) {
    const SWCharString requested(cmsName ? cmsName : u"");
    const std::string clientInfo(clientLogonInfo ? clientLogonInfo : "");
    return GuardedLogon(*this, m_ProxyFactory, session, kPasswordLogon, [&](SWCharString& tried) -> int {
        SWCharStringCI clusterName = WithDefaultPort(requested);
        CMSList list;
        GetApsNameFromCluster(clusterName, list);
        if (m_UseSpecifiedCMS && !SessionNames::IsClusterName(requested) && list.GetSize() >= 2)
            PutRequestedCMSFirst(requested, list);
        int32_t status = MdrSession::SESSION_STATUS_UNKNOWN;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int i = 0; i < list.GetSize(); ++i) {
                const bool last = pass == kPasses - 1 && i == list.GetSize() - 1;
                tried = list.GetAt(i);
                try {
                    APSObjectsPtr aps;
                    GetAPSObjects(aps, tried, true);
                    if (!allowOlderCMS && aps->GetVersion() / 100 < 12) return MdrSession::SESSION_STATUS_DENIED;
                    IntClientSecurity_impl* security = nullptr;
                    bool serverLogon = false;
                    status = m_ProxyFactory->UserLogon(user ? user : u"", password ? password : u"", tried,
                                                       clusterName, authentication ? authentication : u"", aps,
                                                       clientInfo, security, serverLogon);
                    if (status == MdrSession::SESSION_STATUS_GRANTED && security) {
                        SESSION_TRACE(u"User: %1 logged on", user ? user : u"");
                        *session = NewSession(this, tried, clusterName, SWCharString(), aps, security,
                                              serverLogon, false);
                        return status;
                    }
                } catch (GenericClientException& e) {
                    if (!IsCommunicationError(e)) throw;
                    InvalidateAPS(clusterName, tried, true);
                    SESSION_TRACE(u"CInfoSessionManager::Logon:  Invalidated APS %1", tried);
                    if (last) {
                        AddTriedEntries(e, list, i);
                        throw;
                    }
                }
            }
            // A denial on the last member ends the logon without a second pass.
            if (status == MdrSession::SESSION_STATUS_DENIED) return status;
            if (pass + 1 < kPasses) PauseBetweenPasses();
        }
        return status;
    });
}

int32_t CInfoSessionManager::LogonWithTokenOnAPS(TokenAttempt& attempt, SWCharString cms) {
    for (int redirectsLeft = kRedirects;; --redirectsLeft) {
        SWCharString next;
        try {
            GetAPSObjects(attempt.aps, cms, true);
            attempt.granted = cms;
            return m_ProxyFactory->LogonWithToken(attempt.tokenText, cms, attempt.clusterName, attempt.aps,
                                                  attempt.clientInfo, attempt.security, attempt.serverLogon);
        } catch (GenericClientException& e) {
            if (IsCommunicationError(e)) {
                InvalidateAPS(attempt.clusterName, cms, true);
                if (attempt.last) {
                    AddTriedEntries(e, attempt.list, attempt.index);
                    throw;
                }
                return MdrSession::SESSION_STATUS_UNKNOWN;
            }
            if (e.get_ErrorCode() != kLogonOnOtherCMS) throw;
            const SWCharString target = RedirectTarget(e);
            if (target.isEmpty() || redirectsLeft == 0) return MdrSession::SESSION_STATUS_UNKNOWN;
            next = MemberNamed(attempt.list, target);
            if (next.isEmpty()) {
                SESSION_TRACE(u"CInfoSessionManager::LogonWithToken: a redirect to %1, which is no member of the cluster, "
                              u"is not followed",
                              target);
                return MdrSession::SESSION_STATUS_UNKNOWN;
            }
        }
        cms = next;
    }
}

int CInfoSessionManager::LogonWithToken(const char16_t* token, bool failOver, const char* clientLogonInfo,
                                        IMdrSession** session) {
    const SWCharString whole(token ? token : u"");
    const std::string clientInfo(clientLogonInfo ? clientLogonInfo : "");
    return GuardedLogon(*this, m_ProxyFactory, session, kTokenLogon, [&](SWCharString& tried) -> int {
        SWCharString cms, tokenText;
        IntLogonToken_impl::SplitLogonToken(whole, cms, tokenText);
        SWCharStringCI clusterName = cms;
        CMSList list;
        try {
            GetApsNameFromCluster(clusterName, list);
        } catch (const GenericClientException&) {
            clusterName = cms;
            list.RemoveAll();
            GetApsNameFromCluster(clusterName, list);
        }
        if (!SessionNames::IsClusterName(cms) && !failOver) PutRequestedCMSFirst(cms, list);
        int32_t status = MdrSession::SESSION_STATUS_UNKNOWN;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int i = 0; i < list.GetSize(); ++i) {
                tried = list.GetAt(i);
                TokenAttempt attempt(list, i, pass == kPasses - 1 && i == list.GetSize() - 1, tokenText,
                                     clusterName, clientInfo);
                status = LogonWithTokenOnAPS(attempt, tried);
                if (status == MdrSession::SESSION_STATUS_GRANTED && attempt.security) {
                    // A fail-over session keeps the whole token for the next fail-over.
                    *session = NewSession(this, attempt.granted, clusterName, failOver ? whole : SWCharString(),
                                          attempt.aps, attempt.security, attempt.serverLogon, false);
                    return status;
                }
            }
            if (pass + 1 < kPasses) PauseBetweenPasses();
        }
        return status;
    });
}

int CInfoSessionManager::ReestablishSession(const SWCharString& serialized, IMdrSession** session) {
    return GuardedLogon(*this, m_ProxyFactory, session, kReestablishing, [&](SWCharString& tried) -> int {
        CPropWireObjectPtr bag(new CPropWireObject);
        bag->Set(serialized);
        SWCharString cms, token, bagCluster;
        if (!bag->GetPropString(kPropAPSName, cms) || !bag->GetPropString(kPropDefaultToken, token)) {
            Assert("Couldn't get token", __LINE__);
            return MdrSession::SESSION_STATUS_DENIED;
        }
        if (!bag->GetPropString(kPropClusterName, bagCluster)) {
            Assert("Couldn't get cluster name", __LINE__);
            return MdrSession::SESSION_STATUS_DENIED;
        }
        int32_t locale = kNoLocale;
        if (bag->GetPropLong(kPropLocale, locale))
            bag->RemovePropW(kPropLocale);
        else
            locale = kNoLocale;
        // The client security takes the server's part of the token, as a
        // logon answer carries it.
        SWCharString tokenCMS, tokenPart;
        IntLogonToken_impl::SplitLogonToken(token, tokenCMS, tokenPart);
        bag->SetPropString(kPropDefaultToken, tokenPart);

        SWCharStringCI clusterName = cms;
        CMSList list;
        GetApsNameFromCluster(clusterName, list);
        PutRequestedCMSFirst(cms, list);
        const SWCharStringCI sessionCluster = bagCluster;
        int32_t status = MdrSession::SESSION_STATUS_UNKNOWN;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int i = 0; i < list.GetSize(); ++i) {
                tried = list.GetAt(i);
                try {
                    APSObjectsPtr aps;
                    GetAPSObjects(aps, tried, true);
                    IntClientSecurity_impl* security = nullptr;
                    bool serverLogon = false;
                    status = m_ProxyFactory->ReestablishClientSecurity(tried, bagCluster, bag, aps, security,
                                                                       serverLogon);
                    if (status == MdrSession::SESSION_STATUS_GRANTED && security) {
                        CInfoSession* made =
                            NewSession(this, tried, clusterName, token, aps, security, serverLogon, true);
                        if (locale != kNoLocale) made->SetLocale(static_cast<LCID>(locale));
                        *session = made;
                        return status;
                    }
                } catch (GenericClientException& e) {
                    if (!IsCommunicationError(e)) throw;
                    InvalidateAPS(sessionCluster, tried, true);
                    if (pass == kPasses - 1 && i == list.GetSize() - 1) {
                        AddTriedEntries(e, list, i);
                        throw;
                    }
                }
            }
            if (pass + 1 < kPasses) PauseBetweenPasses();
        }
        return status;
    });
}
