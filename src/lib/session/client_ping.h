// ClientPing_impl: keeps the server sessions of one CMS alive. Its thread
// sends, once per period (60000 ms), every held session handle of the CMS in
// one oneway PingEx call (one Ping per session when the CMS has only the
// older interface). When the CMS fails at the transport level the handles are
// re-routed to another member of its cluster and pinged there from then on,
// until that member fails in turn.
//
// The handles are collected under the pinger's lock; the remote calls, the
// cluster look-ups and the set-up of other CMSs' connections run outside it,
// so registrations never wait for a slow CMS.
#pragma once

#include <omniORB4/CORBA.h>

#include <mutex>
#include <set>
#include <string>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/terminating_thread.h"
#include "names.h"

class CInfoSessionManager;

class ClientPing_impl : public Kestrel400::CS_Wrapper, public Kestrel400::CRefCount {
  public:
    static constexpr long kPeriodMs = 60000;

    typedef std::set<std::u16string> HandleSet;
    typedef Kestrel400::SIArray<std::u16string> HandleList;
    // CMS name to the handles re-routed to it.
    typedef Kestrel400::SIMap<std::u16string, HandleSet> FailoverMap;

    class HandleCount : public Kestrel400::CRefCount {
      public:
        HandleCount(const std::u16string& handle, unsigned int count) : m_handle(handle), m_count(count) {}
        std::u16string m_handle;
        unsigned int m_count;
    };

    class Ping_Service : public Kestrel400::TerminatingThread {
      public:
        Ping_Service(ClientPing_impl* owner, long periodMs);
        void run() override;

      private:
        ClientPing_impl* m_owner;
        long m_periodMs;
    };

    // pinger: the CMS's pinger object (APSObjects::GetPinger); periodMs: the
    // time between cycles (tests shorten it).
    ClientPing_impl(CORBA::Object_ptr pinger, Kestrel400::SWCharString cmsName, CInfoSessionManager* manager,
                    long periodMs = kPeriodMs);
    ~ClientPing_impl() override;
    ClientPing_impl(const ClientPing_impl&) = delete;
    ClientPing_impl& operator=(const ClientPing_impl&) = delete;

    void add_session_handle(const Kestrel400::SWCharString& handle);
    bool remove_session_handle(const Kestrel400::SWCharString& handle, bool force);
    // One ping cycle.
    void Ping();
    // Sends the handles to the first other member of the CMS's cluster that
    // takes them and records them for it in map.
    void retryPing(Kestrel400::SWCharString cmsName, HandleList ids, FailoverMap& map);
    void SetPinger(CORBA::Object_ptr pinger);
    PingerEx_ptr GetPingerExForCMS(Kestrel400::SWCharString cmsName);
    HandleSet CollectFailedOverHandles();
    HandleList CollectHandleIds(HandleSet failedOver);
    void UpdateFailoverMap(const FailoverMap& map, HandleSet failed);

    // For those who inspect the pinger.
    HandleList GetHandles();
    FailoverMap GetFailover();
    unsigned int GetUseCount(const Kestrel400::SWCharString& handle);
    bool HasPingerEx();
    bool HasPinger();

    // A handle as traces show it: its leading decimal digits, then asterisks.
    static std::u16string MaskHandle(const std::u16string& handle);

  private:
    void StopThread();

    Tolv1001204::JTCHandleT<Kestrel400::TerminatingThread> m_thread;
    Pinger_var m_pinger;
    PingerEx_var m_pingerEx;
    Kestrel400::SIArray<long> m_numericIds;
    HandleList m_handleIds;
    HandleSet m_handleSet;
    Kestrel400::SIArray<Kestrel400::CSmartRefCountPtr<HandleCount>> m_handleCounts;
    CInfoSessionManager* m_pSessionManager;
    Kestrel400::SWCharString m_cmsName;
    FailoverMap m_failover;
    // One cycle at a time (the thread's, or a caller's).
    std::mutex m_cycleLock;
};
