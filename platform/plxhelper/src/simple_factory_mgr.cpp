// The watch of the simple server-factory manager: asks each watched factory
// for the id strings of its servers of one kind and tells the listener which
// came up and which went down.
#include <chrono>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "plxhelper/service_names.h"
#include "plxhelper/simple_factory.h"

namespace Plxlibhelper400 {
namespace {

constexpr int kDefaultNameServerPort = 6400;
// More names than this in one answer are not looked at.
constexpr CORBA::ULong kMaxListedServers = 4096;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && Kestrel400::CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// The unnamed parameter is ignored. A name server that does not parse leaves the list empty, and
// Start then throws unless SetMachPorts or SetNameServers has supplied an address.
TRVNSimpleFactoryMgr::TRVNSimpleFactoryMgr(CORBA::ORB_ptr orb, const Kestrel400::SWCharString& serverKind,
                                           const Kestrel400::SWCharString& nameServer,
                                           const Kestrel400::SWCharString&,
                                           const Kestrel400::SWCharString& description)
    : m_orb(CORBA::ORB::_duplicate(orb)),
      m_serverKind(serverKind),
      m_nameServer(nameServer.trimmed()),
      m_description(description) {
    Address address;
    if (ParseNameServer(m_nameServer, address)) m_nameServers.push_back(address);
}

// Splits at the last colon: "srv:6500" gives port 6500 and "srv" the default 6400, while "srv:abc"
// ends with port 0 and is refused. address is written only on success.
bool TRVNSimpleFactoryMgr::ParseNameServer(const Kestrel400::SWCharString& nameServer, Address& address) {
    // A cluster name ("@name") is no address.
    const Kestrel400::SWCharString name = nameServer.trimmed();
    if (name.isEmpty() || name[0] == u'@') return false;
    std::string host = name.toUTF8();
    int port = kDefaultNameServerPort;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        try {
            port = std::stoi(host.substr(colon + 1));
        } catch (const std::exception&) {
            port = 0;
        }
        host.resize(colon);
    }
    if (host.empty() || port <= 0 || port > 65535) return false;
    address = {host, port};
    return true;
}

TRVNSimpleFactoryMgr::~TRVNSimpleFactoryMgr() { Stop(); }

// Adds to the addresses already set, whereas SetNameServers replaces its list. Call it before
// Start, since each round walks these addresses.
void TRVNSimpleFactoryMgr::SetMachPorts(const Kestrel400::SWCharString& host,
                                        const std::vector<unsigned short>& ports) {
    const std::string h = host.trimmed().toUTF8();
    if (h.empty()) return;
    for (unsigned short port : ports) {
        if (port != 0) m_addresses.push_back({h, port});
    }
}

void TRVNSimpleFactoryMgr::SetNameServers(const std::vector<Kestrel400::SWCharString>& nameServers) {
    // Waits for a round in progress, because AskNameServers walks the list under this lock.
    std::lock_guard<std::mutex> round(m_pollLock);
    m_nameServers.clear();
    // The remembered position belonged to the old list, so the search begins again at the first
    // server.
    m_answeringNameServer = 0;
    for (const Kestrel400::SWCharString& nameServer : nameServers) {
        Address address;
        if (ParseNameServer(nameServer, address)) m_nameServers.push_back(address);
    }
}

std::vector<std::string> TRVNSimpleFactoryMgr::NameServers() const {
    std::vector<std::string> names;
    for (const Address& address : m_nameServers) names.push_back(address.host + ":" + std::to_string(address.port));
    return names;
}

void TRVNSimpleFactoryMgr::SetPollInterval(unsigned long intervalMs, unsigned long callTimeOutMs) {
    // The floor of 10 ms keeps an interval of 0 from making Run poll without a pause.
    m_intervalMs = intervalMs < 10 ? 10 : intervalMs;
    m_callTimeOutMs = callTimeOutMs;
}

bool TRVNSimpleFactoryMgr::IsOfKind(const std::u16string& id) const {
    const std::size_t at = id.rfind(u'@');
    const std::u16string_view descriptor =
        at == std::u16string::npos ? std::u16string_view(id) : std::u16string_view(id).substr(at + 1);
    if (!StartsWithNoCase(descriptor, m_serverKind.str())) return false;
    return descriptor.size() == m_serverKind.size() || descriptor[m_serverKind.size()] == u'.';
}

// Adds the servers of the watched kind that one address lists. answered is set only after the
// whole list has been gone through; a call that fails midway does not set it, though the entries
// found until then stay in found.
void TRVNSimpleFactoryMgr::AskAddress(const Address& address, std::map<std::u16string, CORBA::Object_var>& found,
                                      bool& answered) {
    ImplServ_TRVNFactory_var nameServer;
    Kestrel400::SWCharString errorText;
    int errorCode = RS_OK;
    if (!ResolveSocket(Kestrel400::SWCharString(address.host), address.port, m_serverKind.c_str(), m_orb.in(),
                       nameServer, errorText, errorCode))
        return;
    try {
        Broker::SetReferenceCallTimeOut(nameServer.in(), m_callTimeOutMs);
        PLX::SeqNames_var names = nameServer->getServices();
        const CORBA::ULong count = names->length() < kMaxListedServers ? names->length() : kMaxListedServers;
        for (CORBA::ULong i = 0; i < count; ++i) {
            const std::u16string id = Broker::FromCorbaWString(names[i].in());
            if (!IsOfKind(id)) continue;
            CORBA::WString_var name = Broker::NewCorbaWString(id);
            CORBA::WString_var empty = Broker::NewCorbaWString(NativeChar_Services::EmptyString);
            CORBA::Object_var object = nameServer->newService(name.in(), empty.in());
            ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_narrow(object.in());
            // An id whose object is no factory is left out of found, so this address does not
            // count it as up.
            if (!CORBA::is_nil(factory.in())) found[id] = CORBA::Object::_duplicate(factory.in());
        }
        answered = true;
    } catch (const CORBA::SystemException&) {
        // this name server is not reachable now: what it said before stands
    } catch (const CORBA::UserException&) {
        // a refusal of the name server: likewise
    }
}

// Begins with the server that answered last and stops at the first answer: with three servers and
// position 1 the order is 1, 2, 0. An empty list skips the loop, so the remainder is never taken
// by 0.
void TRVNSimpleFactoryMgr::AskNameServers(std::map<std::u16string, CORBA::Object_var>& found, bool& answered) {
    const std::size_t count = m_nameServers.size();
    for (std::size_t i = 0; i < count && !answered; ++i) {
        const std::size_t at = (m_answeringNameServer + i) % count;
        AskAddress(m_nameServers[at], found, answered);
        if (answered) m_answeringNameServer = at;
    }
}

// Compares one round of answers with m_known and reports the differences, losses first. m_pollLock
// is held during the listener's calls and is not recursive, so Update must not call Stop or
// SetNameServers on this object.
void TRVNSimpleFactoryMgr::PollOnce() {
    std::lock_guard<std::mutex> round(m_pollLock);
    Kestrel400::CSmartRefCountPtr<TRVNSimpleFactoryMgrListener> listener = m_listener;
    if (!listener) return;
    std::map<std::u16string, CORBA::Object_var> found;
    bool answered = false;
    AskNameServers(found, answered);
    for (const Address& address : m_addresses) AskAddress(address, found, answered);
    // When nobody answers, found says nothing about the servers, and going on could report known
    // ones as down.
    if (!answered) return;
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (found.count(it->first)) {
            ++it;
            continue;
        }
        // The call comes before the erase, which destroys the string that the pointer leads to.
        listener->Update(it->first.c_str(), ImplServ_TRVNFactory::_nil(), TRVNSimpleFactoryMgrListener::ServerDown);
        it = m_known.erase(it);
    }
    for (auto& [id, object] : found) {
        if (m_known.count(id)) continue;
        ImplServ_TRVNFactory_var factory = ImplServ_TRVNFactory::_narrow(object.in());
        // A server is remembered only if the listener returns true; a refused one is offered again
        // in a later round that finds it. A known server gets no second call, even if its
        // reference is a new one.
        if (listener->Update(id.c_str(), factory.in(), TRVNSimpleFactoryMgrListener::ServerUp))
            m_known[id] = CORBA::Object::_duplicate(object.in());
    }
}

