#include "session/client_ping.h"

#include <algorithm>
#include <atomic>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "kestrel/swcharstring_ci.h"
#include "plxhelper/generic_client_exception.h"
#include "session/aps_objects.h"
#include "session/session_log.h"
#include "session/wire_call_failure.h"
#include "session/session_manager.h"
#include "tolv/jtc_exception.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;

namespace {

void Assert(const char* text, int line, const SWCharString& message = SWCharString()) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(SWCharString(__FILE__), line, SWCharString(text), message);
}

SWCharString MaskedList(const ClientPing_impl::HandleList& ids) {
    SWCharString text;
    for (const std::u16string& id : ids) {
        text += SWCharString(ClientPing_impl::MaskHandle(id));
        text += u' ';
    }
    return text;
}

SeqSessionIds ToWire(const ClientPing_impl::HandleList& ids) {
    SeqSessionIds wire;
    wire.length(static_cast<CORBA::ULong>(ids.size()));
    for (CORBA::ULong i = 0; i < wire.length(); ++i) wire[i] = Broker::NewCorbaWString(ids[i]);
    return wire;
}

bool ToNumber(const SWCharString& handle, long& number) {
    int32_t value = 0;
    if (!Kestrel400::SWCharStringConv::FromString(handle, value, 10)) return false;
    number = value;
    return true;
}

}  // namespace

std::u16string ClientPing_impl::MaskHandle(const std::u16string& handle) {
    std::u16string masked = handle;
    size_t i = 0;
    while (i < masked.size() && masked[i] >= u'0' && masked[i] <= u'9') ++i;
    for (; i < masked.size(); ++i) masked[i] = u'*';
    return masked;
}

// ---- the thread ----

namespace {

std::atomic<int> g_liveThreads{0};
std::atomic<unsigned long> g_threadsStarted{0};

// Counts the thread out when its run ends, however it ends.
struct LiveThread {
    ~LiveThread() { --g_liveThreads; }
};

}  // namespace

int ClientPing_impl::LiveThreads() { return g_liveThreads.load(); }

ClientPing_impl::Ping_Service::Ping_Service(ClientPing_impl* owner, long periodMs)
    : TerminatingThread("ClientPing"), m_owner(owner), m_periodMs(periodMs) {}

void ClientPing_impl::Ping_Service::run() {
    const LiveThread counted;
    const Clock::duration period = std::chrono::milliseconds(m_periodMs);
    Clock::time_point nextCycle = Clock::now() + period;
    while (!isStopped()) {
        Clock::time_point waitUntil;
        if (!m_owner->PlanWait(nextCycle, waitUntil)) return;
        const Clock::time_point now = Clock::now();
        if (waitUntil > now) {
            // Rounded up, so that the wait never ends before its time.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(waitUntil - now).count();
            if (sleep_with_stop_alarm(static_cast<long>(ms))) return;
            continue;  // woken early (parked or taken back), or the time came: plan again
        }
        if (now < nextCycle) continue;  // the parking's end: PlanWait decides
        try {
            m_owner->Ping();
        } catch (...) {
            SESSION_TRACE("Unknown Exception caught on Pinger thread");
        }
        nextCycle = Clock::now() + period;
    }
}

bool ClientPing_impl::PlanWait(Clock::time_point nextCycle, Clock::time_point& waitUntil) {
    CS_Lock lock(*this);
    const Clock::time_point now = Clock::now();
    if (m_parked && now >= m_parkedUntil) {
        m_threadEnded = true;
        return false;
    }
    // Never longer than kCheckMs, so that a parking is seen without a wake-up.
    waitUntil = std::min(nextCycle, now + std::chrono::milliseconds(kCheckMs));
    if (m_parked) waitUntil = std::min(waitUntil, m_parkedUntil);
    m_wakeAt = waitUntil;
    return true;
}

void ClientPing_impl::Park(Clock::time_point until) {
    bool wake = false;
    {
        CS_Lock lock(*this);
        m_parked = true;
        m_parkedUntil = until;
        // Waking a thread costs the caller more than its logoff's own work:
        // only a parking that ends before the thread's next look does.
        wake = until < m_wakeAt;
    }
    if (wake && m_thread) m_thread->awake();
}

