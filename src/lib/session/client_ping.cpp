#include "session/client_ping.h"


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

ClientPing_impl::Ping_Service::Ping_Service(ClientPing_impl* owner, long periodMs)
    : TerminatingThread("ClientPing"), m_owner(owner), m_periodMs(periodMs) {}

void ClientPing_impl::Ping_Service::run() {
    while (!isStopped()) {
        if (sleep_with_stop_alarm(m_periodMs)) return;
        try {
            m_owner->Ping();
        } catch (...) {
            SessionTrace("Unknown Exception caught on Pinger thread");
        }
    }
}

// ---- the pinger ----

ClientPing_impl::ClientPing_impl(CORBA::Object_ptr pinger, SWCharString cmsName, CInfoSessionManager* manager,
                                 long periodMs)
    : m_pSessionManager(manager), m_cmsName(std::move(cmsName)) {
    SetPinger(pinger);
    m_thread = new Ping_Service(this, periodMs);
    m_thread->start();
}

ClientPing_impl::~ClientPing_impl() { StopThread(); }

void ClientPing_impl::StopThread() {
    if (!m_thread) return;
    m_thread->stop();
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
    m_thread = nullptr;
}

void ClientPing_impl::SetPinger(CORBA::Object_ptr pinger) {
    CS_Lock lock(*this);
    if (!CORBA::is_nil(m_pingerEx) || !CORBA::is_nil(m_pinger) || CORBA::is_nil(pinger)) return;
    m_pingerEx = PingerEx::_narrow(pinger);
    if (CORBA::is_nil(m_pingerEx)) m_pinger = Pinger::_narrow(pinger);
}

void ClientPing_impl::add_session_handle(const SWCharString& handle) {
    CS_Lock lock(*this);
    const std::u16string masked = MaskHandle(handle.str());
    SessionTrace(u"ClientPing_impl::add_session_handle " + SWCharString(masked));
    // An empty handle names no session: keeping it would only send it on.
    if (handle.isEmpty()) return;
    const SWCharString added = u"ClientPing_impl::add_session_handle: session handle (" + SWCharString(masked) +
                               u") added\n";
    if (CORBA::is_nil(m_pingerEx)) {
        long number = 0;
        if (ToNumber(handle, number)) m_numericIds.Add(number);
        SessionTrace(added);
        return;
    }
    if (m_handleIds.Find(handle.str()) < 0) {
        SessionTrace(u"ClientPing_impl::add_session_handle: add2: " + SWCharString(masked));
        m_handleIds.Add(handle.str());
        m_handleSet.insert(handle.str());
        m_handleCounts.Add(Kestrel400::CSmartRefCountPtr<HandleCount>(new HandleCount(handle.str(), 1)));
        SessionTrace(added);
        return;
    }
    for (auto& entry : m_handleCounts) {
        SessionTrace(u"ClientPing_impl::add_session_handle: " + SWCharString(MaskHandle(entry->m_handle)) + u", " +
                     SWCharString(std::to_string(entry->m_count)));
        if (entry->m_handle == handle.str()) {
            ++entry->m_count;
            return;
        }
    }
    Assert("false", __LINE__);
    SessionTrace(u"ClientPing_impl::add_session_handle: add1: " + SWCharString(masked));
    m_handleCounts.Add(Kestrel400::CSmartRefCountPtr<HandleCount>(new HandleCount(handle.str(), 1)));
}

bool ClientPing_impl::remove_session_handle(const SWCharString& handle, bool force) {
    CS_Lock lock(*this);
    SessionTrace("ClientPing_impl::remove_session_handle");
    const SWCharString masked(MaskHandle(handle.str()));
    bool answer = false;
    if (CORBA::is_nil(m_pingerEx)) {
        long number = 0;
        if (ToNumber(handle, number)) answer = m_numericIds.Remove(number);
    } else {
        int position = -1;
        for (int i = 0; i < m_handleIds.GetSize(); ++i) {
            SessionTrace(u"ClientPing_impl::remove_session_handle: " + SWCharString(MaskHandle(m_handleIds[i])) +
                         u", " + SWCharString(std::to_string(i)));
            if (m_handleIds[i] == handle.str()) {
                position = i;
                break;
            }
        }
        answer = true;
        bool remove = false;
        if (position < 0) {
            SessionTrace("ClientPing_impl::remove_session_handle: Dont remove it,maybe next time");
        } else if (force) {
            // the handle goes, and with it its use count
            for (int i = m_handleCounts.GetSize() - 1; i >= 0; --i)
                if (m_handleCounts[i]->m_handle == handle.str()) m_handleCounts.RemoveAt(i);
            remove = true;
        } else {
            bool counted = false;
            remove = true;
            for (int i = 0; i < m_handleCounts.GetSize(); ++i) {
                HandleCount& entry = *m_handleCounts[i];
                if (entry.m_handle != handle.str()) continue;
                counted = true;
                if (entry.m_count > 0) --entry.m_count;
                SessionTrace(u"ClientPing_impl::remove_session_handle:CalcuateCount: " + masked + u", " +
                             SWCharString(std::to_string(entry.m_count)));
                if (entry.m_count == 0) {
                    m_handleCounts.RemoveAt(i);
                    break;
                }
                remove = false;
            }
            if (counted && !remove)
                SessionTrace("ClientPing_impl::remove_session_handle: Dont remove it,maybe next time");
        }
        if (remove) {
            m_handleIds.RemoveAt(position);
            m_handleSet.erase(handle.str());
            SessionTrace(u"ClientPing_impl::remove_session_handle: remove: " + masked);
        }
    }
    SessionTrace(u"ClientPing_impl::remove_session_handle: remove session handle (" + masked +
                 u"). succeded=" + SWCharString(answer ? u"1" : u"0"));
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
    if (failedOver.empty()) return m_handleIds;
    HandleList ids;
    for (const std::u16string& handle : m_handleSet)
        if (!failedOver.count(handle)) ids.Add(handle);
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
        SessionTrace("Corba system exception caught on Pinger\n");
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
            SessionTrace("Corba system exception caught on failed over Pinger\n");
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
    CS_Lock lock(*this);
    if (!CORBA::is_nil(m_pingerEx)) return m_handleIds;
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
    for (const auto& entry : m_handleCounts)
        if (entry->m_handle == handle.str()) return entry->m_count;
    return 0;
}

bool ClientPing_impl::HasPingerEx() {
    CS_Lock lock(*this);
    return !CORBA::is_nil(m_pingerEx);
}

bool ClientPing_impl::HasPinger() {
    CS_Lock lock(*this);
    return !CORBA::is_nil(m_pinger);
}