void TRVNSimpleFactoryMgr::Start(const Kestrel400::CSmartRefCountPtr<TRVNSimpleFactoryMgrListener>& listener) {
    if (!listener || (m_nameServers.empty() && m_addresses.empty()))
        throw TRVNSimpleFactoryException(m_description + u": nothing to watch",
                                         u"no name server and no host to watch for " + m_description);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_running) throw TRVNSimpleFactoryException(m_description, u"the watch runs already");
        m_running = true;
        m_stop = false;
    }
    {
        std::lock_guard<std::mutex> round(m_pollLock);
        m_listener = listener;
    }
    // The first round runs on the caller's thread, so the servers it finds have been reported when
    // Start returns. The new thread waits one interval before the next round.
    PollOnce();
    m_thread = std::thread([this] { Run(); });
}

void TRVNSimpleFactoryMgr::Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stop) {
        // The predicate is tested before the wait as well, so a stop set earlier is not missed.
        // True means stop; false means the interval has run out.
        if (m_wake.wait_for(guard, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop; })) break;
        // Releasing m_lock lets Stop set its flag during a round. It also keeps the lock order,
        // since Stop takes m_lock while holding m_pollLock.
        guard.unlock();
        PollOnce();
        guard.lock();
    }
}

void TRVNSimpleFactoryMgr::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running) return;
        m_stop = true;
    }
    m_wake.notify_all();
    // Joins without holding m_lock, which Run must take again before it can leave its loop.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> round(m_pollLock);
    m_listener = nullptr;
    // The servers are forgotten without down calls, so a later Start reports those still present
    // as up again.
    m_known.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared last, so that a Start made while the stop is going on is refused.
    m_running = false;
}

}  // namespace Plxlibhelper400