bool ClientPing_impl::Resume(CORBA::Object_ptr pinger, CInfoSessionManager* manager) {
    {
        CS_Lock lock(*this);
        if (m_threadEnded || !m_thread || manager != m_pSessionManager) return false;
        CORBA::Object_ptr held = CORBA::is_nil(m_pingerEx) ? static_cast<CORBA::Object_ptr>(m_pinger.in())
                                                           : static_cast<CORBA::Object_ptr>(m_pingerEx.in());
        if (!CORBA::is_nil(pinger) && (CORBA::is_nil(held) || !held->_is_equivalent(pinger))) {
            m_pingerEx = PingerEx::_nil();
            m_pinger = Pinger::_nil();
            m_numericIds.clear();
        }
        m_parked = false;
    }
    SetPinger(pinger);
    return true;
}

// ---- the pinger ----

ClientPing_impl::ClientPing_impl(CORBA::Object_ptr pinger, SWCharString cmsName, CInfoSessionManager* manager,
                                 long periodMs)
    : m_pSessionManager(manager), m_cmsName(std::move(cmsName)) {
    SetPinger(pinger);
    m_thread = new Ping_Service(this, periodMs);
    m_threadNumber = ++g_threadsStarted;
    ++g_liveThreads;
    try {
        m_thread->start();
    } catch (...) {
        --g_liveThreads;
        m_thread = nullptr;
        throw;
    }
}

ClientPing_impl::~ClientPing_impl() { StopThread(); }

void ClientPing_impl::EndThread() { StopThread(); }

void ClientPing_impl::AwaitThreadEnd() {
    if (m_thread) JoinThread();
}

void ClientPing_impl::StopThread() {
    if (!m_thread) return;
    m_thread->stop();
    JoinThread();
    m_thread = nullptr;
    CS_Lock lock(*this);
    m_threadEnded = true;
}

void ClientPing_impl::JoinThread() {
    do {
        try {
            m_thread->join();
        } catch (const Tolv1001204::JTCInterruptedException&) {
            // retried
        } catch (const Tolv1001204::JTCException& e) {
            Assert("false", __LINE__, SWCharString(e.what()));
            break;
        }
    } while (m_thread->isAlive());
}

void ClientPing_impl::SetPinger(CORBA::Object_ptr pinger) {
    CS_Lock lock(*this);
    if (!CORBA::is_nil(m_pingerEx) || !CORBA::is_nil(m_pinger) || CORBA::is_nil(pinger)) return;
    m_pingerEx = PingerEx::_narrow(pinger);
    if (CORBA::is_nil(m_pingerEx)) m_pinger = Pinger::_narrow(pinger);
}

void ClientPing_impl::add_session_handle(const SWCharString& handle) {
    CS_Lock lock(*this);
    SESSION_TRACE(u"ClientPing_impl::add_session_handle %1", SWCharString(MaskHandle(handle.str())));
    // An empty handle names no session: keeping it would only send it on.
    if (handle.isEmpty()) return;
    if (CORBA::is_nil(m_pingerEx)) {
        long number = 0;
        if (ToNumber(handle, number)) m_numericIds.Add(number);
        SESSION_TRACE(u"ClientPing_impl::add_session_handle: session handle (%1) added\n",
                      SWCharString(MaskHandle(handle.str())));
        return;
    }
    const auto [held, added] = m_handleSet.try_emplace(handle.str(), HeldHandle{m_nextOrder, 1});
    if (added) {
        SESSION_TRACE(u"ClientPing_impl::add_session_handle: add2: %1", SWCharString(MaskHandle(handle.str())));
        m_handleIds.emplace(m_nextOrder++, handle.str());
        SESSION_TRACE(u"ClientPing_impl::add_session_handle: session handle (%1) added\n",
                      SWCharString(MaskHandle(handle.str())));
        return;
    }
    ++held->second.count;
    SESSION_TRACE(u"ClientPing_impl::add_session_handle: %1, %2", SWCharString(MaskHandle(handle.str())),
                  static_cast<int32_t>(held->second.count));
}

