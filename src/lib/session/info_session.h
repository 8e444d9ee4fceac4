// IMdrSession: one logged-on user session as the COM layer sees it, and
// CInfoSession, its implementation. A session keeps what identifies its
// logon (CMS, cluster, default logon token, server logon or not), the user's
// locale and time zone, the CMS version, the CMS itself as a server and the
// client security that owns the server-side session. It finds the servers
// registered with its CMS (the list asked for at most every 100 seconds
// unless forced or a name is missing) and keeps one CServer per server name
// while the server's reference stays the same. It serialises itself, logs
// off and, when its CMS is lost, logs on to another member of its cluster
// with its default token (fail-over).
//
// The cluster's session count goes up once when the session is made and
// down once, at the explicit logoff or else at destruction.
//
// Serialised sessions and tokens are secrets: never traced.
#pragma once

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>

#include "comrt/types.h"
#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "session/rights_interfaces.h"
#include "session/server.h"

class CInfoSessionManager;
class CLogonTokenMgr;
class CUserInfo;
class IntClientSecurity_impl;

class IMdrSession : public Kestrel400::CRefCount {
  public:
    // Copies at most size - 1 characters of the CMS name and the terminator;
    // false, and nothing written, for a null buffer or a size below 1.
    virtual bool CopyAPSName(char16_t* buffer, int size) = 0;
    // New objects on the session (one reference for the caller); null
    // without a client security.
    virtual CGetRights* CreateGetRights() = 0;
    virtual CSetRights* CreateSetRights() = 0;
    virtual CRights2* CreateRights2() = 0;
    // The session's cache controller, with a reference added.
    virtual CCacheController* GetCacheController() = 0;
    virtual CLogonTokenMgr* CreateLogonTokenMgr() = 0;
    // The session's user information, with a reference added.
    virtual CUserInfo* GetUserInfo() = 0;
    // The session URI and its terminator when they fit in size characters;
    // otherwise the empty text and false (nothing written for a null buffer
    // or a size below 1).
    virtual bool GetServiceURI(char16_t* buffer, int size) = 0;
    // The cluster's system information, refreshed first when marked dirty.
    virtual Kestrel400::SWCharString GetSystemInfo() = 0;
    virtual void SetSystemInfoDirty() = 0;

  protected:
    ~IMdrSession() override = default;
};

class CInfoSession : public IMdrSession {
  public:
    // The first time zone value of the type library's enumeration and the
    // one past its last.
    static constexpr int32_t kFirstTimeZone = 46000;
    static constexpr int32_t kTimeZoneEnd = 46147;
    // Seconds the list of the CMS's servers stays fresh.
    static constexpr int64_t kServerListFreshSeconds = 100;
    // The suffix that marks a fail-over logon's token.
    static constexpr char16_t kFailoverSuffix[] = u"FAILVR";

    typedef std::function<int64_t()> SecondsClock;

    // tokenText: the token a logon kept for the session (the whole token of
    // a fail-over logon, the serialised session's token), or empty: the
    // session's default token is then the client security's. resumed: the
    // session was re-established from a serialised session, so releasing it
    // leaves the server-side session alive.
    CInfoSession(const Kestrel400::SWCharString& apsName, const Kestrel400::SWCharString& clusterName,
                 const Kestrel400::SWCharString& tokenText, ImplServ_TRVNFactory_ptr apsFactory,
                 IntClientSecurity_impl* clientSecurity, CInfoSessionManager* sessionMgr, int32_t apsVersion,
                 bool serverLogon, bool resumed);
    CInfoSession(const CInfoSession&) = delete;
    CInfoSession& operator=(const CInfoSession&) = delete;

    bool CopyAPSName(char16_t* buffer, int size) override;
    CGetRights* CreateGetRights() override;
    CSetRights* CreateSetRights() override;
    CRights2* CreateRights2() override;
    CCacheController* GetCacheController() override;
    CLogonTokenMgr* CreateLogonTokenMgr() override;
    CUserInfo* GetUserInfo() override;
    bool GetServiceURI(char16_t* buffer, int size) override;
    Kestrel400::SWCharString GetSystemInfo() override;
    void SetSystemInfoDirty() override { m_systemInfoDirty = true; }

