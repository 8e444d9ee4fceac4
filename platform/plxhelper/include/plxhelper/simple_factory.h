// Reaching a server's factory: the address to listen on for a configured
// interface, and the factory reference of the server at host:port.
#pragma once

#include <omniORB4/CORBA.h>

#include "kestrel/swcharstring.h"
#include "names.h"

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
};

}  // namespace Plxlibhelper400