bool ClientPing_impl::remove_session_handle(const SWCharString& handle, bool force) {
    CS_Lock lock(*this);
    SESSION_TRACE("ClientPing_impl::remove_session_handle");
    bool answer = false;
    if (CORBA::is_nil(m_pingerEx)) {
        long number = 0;
        if (ToNumber(handle, number)) answer = m_numericIds.Remove(number);
    } else {
        answer = true;
        const auto held = m_handleSet.find(handle.str());
        if (held == m_handleSet.end()) {
            SESSION_TRACE("ClientPing_impl::remove_session_handle: Dont remove it,maybe next time");
        } else {
            // force: the handle goes, and with it its use count
            if (!force) {
                if (held->second.count > 0) --held->second.count;
                SESSION_TRACE(u"ClientPing_impl::remove_session_handle:CalcuateCount: %1, %2",
                              SWCharString(MaskHandle(handle.str())), static_cast<int32_t>(held->second.count));
            }
            if (force || held->second.count == 0) {
                m_handleIds.erase(held->second.order);
                m_handleSet.erase(held);
                SESSION_TRACE(u"ClientPing_impl::remove_session_handle: remove: %1",
                              SWCharString(MaskHandle(handle.str())));
            } else {
                SESSION_TRACE("ClientPing_impl::remove_session_handle: Dont remove it,maybe next time");
            }
        }
    }
    SESSION_TRACE(u"ClientPing_impl::remove_session_handle: remove session handle (%1). succeded=%2",
                  SWCharString(MaskHandle(handle.str())), static_cast<int32_t>(answer));
    return answer;
}

ClientPing_impl::HandleSet ClientPing_impl::CollectFailedOverHandles() {
    CS_Lock lock(*this);
    HandleSet failedOver;
    for (auto& entry : m_failover) {
        for (auto it = entry.second.begin(); it != entry.second.end();) {
            if (m_handleSet.count(*it)) {
                failedOver.insert(*it);
                ++it;
            } else {
                it = entry.second.erase(it);
            }
        }
    }
    return failedOver;
}

ClientPing_impl::HandleList ClientPing_impl::CollectHandleIds(HandleSet failedOver) {
    CS_Lock lock(*this);
    HandleList ids;
    ids.reserve(m_handleIds.size());
    if (failedOver.empty()) {
        for (const auto& entry : m_handleIds) ids.Add(entry.second);
        return ids;
    }
    for (const auto& entry : m_handleSet)
        if (!failedOver.count(entry.first)) ids.Add(entry.first);
    return ids;
}

void ClientPing_impl::Ping() {
    std::lock_guard<std::mutex> cycle(m_cycleLock);
    PingerEx_var pingerEx;
    Pinger_var pinger;
    HandleList ids;
    Kestrel400::SIArray<long> numbers;
    Kestrel400::SIArray<std::pair<std::u16string, HandleList>> rerouted;
    {
        CS_Lock lock(*this);
        if (CORBA::is_nil(m_pingerEx) && CORBA::is_nil(m_pinger)) return;
        pingerEx = PingerEx::_duplicate(m_pingerEx.in());
        pinger = Pinger::_duplicate(m_pinger.in());
        if (!CORBA::is_nil(pingerEx)) {
            ids = CollectHandleIds(CollectFailedOverHandles());
        } else {
            numbers = m_numericIds;
        }
        for (const auto& entry : m_failover)
            if (!entry.second.empty())
                rerouted.Add({entry.first, HandleList(entry.second.begin(), entry.second.end())});
    }

    FailoverMap cycleMap;
    HandleSet failed;
    const std::u16string self = m_cmsName.str();
    try {
        if (!CORBA::is_nil(pingerEx)) {
            if (SessionLoggingOn())
                Assert("false", __LINE__,
                       u"ClientPing_impl::Ping non failed over case- cms=" + m_cmsName + u" allids = " + MaskedList(ids));
            if (!ids.empty()) pingerEx->PingEx(ToWire(ids));
        } else {
            for (long number : numbers) pinger->Ping(static_cast<CORBA::Long>(number));
        }
    } catch (const CORBA::SystemException&) {
        SESSION_TRACE("Corba system exception caught on Pinger\n");
        if (!CORBA::is_nil(pingerEx)) {
            retryPing(m_cmsName, ids, cycleMap);
            failed.insert(self);
        }
        // With the older interface the reference is kept: a transient failure
        // does not end pinging, the next cycle tries again.
    }

    for (const auto& [cms, list] : rerouted) {
        try {
            PingerEx_var target = GetPingerExForCMS(SWCharString(cms));
            if (CORBA::is_nil(target)) {
                Assert("false", __LINE__);
                retryPing(SWCharString(cms), list, cycleMap);
                failed.insert(cms);
                continue;
            }
            if (SessionLoggingOn())
                Assert("false", __LINE__,
                       u"ClientPing_impl::Ping fail over case through stored map - cms = " + SWCharString(cms) +
                           u" allids = " + MaskedList(list));
            target->PingEx(ToWire(list));
        } catch (const CORBA::SystemException&) {
            SESSION_TRACE("Corba system exception caught on failed over Pinger\n");
            retryPing(SWCharString(cms), list, cycleMap);
            failed.insert(cms);
        }
    }
    UpdateFailoverMap(cycleMap, failed);
}