    Kestrel400::SWCharString GetAPSName() const { return m_apsName; }
    Kestrel400::SWCharString GetClusterName() const { return m_clusterName; }
    Kestrel400::SWCharString GetDefaultToken() const;
    void ClearDefaultToken();
    // The CMS as a server, with a reference added.
    CServer* GetAPSServer();
    Kestrel400::SWCharString GetAPSFactoryString() const;
    bool SetLocale(LCID locale);
    LCID GetLocale() const { return m_locale; }
    // 0 or a value of [46000, 46147); false, the old value kept, otherwise.
    bool SetTimeZone(int32_t timeZone);
    int32_t GetTimeZone() const { return m_timeZone; }
    int32_t GetVersion() const { return m_version; }
    // The names of the members of the session's cluster.
    bool GetClusterMembers(Kestrel400::SIArray<Kestrel400::SWCharString>& members);
    void SetLogoffOnRelease(bool logoff) { m_logoffOnRelease = logoff; }
    bool GetLogoffOnRelease() const { return m_logoffOnRelease; }
    bool IsServerLogonSession() const { return m_serverLogon; }
    Kestrel400::SWCharString GetSessionID() const;
    // The server-side session ends; the object keeps its cached values.
    void Logoff();
    // After a communication failure: the CMS is taken out of service and the
    // default token logs on to another member. The new session (one
    // reference for the caller), or null.
    CInfoSession* ReconnectWithFailover();
    // The session as text for a later re-establishing logon; from then on
    // releasing this object leaves the server-side session alive.
    Kestrel400::SWCharString GetSerializedSession();

    // The servers the CMS reports alive, in ascending order of their names
    // (without regard to case).
    void GetServerNames(Kestrel400::SIArray<Kestrel400::SWCharString>& names);
    // The CServer of a server the CMS reports alive (one reference for the
    // caller); throws GenericClientException for an unknown name or one
    // without a kind (the text after its last ".").
    CServerPtr GetServerFromName(const Kestrel400::SWCharString& name, bool forceRefresh);

    // The serialised session's property that holds the session URI (the
    // session handle keeps its own property).
    static unsigned int SerializedURIPropertyId();

    // For tests: the clock of the server list's freshness (seconds).
    void SetClock(SecondsClock clock) { m_clock = std::move(clock); }

  protected:
    ~CInfoSession() override;

  private:
    struct ServerInfo {
        uint32_t objectId = 0;
        CORBA::Object_var server;
    };
    typedef Kestrel400::SIMap<Kestrel400::SWCharStringCI, CServerPtr> ServerCache;
    typedef Kestrel400::SIMap<Kestrel400::SWCharStringCI, ServerInfo> ServerInfoMap;

    // make's object on the client security, the calling thread adopted;
    // null without a client security.
    template <class Make>
    auto OnClientSecurity(int line, Make make) -> decltype(make(std::declval<IntClientSecurity_impl&>()));
    // Lowers the cluster's session count unless it was lowered before.
    void LeaveCluster();
    bool ServerListIsStale();
    void RefreshCachedServers();
    // A duplicate of the server's reference, or nil when the CMS does not
    // report it alive.
    CORBA::Object_ptr FindServer(const Kestrel400::SWCharString& name, uint32_t& objectId, bool force);
    void EmptyServerInfoMap();

    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> m_sessionMgr;
    Kestrel400::SWCharString m_apsName;
    Kestrel400::SWCharString m_clusterName;
    mutable std::mutex m_tokenLock;
    Kestrel400::SWCharString m_defaultToken;
    std::atomic<int32_t> m_timeZone;
    std::atomic<LCID> m_locale;
    int32_t m_version;
    std::atomic<bool> m_logoffOnRelease;
    CServerPtr m_apsServer;
    ImplServ_TRVNFactory_var m_iAPSFactory;
    Kestrel400::CSmartRefCountPtr<IntClientSecurity_impl> m_clientSecurity;
    Kestrel400::CS_Wrapper m_serverCacheLock;
    ServerCache m_serverCache;
    Kestrel400::CS_Wrapper m_serverInfoLock;
    int64_t m_refreshTime;
    ServerInfoMap m_serverInfoMap;
    std::atomic<bool> m_systemInfoDirty;
    bool m_serverLogon;
    std::atomic<bool> m_countedInCluster;
    SecondsClock m_clock;
};

typedef Kestrel400::CSmartRefCountPtr<CInfoSession> CInfoSessionPtr;
