// The wire helper's hooks around the broker's start-up, called by the session
// manager in this order: CORBA_Init::AddSocksProperty, then
// OCI_Config::Initialize_BeforeORBInit, the ORB's start,
// OCI_Config::Initialize_BeforeBOAInit, the adapter's start and
// OCI_Config::Initialize_AfterORBBOAInit. ServiceMgrFactory is the
// process-wide service-manager factory that a started session manager holds.
//
// omniORB needs all of its options before the ORB starts, so the hooks that
// add settings take the start-up description being built.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

#include "broker/broker_settings.h"
#include "kestrel/registry.h"

namespace Plxlibhelper400 {

// The argument vector of a start-up, as text.
class CParamLineArgs {
  public:
    CParamLineArgs() = default;
    CParamLineArgs(int argc, char** argv);

    int GetCount() const { return static_cast<int>(m_args.size()); }
    const std::string& GetAt(int i) const { return m_args.at(static_cast<size_t>(i)); }
    // The value after "-<name>", or false.
    bool GetOption(const std::string& name, std::string& value) const;

  private:
    std::vector<std::string> m_args;
};

class OCI_Config {
  public:
    // Before the ORB starts: the "-ORB<name> <value>" pairs of the arguments
    // become omniORB options of the start-up; the server type is kept.
    // Arguments may be null.
    static void Initialize_BeforeORBInit(const CParamLineArgs* args, const Kestrel400::Registry& key,
                                         int serverType, Broker::BrokerStartup& startup);
    // Before the adapter starts. omniORB's adapter takes its transport from the
    // ORB's options, so nothing is left to configure; the phase is recorded.
    static void Initialize_BeforeBOAInit(const CParamLineArgs* args, const Kestrel400::Registry& key);
    // Broker and adapter are up: recorded for CORBA_Init::WasInitialized.
    static void Initialize_AfterORBBOAInit(const CParamLineArgs* args, const Kestrel400::Registry& key,
                                           CORBA::ORB_ptr orb, CORBA::BOA_ptr boa);

    // The server type of the last Initialize_BeforeORBInit (0 before).
    static int GetServerType();
};

class CORBA_Init {
  public:
    // Adds the broker's SOCKS settings to the start-up. omniORB has no SOCKS
    // support: nothing is added and the answer is false.
    static bool AddSocksProperty();
    // True once OCI_Config::Initialize_AfterORBBOAInit ran with an ORB and an adapter.
    static bool WasInitialized();
};

class ServiceMgrFactory {
  public:
    // Counted: every init is matched by a release.
    static void init();
    static void release();
    static bool IsInitialized();
};

}  // namespace Plxlibhelper400