void ClientPing_impl::retryPing(SWCharString cmsName, HandleList ids, FailoverMap& map) {
    if (ids.empty() || !m_pSessionManager) return;
    Kestrel400::SWCharStringCI name = cmsName;
    CInfoSessionManager::CMSList members;
    m_pSessionManager->GetApsNameFromCluster(name, members);
    for (const SWCharString& member : members) {
        if (member.equalsNoCase(cmsName)) continue;
        PingerEx_var target = GetPingerExForCMS(member);
        if (CORBA::is_nil(target)) {
            Assert("false", __LINE__);
            continue;
        }
        try {
            if (SessionLoggingOn())
                Assert("false", __LINE__,
                       u"ClientPing_impl::retryPing - cms=" + member + u" allids = " + MaskedList(ids));
            target->PingEx(ToWire(ids));
            map[member.str()].insert(ids.begin(), ids.end());
            return;
        } catch (const CORBA::SystemException&) {
            // the next member
        }
    }
}

PingerEx_ptr ClientPing_impl::GetPingerExForCMS(SWCharString cmsName) {
    if (!m_pSessionManager) return PingerEx::_nil();
    APSObjectsPtr objects;
    m_pSessionManager->GetAPSObjects(objects, cmsName, true);
    if (!objects) return PingerEx::_nil();
    CORBA::Object_var pinger = objects->GetPinger();
    return PingerEx::_narrow(pinger.in());
}

void ClientPing_impl::UpdateFailoverMap(const FailoverMap& map, HandleSet failed) {
    CS_Lock lock(*this);
    for (const std::u16string& cms : failed) m_failover.RemoveKey(cms);
    for (const auto& [cms, handles] : map) m_failover[cms].insert(handles.begin(), handles.end());
}

ClientPing_impl::HandleList ClientPing_impl::GetHandles() {
    if (HasPingerEx()) return CollectHandleIds(HandleSet());
    CS_Lock lock(*this);
    HandleList numbers;
    for (long n : m_numericIds) {
        const std::string text = std::to_string(n);
        numbers.Add(std::u16string(text.begin(), text.end()));
    }
    return numbers;
}

ClientPing_impl::FailoverMap ClientPing_impl::GetFailover() {
    CS_Lock lock(*this);
    return m_failover;
}

unsigned int ClientPing_impl::GetUseCount(const SWCharString& handle) {
    CS_Lock lock(*this);
    const auto held = m_handleSet.find(handle.str());
    return held == m_handleSet.end() ? 0 : held->second.count;
}

bool ClientPing_impl::HasPingerEx() {
    CS_Lock lock(*this);
    return !CORBA::is_nil(m_pingerEx);
}

bool ClientPing_impl::HasPinger() {
    CS_Lock lock(*this);
    return !CORBA::is_nil(m_pinger);
}
