/*
 * Builds a session around a finished logon, passes most requests on to the client security, and
 * ends or hands over the server-side session. Requests that create rights, token and user objects
 * go through OnClientSecurity, which adopts the calling thread for the broker first. Two flags
 * steer the end of life: m_countedInCluster lets the cluster count drop once, and
 * m_logoffOnRelease decides whether destruction also logs off. Serialising clears the second flag,
 * since the text can bring the same server-side session back elsewhere. Fail-over leaves this
 * object in place and returns a separate session.
 */
#include "session/info_session.h"

#include <new>
#include <string>

#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"
#include "session/client_security.h"
#include "session/logon_info.h"
#include "session/session_log.h"
#include "session/session_manager.h"
#include "session/user_info.h"
#include "tolv/jtc_adopt.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;

namespace {

// Properties of the serialised session.
constexpr unsigned int kPropSessionHandle = 272;        // string
constexpr unsigned int kPropAPSName = 183;              // string
constexpr unsigned int kPropDefaultToken = 352;         // string
constexpr unsigned int kPropClusterName = 240;          // string
constexpr unsigned int kPropLocale = 3194;              // long
constexpr unsigned int kPropServerLogonSession = 1925;  // boolean
// The session URI travels by this name (the handle holds 272).
constexpr char16_t kSerializedURIName[] = u"SI_SESSION_SERVICE_URI";

constexpr char16_t kAPSServerKind[] = u"APS";

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

int64_t SecondsNow() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

unsigned int CInfoSession::SerializedURIPropertyId() {
    // The name is looked up on the first call; later calls reuse the id, and the language makes
    // this first initialisation safe between threads.
    static const unsigned int id = Plxlibhelper400::LookupPropertyId(kSerializedURIName);
    return id;
}

CInfoSession::CInfoSession(const SWCharString& apsName, const SWCharString& clusterName, const SWCharString& tokenText,
                           ImplServ_TRVNFactory_ptr apsFactory, IntClientSecurity_impl* clientSecurity,
                           CInfoSessionManager* sessionMgr, int32_t apsVersion, bool serverLogon, bool resumed)
    : m_sessionMgr(Kestrel400::CSmartRefCountPtr<CInfoSessionManager>::AddRef(sessionMgr)),
      m_apsName(apsName),
      m_clusterName(clusterName),
      m_timeZone(0),
      m_locale(Kestrel400::SResManager::GetThreadLocale()),
      m_version(800),
      m_logoffOnRelease(!resumed),
      m_iAPSFactory(ImplServ_TRVNFactory::_duplicate(apsFactory)),
      m_clientSecurity(Kestrel400::CSmartRefCountPtr<IntClientSecurity_impl>::AddRef(clientSecurity)),
      m_refreshTime(0),
      m_systemInfoDirty(false),
      m_serverLogon(serverLogon),
      m_countedInCluster(false),
      m_clock(&SecondsNow) {
    // A CMS without the newer session services counts as the oldest one.
    if (m_clientSecurity && !CORBA::is_nil(m_clientSecurity->GetSessionEx())) m_version = apsVersion;
    // The version is cut to its hundreds, so 1260 becomes 1200. 1150 is exempt because the
    // division would turn it into 1100.
    if (m_version != 1150) m_version = m_version / 100 * 100;

    // A token kept by the logon wins over the client security's own, so a fail-over session keeps
    // its marked token and a resumed one the token from its text.
    if (!tokenText.isEmpty())
        m_defaultToken = tokenText;
    else if (m_clientSecurity)
        m_defaultToken = m_clientSecurity->GetDefaultToken();

    m_apsServer = CServerPtr(new (std::nothrow) CServer(sessionMgr));
    if (m_apsServer)
        m_apsServer->Init(m_apsName + u"." + kAPSServerKind, kAPSServerKind, 0, m_iAPSFactory.in(),
                          m_clientSecurity ? m_clientSecurity->GetServiceURI() : SWCharString());
    else
        Assert("m_apsServer", __LINE__);

    // The flag records that this object raised the count, so LeaveCluster never lowers it for a
    // session without a cluster or a manager.
    if (!m_clusterName.isEmpty() && m_sessionMgr) {
        m_sessionMgr->AddClusterSession(m_clusterName);
        m_countedInCluster = true;
    }
}

// The line comes from the calling method, so a failed assertion points at the request that found
// no client security rather than at this helper. The adoption lasts until make has returned.
template <class Make>
auto CInfoSession::OnClientSecurity(int line, Make make) -> decltype(make(std::declval<IntClientSecurity_impl&>())) {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    if (!m_clientSecurity) {
        Assert("m_clientSecurity != NULL", line);
        return nullptr;
    }
    return make(*m_clientSecurity);
}

// The order of release matters: what holds broker references or the client security goes before
// the thing it depends on. The thread is adopted first because the releases below can reach the
// broker.
CInfoSession::~CInfoSession() {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    LeaveCluster();
    m_apsServer = nullptr;
    if (m_clientSecurity) {
        // The user information holds the client security: it goes first.
        m_clientSecurity->ReleaseUserInfo();
        // The client security must learn this before its reference is dropped, since dropping the
        // last one could otherwise log off a session that a serialised text still needs.
        if (!m_logoffOnRelease) m_clientSecurity->SetLogoffOnRelease(false);
        m_clientSecurity = nullptr;
    }
    {
        Kestrel400::CS_Lock lock(m_serverCacheLock);
        // The cached servers get the same instruction while they are still in the map, before
        // RemoveAll gives up their references.
        for (auto& entry : m_serverCache)
            if (!m_logoffOnRelease) entry.second->SetFreeOnDestroy(false);
        m_serverCache.RemoveAll();
    }
    {
        Kestrel400::CS_Lock lock(m_serverInfoLock);
        EmptyServerInfoMap();
        m_iAPSFactory = ImplServ_TRVNFactory::_nil();
    }
    // Last: the broker references above went while the manager still held
    // the broker.
    m_sessionMgr = nullptr;
}

void CInfoSession::LeaveCluster() {
    // The exchange reads and clears the flag in one step, so of an explicit Logoff and the
    // destructor, or of two threads logging off at once, just one lowers the count.
    if (m_countedInCluster.exchange(false) && m_sessionMgr) m_sessionMgr->RemoveClusterSession(m_clusterName);
}

bool CInfoSession::CopyAPSName(char16_t* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        Assert(buffer == nullptr ? "buffer != NULL" : "size > 0", __LINE__);
        return false;
    }
    // The subtraction cannot wrap, as sizes below 1 were refused above. With size 5 the name
    // "boe12:6400" is cut to "boe1" plus the terminator, and the result is still true.
    const size_t copied = std::min(m_apsName.length(), static_cast<size_t>(size) - 1);
    m_apsName.str().copy(buffer, copied);
    buffer[copied] = u'\0';
    return true;
}

