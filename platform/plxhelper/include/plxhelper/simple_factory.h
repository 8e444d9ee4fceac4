// Reaching a server's factory: the address to listen on for a configured
// interface, and the factory reference of the server at host:port.
#pragma once

#include <omniORB4/CORBA.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/simple_factory_listener.h"

namespace Plxlibhelper400 {

class TRVNSimpleFactory {
  public:
    // What a configured bind setting names: a network interface ("eth0"), a
    // numeric address or a host name. address receives the numeric address to
    // bind to (IPv4 first), hostName the host or interface name it came from.
    // False, with both empty, when the text is empty or names nothing here.
    static bool GetInterfaceName(const Kestrel400::SWCharString& bindTo, Kestrel400::SWCharString& address,
                                 Kestrel400::SWCharString& hostName);
};

class TRVNSimpleFactoryMgr {
  public:
    // Error codes of ResolveSocket.
    enum {
        RS_OK = 0,
        RS_BAD_ARGUMENT = 1,   // no broker, no host or a port outside 1..65535
        RS_SOCKS_ROUTE = 2,    // the target carries a SOCKS route, which this broker cannot take
        RS_UNKNOWN_HOST = 3,   // the host name does not resolve
        RS_BAD_REFERENCE = 4,  // no reference can be made of host and port
        RS_NO_SERVER = 6,      // nothing answers at host:port in time
        RS_NOT_A_FACTORY = 7,  // something answers, but no server factory of ours
        RS_BROKER_FAILURE = 8  // any other failure of the broker
    };

    // Connects to the server factory of the server at target:port (target: a
    // host name or address) through corbaloc::1.2@host:port/<factory key>.
    // factoryName names the kind of server asked for, for the error text.
    // True with factory set when the factory answered as one; otherwise false,
    // factory nil, errorText saying why and errorCode one of the codes above.
    static bool ResolveSocket(const Kestrel400::SWCharString& target, int port, const char16_t* factoryName,
                              CORBA::ORB_ptr orb, ImplServ_TRVNFactory_var& factory,
                              Kestrel400::SWCharString& errorText, int& errorCode);

    // The corbaloc reference text of the factory at host:port.
    static std::string FactoryCorbaloc(const std::string& host, int port);

    // A manager that watches the servers of one kind (serverKind, "frs" for
    // file repository servers) known to a name server: the factory of a CMS
    // ("host", "host:port"; 6400 when no port is given) whose getServices
    // lists the id strings of its servers and whose newService hands out a
    // server's factory under its id string. A cluster name ("@name") is no
    // address: SetNameServers gives the CMSs to ask in its place. SetMachPorts
    // adds hosts watched the same way. serverIdString and description only
    // name the watch in traces.
    TRVNSimpleFactoryMgr(CORBA::ORB_ptr orb, const Kestrel400::SWCharString& serverKind,
                         const Kestrel400::SWCharString& nameServer, const Kestrel400::SWCharString& serverIdString,
                         const Kestrel400::SWCharString& description);
    ~TRVNSimpleFactoryMgr();
    TRVNSimpleFactoryMgr(const TRVNSimpleFactoryMgr&) = delete;
    TRVNSimpleFactoryMgr& operator=(const TRVNSimpleFactoryMgr&) = delete;

    void SetMachPorts(const Kestrel400::SWCharString& host, const std::vector<unsigned short>& ports);
    // Before Start: the CMSs that stand for the name server (the members of a
    // cluster, in the order to try them), in place of the one given at
    // construction. Each round asks them one after the other, from the one
    // that answered last, until one answers: they all know the same servers.
    void SetNameServers(const std::vector<Kestrel400::SWCharString>& nameServers);
    // The "host:port" of each name server asked, in order.
    std::vector<std::string> NameServers() const;
    // How often the watch asks again (ms, at least 10; 5000 by default) and
    // the bound of each question (ms).
    void SetPollInterval(unsigned long intervalMs, unsigned long callTimeOutMs);
    // Tells the listener of the servers there are now (on the caller's
    // thread), then keeps watching on a thread of its own until Stop. Throws
    // TRVNSimpleFactoryException when nothing is to be watched or the watch
    // is running already.
    void Start(const Kestrel400::CSmartRefCountPtr<TRVNSimpleFactoryMgrListener>& listener);
    // Ends the watch and joins its thread; the listener is let go.
    void Stop();
    // One round of the watch: servers that appeared are told up, servers no
    // longer listed down. A name server that does not answer changes nothing.
    void PollOnce();

  private:
    struct Address {
        std::string host;
        int port;
    };
    static bool ParseNameServer(const Kestrel400::SWCharString& nameServer, Address& address);
    void Run();
    void AskNameServers(std::map<std::u16string, CORBA::Object_var>& found, bool& answered);
    void AskAddress(const Address& address, std::map<std::u16string, CORBA::Object_var>& found, bool& answered);
    bool IsOfKind(const std::u16string& id) const;

    CORBA::ORB_var m_orb;
    Kestrel400::SWCharString m_serverKind;
    Kestrel400::SWCharString m_nameServer;
    Kestrel400::SWCharString m_description;
    std::vector<Address> m_nameServers;
    std::size_t m_answeringNameServer = 0;  // where the next round starts
    std::vector<Address> m_addresses;
    Kestrel400::CSmartRefCountPtr<TRVNSimpleFactoryMgrListener> m_listener;
    std::map<std::u16string, CORBA::Object_var> m_known;
    std::mutex m_pollLock;  // one round at a time
    std::mutex m_lock;      // m_stop, m_running
    std::condition_variable m_wake;
    std::thread m_thread;
    unsigned long m_intervalMs = 5000;
    unsigned long m_callTimeOutMs = 5000;
    bool m_stop = false;
    bool m_running = false;
};

}  // namespace Plxlibhelper400
