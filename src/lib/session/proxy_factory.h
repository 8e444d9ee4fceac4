// IntProxyFactory_impl: the logon engine of the session manager, one per
// manager. For one CMS at a time it obtains a server session in one of three
// ways: a user name and password checked through the authentication plug-in
// of a method in a challenge-response exchange with the CMS's logon service
// (the newest of its four logon generations the CMS offers), a logon token,
// or a stored session bag. Each ends in a client security on the CMS's
// session services, made only for a granted logon.
//
// Results are library status values (1 granted). Failures are raised as
// GenericClientException. Passwords, tokens and challenges never reach a
// trace or an error text.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/wire_object.h"
#include "ruduzadar/info_wire_object.h"
#include "session/aps_objects.h"

class CInfoSessionManager;
class IntClientSecurity_impl;
class PluginLoader;
struct ParasSeqNode;

class IntProxyFactory_impl : public Kestrel400::CRefCount {
  public:
    // The client's version: the first argument of the generation-3 and -4
    // logon calls.
    static constexpr int32_t kClientVersion = 1200;
    // Continuation steps a handshake may take before it counts as failed.
    static constexpr int kMaxContinuationRounds = 32;
    // The largest challenge handed to a plug-in.
    static constexpr CORBA::ULong kMaxChallengeBytes = 1u << 20;

    IntProxyFactory_impl(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager);
    ~IntProxyFactory_impl() override;
    IntProxyFactory_impl(const IntProxyFactory_impl&) = delete;
    IntProxyFactory_impl& operator=(const IntProxyFactory_impl&) = delete;

    CORBA::ORB_ptr GetORB() const { return m_ORB; }
    CORBA::BOA_ptr GetBOA() const { return m_BOA; }
    CInfoSessionManager* GetSessionManager() const { return m_SessionManager; }
    PluginLoader* GetPluginLoader() const { return m_pPluginLoader.get(); }

    // The plug-in handshake for user and password with the method's plug-in.
    // clientInfo: the client-data text of the generation-4 calls. On status
    // 1 clientSecurity receives a new client security (one reference for the
    // caller); otherwise it stays null.
    int32_t UserLogon(const Kestrel400::SWCharString& user, const Kestrel400::SWCharString& password,
                      const Kestrel400::SWCharString& cmsName, const Kestrel400::SWCharString& clusterName,
                      Kestrel400::SWCharString method, const APSObjectsPtr& aps, const std::string& clientInfo,
                      IntClientSecurity_impl*& clientSecurity, bool& serverLogon);
    // One logon call with the token on the newest generation the CMS offers
    // (never an older one after a failure); then as UserLogon.
    int32_t LogonWithToken(const Kestrel400::SWCharString& token, const Kestrel400::SWCharString& cmsName,
                           const Kestrel400::SWCharString& clusterName, const APSObjectsPtr& aps,
                           const std::string& clientInfo, IntClientSecurity_impl*& clientSecurity,
                           bool& serverLogon);
    // A client security from a stored session bag, as for a granted logon.
    int32_t ReestablishClientSecurity(const Kestrel400::SWCharString& cmsName,
                                      const Kestrel400::SWCharString& clusterName,
                                      Plxlibhelper400::CPropWireObjectPtr bag, const APSObjectsPtr& aps,
                                      IntClientSecurity_impl*& clientSecurity, bool& serverLogon);

    // The CMS's description of the authentication method (the system object
    // under parent 26 of that name), cached in the CMS's connection objects;
    // null when there is none.
    CInfoWireObjectPtr QueryAuthenticationObject(const APSObjectsPtr& aps, const Kestrel400::SWCharString& method,
                                                 const ParasSeqNode* parameterNames, bool selectAll);
    // The query text of QueryAuthenticationObject.
    static Kestrel400::SWCharString AuthenticationQuery(const Kestrel400::SWCharString& method,
                                                        const ParasSeqNode* parameterNames, bool selectAll);

    // Reads the logon result bag; for a granted status builds the client
    // security (CreateSessionServices). Returns the mapped status, or -1
    // when a granted answer names no session or user, or its services
    // cannot be opened.
    int32_t MakeClientSecurity(const Kestrel400::SWCharString& cmsName, const Kestrel400::SWCharString& clusterName,
                               Plxlibhelper400::CPropWireObjectPtr bag, const APSObjectsPtr& aps,
                               CORBA::ULong wireStatus, IntClientSecurity_impl*& clientSecurity,
                               bool& serverLogon);
    // Opens the session services the CMS's version calls for and builds the
    // client security on them; the mapped status, or -1 when they cannot be
    // opened.
    int32_t CreateSessionServices(const Kestrel400::SWCharString& cmsName,
                                  const Kestrel400::SWCharString& clusterName,
                                  const Kestrel400::SWCharString& sessionHandle,
                                  const Kestrel400::SWCharString& userId, const Kestrel400::SWCharString& tokenPart,
                                  const APSObjectsPtr& aps, CORBA::ULong wireStatus,
                                  Plxlibhelper400::CPropWireObjectPtr userInfoBag, bool serverLogon,
                                  IntClientSecurity_impl*& clientSecurity);

    // The session URI: the CMS name with the session-id component (and the
    // server-logon component for a server logon session).
    static Kestrel400::SWCharString MakeSessionURI(const Kestrel400::SWCharString& cmsName,
                                                   const Kestrel400::SWCharString& sessionHandle, bool serverLogon);

  private:
    CORBA::ORB_ptr m_ORB;
    CORBA::BOA_ptr m_BOA;
    std::unique_ptr<PluginLoader> m_pPluginLoader;
    CInfoSessionManager* m_SessionManager;
};

typedef Kestrel400::CSmartRefCountPtr<IntProxyFactory_impl> IntProxyFactoryPtr;

// A new proxy factory on the broker, the adapter and the manager; null when
// memory is exhausted.
IntProxyFactory_impl* CreateProxyFactory(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager);