CGetRights* CInfoSession::CreateGetRights() {
    // Detach passes the reference on to the caller; without it the temporary smart pointer would
    // release the new object on return.
    return OnClientSecurity(__LINE__, [](IntClientSecurity_impl& cs) { return cs.CreateGetRights().Detach(); });
}

CSetRights* CInfoSession::CreateSetRights() {
    return OnClientSecurity(__LINE__, [](IntClientSecurity_impl& cs) { return cs.CreateSetRights().Detach(); });
}

CRights2* CInfoSession::CreateRights2() {
    return OnClientSecurity(__LINE__, [](IntClientSecurity_impl& cs) { return cs.CreateRights2().Detach(); });
}

CCacheController* CInfoSession::GetCacheController() {
    return OnClientSecurity(__LINE__, [](IntClientSecurity_impl& cs) { return cs.GetCacheController(); });
}

CLogonTokenMgr* CInfoSession::CreateLogonTokenMgr() {
    return OnClientSecurity(__LINE__, [](IntClientSecurity_impl& cs) { return cs.CreateLogonTokenMgr(); });
}

CUserInfo* CInfoSession::GetUserInfo() {
    return OnClientSecurity(__LINE__,
                            [](IntClientSecurity_impl& cs) -> CUserInfo* { return cs.GetUserInfo(); });
}

bool CInfoSession::GetServiceURI(char16_t* buffer, int size) {
    // The CMS's own server carries the session URI.
    if (m_apsServer) return m_apsServer->GetServiceURI(buffer, size);
    Assert("m_apsServer", __LINE__);
    if (buffer != nullptr && size > 0) buffer[0] = u'\0';
    return false;
}

SWCharString CInfoSession::GetSystemInfo() {
    // The mark is cleared before the refresh, not after, so a SetSystemInfoDirty that arrives
    // during the refresh is kept for the next call.
    if (m_systemInfoDirty.exchange(false)) m_sessionMgr->RefreshSystemInfo(m_clusterName);
    SWCharString info;
    m_sessionMgr->GetSystemInfo(info, m_clusterName);
    return info;
}

SWCharString CInfoSession::GetDefaultToken() const {
    std::lock_guard<std::mutex> guard(m_tokenLock);
    return m_defaultToken;
}

void CInfoSession::ClearDefaultToken() {
    std::lock_guard<std::mutex> guard(m_tokenLock);
    m_defaultToken.clear();
}

