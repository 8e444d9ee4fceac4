// ClientPing_impl: keeps the server sessions of one CMS alive. Its thread
// sends, once per period (60000 ms), every held session handle of the CMS in
// one oneway PingEx call (one Ping per session when the CMS has only the
// older interface). When the CMS fails at the transport level the handles are
// re-routed to another member of its cluster and pinged there from then on,
// until that member fails in turn.
//
// The handles are collected under the pinger's lock; the remote calls, the
// cluster look-ups and the set-up of other CMSs' connections run outside it,
// so registrations never wait for a slow CMS. The held handles are kept in
// the order they were added and indexed by their text, so registering and
// withdrawing one costs the same beside one session or thousands.
//
// A pinger whose last session left may be parked (Park): its thread goes on
// waiting, sending nothing since no handle is held, and ends by itself when
// the time given passes, unless a new session takes the pinger back first
// (Resume). A parked pinger whose thread ended cannot be taken back. The
// thread looks at its parking at least every kCheckMs, so parking and taking
// back need no wake-up of the thread.
#pragma once

#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstdint>
#include <map>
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
    // The longest wait of the thread between two looks at its parking.
    static constexpr long kCheckMs = 30000;

    typedef std::set<std::u16string> HandleSet;
    typedef Kestrel400::SIArray<std::u16string> HandleList;
    // CMS name to the handles re-routed to it.
    typedef Kestrel400::SIMap<std::u16string, HandleSet> FailoverMap;

    typedef std::chrono::steady_clock Clock;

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

    // After the last session left: the thread ends by itself at its first
    // look at the parking from until on (within kCheckMs of it) unless Resume
    // comes first. Neither call wakes the thread, unless the parking ends
    // before the thread's next look.
    void Park(Clock::time_point until);
    // Takes a parked pinger back for a new session of manager whose CMS
    // offers pinger (a CMS started anew offers another object, which then
    // replaces the held one); false when the thread already ended or the
    // pinger serves another manager (the pinger is then of no further use).
    bool Resume(CORBA::Object_ptr pinger, CInfoSessionManager* manager);
    // Stops and joins the thread (the destructor does the same).
    void EndThread();

    // For those who inspect the pinger.
    HandleList GetHandles();
    FailoverMap GetFailover();
    unsigned int GetUseCount(const Kestrel400::SWCharString& handle);
    bool HasPingerEx();
    bool HasPinger();
    const Kestrel400::SWCharString& GetCMSName() const { return m_cmsName; }

    // A handle as traces show it: its leading decimal digits, then asterisks.
    static std::u16string MaskHandle(const std::u16string& handle);
    // Pinger threads of the process that run (not yet at the end of run).
    static int LiveThreads();
    // The thread's number (the process counts the pinger threads it starts),
    // for those who check that a parked pinger's thread serves the next session.
    unsigned long ThreadNumber() const { return m_threadNumber; }
    // Waits until the thread has ended by itself (a parking that ran out).
    void AwaitThreadEnd();

  private:
    // The thread's next wait ends at the earlier of nextCycle and the end of
    // a parking; answers false when the parking ended (the thread is to end).
    bool PlanWait(Clock::time_point nextCycle, Clock::time_point& waitUntil);
    void StopThread();
    void JoinThread();

    struct HeldHandle {
        uint64_t order;        // its key in m_handleIds
        unsigned int count;    // how many client securities share it
    };

    Tolv1001204::JTCHandleT<Kestrel400::TerminatingThread> m_thread;
    Pinger_var m_pinger;
    PingerEx_var m_pingerEx;
    Kestrel400::SIArray<long> m_numericIds;
    // The held handles in the order they were added (by a rising number).
    std::map<uint64_t, std::u16string> m_handleIds;
    uint64_t m_nextOrder = 0;
    // The same handles by their text, with their use counts.
    std::map<std::u16string, HeldHandle> m_handleSet;
    bool m_parked = false;
    Clock::time_point m_parkedUntil;
    Clock::time_point m_wakeAt;  // the end of the thread's current wait
    bool m_threadEnded = false;
    unsigned long m_threadNumber = 0;
    CInfoSessionManager* m_pSessionManager;
    Kestrel400::SWCharString m_cmsName;
    FailoverMap m_failover;
    // One cycle at a time (the thread's, or a caller's).
    std::mutex m_cycleLock;
};
