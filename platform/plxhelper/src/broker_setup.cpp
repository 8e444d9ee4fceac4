#include "plxhelper/broker_setup.h"

#include <atomic>
#include <cstring>

namespace Plxlibhelper400 {
namespace {

std::atomic<int> g_serverType{0};
std::atomic<bool> g_initialized{false};
std::atomic<int> g_serviceMgrCount{0};

}  // namespace

CParamLineArgs::CParamLineArgs(int argc, char** argv) {
    for (int i = 0; argv && i < argc; ++i) m_args.emplace_back(argv[i] ? argv[i] : "");
}

bool CParamLineArgs::GetOption(const std::string& name, std::string& value) const {
    for (size_t i = 0; i + 1 < m_args.size(); ++i) {
        if (m_args[i].size() == name.size() + 1 && m_args[i][0] == '-' &&
            m_args[i].compare(1, name.size(), name) == 0) {
            value = m_args[i + 1];
            return true;
        }
    }
    return false;
}

void OCI_Config::Initialize_BeforeORBInit(const CParamLineArgs* args, const Kestrel400::Registry&,
                                          int serverType, Broker::BrokerStartup& startup) {
    g_serverType = serverType;
    if (!args) return;
    for (int i = 0; i + 1 < args->GetCount(); ++i) {
        const std::string& arg = args->GetAt(i);
        if (arg.size() <= 4 || arg.compare(0, 4, "-ORB") != 0) continue;
        startup.properties.AddORBOption(arg.substr(4), args->GetAt(i + 1));
        ++i;
    }
}

void OCI_Config::Initialize_BeforeBOAInit(const CParamLineArgs*, const Kestrel400::Registry&) {}

void OCI_Config::Initialize_AfterORBBOAInit(const CParamLineArgs*, const Kestrel400::Registry&,
                                            CORBA::ORB_ptr orb, CORBA::BOA_ptr boa) {
    if (!CORBA::is_nil(orb) && !CORBA::is_nil(boa)) g_initialized = true;
}

int OCI_Config::GetServerType() { return g_serverType; }

bool CORBA_Init::AddSocksProperty() { return false; }

bool CORBA_Init::WasInitialized() { return g_initialized; }

void ServiceMgrFactory::init() { g_serviceMgrCount.fetch_add(1); }

void ServiceMgrFactory::release() {
    int count = g_serviceMgrCount.load();
    while (count > 0 && !g_serviceMgrCount.compare_exchange_weak(count, count - 1)) {
    }
}

bool ServiceMgrFactory::IsInitialized() { return g_serviceMgrCount.load() > 0; }

}  // namespace Plxlibhelper400