CServer* CInfoSession::GetAPSServer() {
    // The added reference belongs to the caller, who must release it; when the server could not be
    // created the result is null.
    if (m_apsServer) m_apsServer->addRef();
    return m_apsServer.get();
}

SWCharString CInfoSession::GetAPSFactoryString() const {
    if (CORBA::is_nil(m_iAPSFactory.in())) Assert("!CORBA_is_nil(m_iAPSFactory)", __LINE__);
    return m_sessionMgr->ObjectToString(m_iAPSFactory.in());
}

bool CInfoSession::SetLocale(LCID locale) {
    m_locale = locale;
    return true;
}

bool CInfoSession::SetTimeZone(int32_t timeZone) {
    // 0 is accepted beside the half-open range: 46000 and 46146 pass, 46147 is refused.
    if (timeZone != 0 && (timeZone < kFirstTimeZone || timeZone >= kTimeZoneEnd)) return false;
    m_timeZone = timeZone;
    return true;
}

bool CInfoSession::GetClusterMembers(Kestrel400::SIArray<SWCharString>& members) {
    SWCharStringCI name = m_apsName;
    return m_sessionMgr->GetApsNameFromCluster(name, members);
}

SWCharString CInfoSession::GetSessionID() const {
    return m_clientSecurity ? m_clientSecurity->GetSessionID() : SWCharString();
}

// The client security is kept, so the session id and similar values can still be read afterwards.
// The destructor's own LeaveCluster then finds the flag cleared and does nothing.
void CInfoSession::Logoff() {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    LeaveCluster();
    if (m_clientSecurity) m_clientSecurity->ExplicitLogoff();
}

CInfoSession* CInfoSession::ReconnectWithFailover() {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    // The lost CMS is taken out of service before the logon, so that the token is not sent
    // straight back to it.
    m_sessionMgr->InvalidateAPS(m_clusterName, m_apsName, true);
    std::string logonInfo;
    MakeClientLogonInfoURL(logonInfo, Kestrel400::CSmartRefCountPtr<CLogonInfo>(), true);
    // A session made by a fail-over keeps the marked token: it is not marked twice.
    SWCharString token = GetDefaultToken();
    if (!token.endsWith(kFailoverSuffix)) token += kFailoverSuffix;
    IMdrSession* created = nullptr;
    // Success needs both the result 1 and a session. A session that comes with any other result is
    // released here, as the caller sees only null.
    if (m_sessionMgr->LogonWithToken(token.c_str(), true, logonInfo.c_str(), &created) != 1 || !created) {
        if (created) created->release();
        return nullptr;
    }
    CInfoSession* session = static_cast<CInfoSession*>(created);
    // The token is given up only once the new session exists, so after a failed attempt
    // ReconnectWithFailover can be called again with it.
    ClearDefaultToken();
    // Locale and time zone belong to the user's session and not to the token, so they are carried
    // over by hand.
    session->SetLocale(m_locale);
    session->SetTimeZone(m_timeZone);
    return session;
}

SWCharString CInfoSession::GetSerializedSession() {
    Kestrel400::CSmartRefCountPtr<CUserInfo> info(GetUserInfo());
    const Plxlibhelper400::CPropWireObjectPtr bag = info ? info->GetUserInfoBag() : nullptr;
    if (!bag || !m_clientSecurity) {
        Assert("userInfoBag", __LINE__);
        return SWCharString();
    }
    // The session's properties are added to a separate object, so the user information's own bag,
    // which other callers share, does not take up the handle and the token.
    Plxlibhelper400::CPropWireObject out(bag->GetUrlVersion());
    out.Set(*bag, Plxlibhelper400::ePropOptAll, false);
    // The handle keeps its property, whichever form the logon answer had, so
    // that the re-established session has the same handle and session id.
    out.SetPropString(kPropSessionHandle, m_clientSecurity->GetSessionHandle());
    out.SetPropString(SerializedURIPropertyId(), m_clientSecurity->GetServiceURI());
    out.SetPropString(kPropAPSName, m_apsName);
    out.SetPropString(kPropDefaultToken, GetDefaultToken());
    out.SetPropString(kPropClusterName, m_clusterName);
    out.SetPropLong(kPropLocale, static_cast<int32_t>(m_locale.load()));
    // The property is written only for a server logon; its absence stands for an ordinary one.
    if (m_serverLogon) out.SetPropBool(kPropServerLogonSession, true);
    // The text may be handed to another process: this object no longer ends
    // the server-side session.
    m_logoffOnRelease = false;
    return out.MakeURLW();
}
