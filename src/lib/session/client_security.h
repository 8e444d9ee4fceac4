// IntClientSecurity_impl: the security context of one logged-on server
// session. It holds the session services, hands out the rights objects, the
// cache controller, the logon-token manager and the user information, keeps
// the session handle registered with the pinger of its CMS while it lives and
// logs the server session off: explicitly, or when its last reference goes.
//
// The pinger table: one pinger per CMS (names compared without regard to
// case), shared by every client security of that CMS; each holds one
// reference to it. When the last of them leaves, the pinger, holding no
// handle, is parked with its thread for 30 s (its thread ends within 30 s
// more), so that an application that
// logs on one user at a time does not start a thread per logon: a new
// session of the CMS takes it back, else its thread ends when the time
// passes; EndParkedPingers (the session manager's shut-down) and the
// library's unloading end the parked pingers' threads at once.
//
// The cache controller and this context hold a reference to each other; each
// side's release breaks the cycle once only the other still holds it.
#pragma once

#include <omniORB4/CORBA.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/wire_object.h"
#include "rights/batch_process.h"
#include "session/aps_objects.h"
#include "session/rights_interfaces.h"

class ClientPing_impl;
class CLogonTokenMgr;
class IntProxyFactory_impl;
class IntUserInfo_impl;

class IntClientSecurity_impl : public CRightsSecurityContext {
  public:
    // Registers the handle (the URI's session-id component) with the CMS's
    // pinger. tokenPart: the server's part of the session's default token.
    IntClientSecurity_impl(const Kestrel400::SWCharString& cmsName, const Kestrel400::SWCharString& clusterName,
                           PLX_PLXs_Session_ptr session, PLX_PLXs_SessionEx_ptr sessionEx,
                           Kestrel400::CSmartRefCountPtr<BatchProcess> batchProcess, APSObjectsPtr aps,
                           const Kestrel400::SWCharString& userId, const Kestrel400::SWCharString& uri,
                           const Kestrel400::SWCharString& tokenPart,
                           Plxlibhelper400::CPropWireObjectPtr userInfoBag, IntProxyFactory_impl* proxyFactory);
    IntClientSecurity_impl(const IntClientSecurity_impl&) = delete;
    IntClientSecurity_impl& operator=(const IntClientSecurity_impl&) = delete;

    // The reference-count release with the cache controller's half of the
    // hand-shake when only the controller still holds this context.
    long release() override;

    // New objects on this session (one reference for the caller).
    Kestrel400::CSmartRefCountPtr<CGetRights> CreateGetRights();
    Kestrel400::CSmartRefCountPtr<CSetRights> CreateSetRights();
    Kestrel400::CSmartRefCountPtr<CRights2> CreateRights2();
    // Null when memory runs out.
    CLogonTokenMgr* CreateLogonTokenMgr();

    // The session's user information, made once (also under concurrent first
    // calls), with one reference added; null when it cannot be made.
    IntUserInfo_impl* GetUserInfo();
    // Releases the kept user information (it holds this context).
    void ReleaseUserInfo();

    // The cache controller with one reference added; raises 0x80042A0B
    // "Invalid internal implementation" when the session has none.
    CCacheController* GetCacheController();
    CCacheController* GetCacheControllerForRights() override;
    void ReleaseCacheControllerIfLast() override;

    Kestrel400::SWCharString GetUserId() override { return m_userId; }
    Kestrel400::SWCharString GetServiceURI() const { return m_uri; }
    Kestrel400::SWCharString GetSessionID() const { return m_sessionId; }
    Kestrel400::SWCharString GetSessionHandle() const { return m_sSessionHandle; }
    Kestrel400::SWCharString GetCMSName() const { return m_cmsName; }
    Kestrel400::SWCharString GetClusterName() const { return m_clusterName; }
    // CMS name + "@" + the server's token part.
    Kestrel400::SWCharString GetDefaultToken() const { return m_defaultToken; }
    Plxlibhelper400::CPropWireObjectPtr GetUserInfoBag() const { return m_userInfoBag; }
    PLX_PLXs_Session_ptr GetSession() const { return m_session.in(); }
    PLX_PLXs_SessionEx_ptr GetSessionEx() const { return m_sessionEx.in(); }
    BatchProcess* GetBatchProcess() const { return m_batchProcess.get(); }
    bool IsLoggedOff() const { return m_loggedOff; }

    void SetLogoffOnRelease(bool logoff) { m_logoffOnRelease = logoff; }
    // Withdraws the handle from the pinger (whatever other sessions share it)
    // and logs the server session off; once only.
    void ExplicitLogoff();
    // Withdraws the handle (force: every use of it) and one reference on the
    // CMS's pinger; false when the CMS has no pinger entry.
    bool RemoveFromPinger(bool force);

    // The leading decimal digits of a session handle.
    static Kestrel400::SWCharString SessionIdOfHandle(const Kestrel400::SWCharString& handle);
    // Runs look on the CMS's pinger under the table lock; false when the CMS
    // has none that a session holds.
    static bool InspectPinger(const Kestrel400::SWCharString& cmsName,
                              const std::function<void(ClientPing_impl&)>& look);
    // The same for the CMS's parked pinger.
    static bool InspectParkedPinger(const Kestrel400::SWCharString& cmsName,
                                    const std::function<void(ClientPing_impl&)>& look);
    // Ends every parked pinger (stops and joins its thread).
    static void EndParkedPingers();
    // How long a pinger stays parked (30 s unless set; tests shorten it).
    static void SetPingerParkingTime(std::chrono::milliseconds time);

  private:
    ~IntClientSecurity_impl() override;

    void AddToPinger(const APSObjectsPtr& aps);
    void Logoff(const char* kind);

    PLX_PLXs_Session_var m_session;
    PLX_PLXs_SessionEx_var m_sessionEx;
    Kestrel400::CSmartRefCountPtr<BatchProcess> m_batchProcess;
    Kestrel400::CSmartRefCountPtr<IntProxyFactory_impl> m_proxyFactory;
    // One reference owned unless m_cacheControllerDropped; null when the
    // session has none.
    CCacheController* m_cacheController = nullptr;
    bool m_cacheControllerDropped = false;
    Kestrel400::SWCharString m_cmsName;
    Kestrel400::SWCharString m_clusterName;
    Kestrel400::SWCharString m_userId;
    Kestrel400::SWCharString m_defaultToken;
    Kestrel400::SWCharString m_uri;
    Kestrel400::SWCharString m_sSessionHandle;
    bool m_loggedOff = false;
    Kestrel400::SWCharString m_sessionId;
    std::mutex m_userInfoLock;
    IntUserInfo_impl* m_userInfo = nullptr;
    bool m_logoffOnRelease = true;
    Plxlibhelper400::CPropWireObjectPtr m_userInfoBag;
};
