// APSObjects: what the library obtains once from one CMS and shares between
// every logon and session on it: the server factory, the CMS version, the four
// logon generations and the pinger (fetched together in one request), the
// shared RuduZadar opened with the bypass token, and a short-lived cache of
// the wire objects of authentication methods. APSObjectsMap keeps one per CMS
// name (the "factory map") and initialises a new one outside its lock, so a
// slow or dead CMS holds up no logon to another server.
#pragma once

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "plxhelper/generic_client_exception.h"
#include "ruduzadar/info_wire_object.h"
#include "ruduzadar/ruduzadar.h"

class CInfoSessionManager;

// Milliseconds that wrap at 32 bits (GetTickCount unless a test gives another).
using SessionTickSource = std::function<uint32_t()>;
SessionTickSource DefaultTickSource();

// A lock for the short look-ups of the wire-object cache: it spins a while,
// then yields.
class CSpinLock {
  public:
    CSpinLock();
    void Lock();
    void Unlock();

  private:
    std::atomic_flag m_word = ATOMIC_FLAG_INIT;
    int m_spinCount;
};

class APSObjects : public Kestrel400::CRefCount {
  public:
    // The version a CMS counts as until its factory answers.
    static constexpr int32_t kUnknownVersion = 850;
    // How long the wire-object cache stays fresh after an insertion.
    static constexpr int32_t kCacheFreshMs = 60000;

    explicit APSObjects(CORBA::ORB_ptr orb, SessionTickSource ticks = DefaultTickSource());
    ~APSObjects() override;
    APSObjects(const APSObjects&) = delete;
    APSObjects& operator=(const APSObjects&) = delete;

    // Once per object: the factory, the version and the bypass URI. A failed
    // first attempt is kept and thrown again to every later caller.
    void Initialize(const Kestrel400::SWCharStringCI& name, const Kestrel400::SWCharString& socksURI);
    void GetAPSFactory(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& socksURI);
    // The four logon generations and the pinger, in one request.
    void FetchServices();

    // Duplicated references (nil when the CMS offers no such generation).
    PLX_PLXs_LogonEx4_ptr GetLogonEx4();
    PLX_PLXs_LogonEx3_ptr GetLogonEx3();
    PLX_PLXs_LogonEx_ptr GetLogonEx();
    PLX_PLXs_Logon_ptr GetLogon();
    CORBA::Object_ptr GetPinger();

    // The shared RuduZadar for an empty token or one with the bypass
    // component, else a new private one. True when it is usable.
    bool GetRuduZadar(const Kestrel400::SWCharString& token, CRuduZadarPtr& out);
    bool CreateRuduZadar(bool keep, const Kestrel400::SWCharString& token, CRuduZadarPtr& out);
    void ResetRuduZadar();
    // The shared RuduZadar if there is one (null otherwise); nothing is created.
    CRuduZadarPtr GetSharedRuduZadar();

    CInfoWireObjectPtr FindCachedWireObject(const Kestrel400::SWCharStringCI& key);
    void CacheWireObject(const Kestrel400::SWCharStringCI& key, const CInfoWireObjectPtr& value);

    // Read by the logon handshake.
    int32_t GetVersion() const { return m_Version; }
    ImplServ_TRVNFactory_ptr GetFactory() const { return m_Factory.in(); }
    const Kestrel400::SWCharString& GetBypassURI() const { return m_BypassURI; }
    bool IsInitialized() const { return m_Initialized; }

  private:
    template <class T>
    typename T::_ptr_type GetService(typename T::_var_type& field);

    ImplServ_TRVNFactory_var m_Factory;
    int32_t m_Version;
    CORBA::ORB_ptr m_ORB;  // borrowed
    Kestrel400::SWCharString m_BypassURI;
    Kestrel400::SIMap<Kestrel400::SWCharMapStringCI, CInfoWireObjectPtr> m_Cache;
    uint32_t m_CacheStamp;
    CSpinLock m_CacheLock;
    CRuduZadarPtr m_RuduZadar;
    Kestrel400::CS_Wrapper m_RuduZadarLock;
    Kestrel400::CS_Wrapper m_ServicesLock;
    PLX_PLXs_Logon_var m_Logon;
    PLX_PLXs_LogonEx_var m_LogonEx;
    PLX_PLXs_LogonEx3_var m_LogonEx3;
    PLX_PLXs_LogonEx4_var m_LogonEx4;
    CORBA::Object_var m_Pinger;
    std::atomic<bool> m_Initialized;
    bool m_MayInitialize;
    Plxlibhelper400::GenericClientException m_LastError;
    SessionTickSource m_Ticks;
};

typedef Kestrel400::CSmartRefCountPtr<APSObjects> APSObjectsPtr;

class APSObjectsMap {
  public:
    APSObjectsMap();
    ~APSObjectsMap();
    APSObjectsMap(const APSObjectsMap&) = delete;
    APSObjectsMap& operator=(const APSObjectsMap&) = delete;

    // Finds, or (with create) makes and inserts, then initialises outside the
    // lock; a failed initialisation takes the entry out again and is passed on.
    void GetAPSObjects(APSObjectsPtr& out, const Kestrel400::SWCharStringCI& name, bool create);
    bool IsMissing(const Kestrel400::SWCharStringCI& name);
    void Remove(const Kestrel400::SWCharStringCI& name);
    void Clear();
    void SetSOCKSURI(const Kestrel400::SWCharString& uri);
    Kestrel400::SWCharString GetSOCKSURI();
    void SetORB(CORBA::ORB_ptr orb);
    int GetCount();

  private:
    Kestrel400::SIMap<Kestrel400::SWCharMapStringCI, APSObjectsPtr> m_Entries;
    Kestrel400::CS_Wrapper m_Lock;
    Kestrel400::SWCharString m_SOCKSURI;
    CORBA::ORB_ptr m_ORB;
};

// The bypass URI of a CMS: the name with the component "GTHYCHUFG".
Kestrel400::SWCharString MakeBypassURI(const Kestrel400::SWCharString& cmsName);
// Whether a token carries the bypass component.
bool HasBypassComponent(const Kestrel400::SWCharString& token);
