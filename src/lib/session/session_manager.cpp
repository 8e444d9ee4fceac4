#include "session/session_manager.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

#include "broker/broker_log.h"
#include "broker/broker_record.h"
#include "comrt/kernel.h"
#include "kestrel/sassert.h"
#include "plxhelper/broker_setup.h"
#include "session/client_security.h"
#include "session/cluster_info.h"
#include "session/cluster_refresh_thread.h"
#include "session/plugin_registry.h"
#include "session/session_log.h"
#include "session/session_registry.h"
#include "tolv/jtc_adopt.h"
#include "tolv/jtc_exception.h"
#include "tolv/jtc_thread.h"

using Kestrel400::SWCharString;

namespace {

// The server type the broker set-up is told about: a client.
const int kClientServerType = 2;
// omniORB's one object adapter of the BOA kind.
const char kBoaId[] = "omniORB4_BOA";

std::once_flag g_seedOnce;

void Assert(const char* text) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, text);
}

// omniORB's own log lines go to the logger, unless someone else takes them,
// as level-2 trace lines of this file.
void BrokerLineToLogger(const char* line) { SessionLogLine(2, line); }

void RouteBrokerLog() {
    const Broker::BrokerLogHook previous = Broker::SetBrokerLogHook(&BrokerLineToLogger);
    if (previous && previous != &BrokerLineToLogger) Broker::SetBrokerLogHook(previous);
}

bool AdapterExists() {
    try {
        CORBA::BOA_var boa = CORBA::BOA::getBOA();
        return !CORBA::is_nil(boa);
    } catch (const CORBA::OBJ_ADAPTER&) {
        return false;
    }
}

}  // namespace

CInfoSessionManager::CInfoSessionManager()
    : m_iORB(CORBA::ORB::_nil()),
      m_iBOA(CORBA::BOA::_nil()),
      m_Ticks(DefaultTickSource()),
      m_RandomStart(0),
      m_UseSpecifiedCMS(false),
      m_ServiceFactoryStarted(false) {
    std::call_once(g_seedOnce,
                   [] { std::srand(static_cast<unsigned>(GetTickCount() ^ GetCurrentProcessId())); });
    m_RandomStart = std::rand();
}

bool CInfoSessionManager::InitializeWithServiceFactory(int argc, char** argv) {
    const bool started = Initialize(argc, argv);
    if (started) {
        Plxlibhelper400::ServiceMgrFactory::init();
        m_ServiceFactoryStarted = true;
    }
    return started;
}

bool CInfoSessionManager::InitializeDefault() { return InitializeWithServiceFactory(0, nullptr); }

bool CInfoSessionManager::Initialize(int argc, char** argv) {
    SESSION_TRACE("CInfoSessionManager::Initialize start\n");
    if (!CORBA::is_nil(m_iORB)) return false;
    try {
        Tolv1001204::JTCAdoptCurrentThread adopt;
        RouteBrokerLog();
        if (Broker::HasBroker()) {
            AdoptExistingBroker();
        } else if (!StartBroker(argc, argv)) {
            return false;
        }
        CORBA::BOA_var boa = GetBOA();
        m_ProxyFactory = IntProxyFactoryPtr(CreateProxyFactory(m_iORB, boa.in(), this));
        m_APSObjects.SetORB(m_iORB);
        m_UseSpecifiedCMS = ReadUseSpecifiedCMS();
        return StartClusterRefreshThread();
    } catch (const CORBA::SystemException& e) {
        SESSION_TRACE("CInfoSessionManager::Initialize: broker failure %1", e._name());
        return false;
    } catch (...) {
        SESSION_TRACE("Unkown exception has occurred when Initialize CInfoSessionManager");
        return false;
    }
}

// A broker another component started is used as it is: no property, policy
// or registry setting is applied.
void CInfoSessionManager::AdoptExistingBroker() {
    const bool hadAdapter = AdapterExists();
    m_iORB = Broker::CurrentBroker();
    int argc = 0;
    m_iBOA = m_iORB->BOA_init(argc, nullptr, kBoaId);
    if (!hadAdapter)
        SESSION_TRACE(
            "CInfoSessionManager::Initialize: adapter concurrency model 2: not applicable "
            "(omniORB is always multi-threaded)");
}

bool CInfoSessionManager::StartBroker(int argc, char** argv) {
    Broker::BrokerStartup startup;
    startup.properties.init(argc, argv, true);
    const QXRRegistry key;
    ReadBrokerSettings(key, startup);

    Plxlibhelper400::CORBA_Init::AddSocksProperty();
    std::unique_ptr<Plxlibhelper400::CParamLineArgs> args;
    if (argc > 0) args = std::make_unique<Plxlibhelper400::CParamLineArgs>(argc, argv);
    Plxlibhelper400::OCI_Config::Initialize_BeforeORBInit(args.get(), key, kClientServerType, startup);

    const Broker::TranslatedBroker translated = Broker::TranslateBrokerStartup(startup);
    for (const std::string& line : translated.notApplicable)
        SESSION_TRACE("CInfoSessionManager::Initialize: %1", line.c_str());
    m_BrokerStartup = startup;
    m_iORB = Broker::StartBroker(translated.settings);

    Plxlibhelper400::OCI_Config::Initialize_BeforeBOAInit(args.get(), key);
    int noArgs = 0;
    m_iBOA = m_iORB->BOA_init(noArgs, nullptr, kBoaId);
    CORBA::BOA_var boa = GetBOA();
    Plxlibhelper400::OCI_Config::Initialize_AfterORBBOAInit(args.get(), key, m_iORB, boa.in());
    return true;
}

bool CInfoSessionManager::StartClusterRefreshThread() {
    SESSION_TRACE("CInfoSessionManager::Initialize, start the cluster refresh thread\n");
    ClusterRefreshThread* thread = nullptr;
    try {
        thread = new ClusterRefreshThread(this, &m_ClusterCacheManager, m_RefreshWait);
    } catch (const std::bad_alloc&) {
        SESSION_TRACE("CInfoSessionManager::Initialize, new ClusterRefreshThread out of memory\n");
    }
    if (!thread) {
        SESSION_TRACE("Failed to create ClusterRefreshThread object");
        return false;
    }
    m_RefreshThread = Kestrel400::TerminatingThreadHandle(thread);
    m_RefreshThread->start();
    return true;
}

void CInfoSessionManager::GetAPSObjects(APSObjectsPtr& out, const Kestrel400::SWCharStringCI& name, bool create) {
    m_APSObjects.GetAPSObjects(out, name, create);
}

bool CInfoSessionManager::SetSOCKSURI(const char16_t* uri) {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    Kestrel400::CS_Lock lock(m_SOCKSLock);
    if (!uri || !*uri)
        m_SOCKSURI.clear();
    else
        m_SOCKSURI = SWCharString(uri);
    // A cleared route reaches the connection objects too, so that later
    // connections stop using the old one.
    m_APSObjects.SetSOCKSURI(m_SOCKSURI);
    return true;
}

SWCharString CInfoSessionManager::GetSOCKSURI() const {
    Kestrel400::CS_Lock lock(m_SOCKSLock);
    return m_SOCKSURI;
}

SWCharString CInfoSessionManager::ObjectToString(CORBA::Object_ptr object) const {
    if (CORBA::is_nil(m_iORB)) {
        Assert("! CORBA_is_nil( m_iORB )");
        return SWCharString();
    }
    Tolv1001204::JTCAdoptCurrentThread adopt;
    CORBA::String_var text = m_iORB->object_to_string(object);
    return SWCharString(text.in());
}

CORBA::BOA_ptr CInfoSessionManager::GetBOA() const {
    if (CORBA::is_nil(m_iBOA)) Assert("! CORBA_is_nil( m_iBOA )");
    return CORBA::BOA::_duplicate(m_iBOA);
}

CORBA::ORB_ptr CInfoSessionManager::GetORB() const { return CORBA::ORB::_duplicate(m_iORB); }

CORBA::Object_ptr CInfoSessionManager::StringToObject(const SWCharString& ior) const {
    if (CORBA::is_nil(m_iORB)) {
        Assert("! CORBA_is_nil( m_iORB )");
        return CORBA::Object::_nil();
    }
    return m_iORB->string_to_object(ior.toUTF8().c_str());
}

void CInfoSessionManager::StopRefreshThread() {
    if (!m_RefreshThread) return;
    m_RefreshThread->stop();
    do {
        try {
            m_RefreshThread->join();
        } catch (const Tolv1001204::JTCInterruptedException&) {
            // retried
        } catch (const Tolv1001204::JTCIllegalThreadStateException& e) {
            // the thread itself lets the manager go: it cannot wait for its own end
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "false", e.what());
            break;
        } catch (const Tolv1001204::JTCException& e) {
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "false", e.what());
        }
    } while (m_RefreshThread->isAlive());
}

void CInfoSessionManager::ReleaseBroker() {
    std::unique_ptr<Tolv1001204::JTCAdoptCurrentThread> adopt;
    try {
        Tolv1001204::JTCThread::currentThread();
    } catch (const Tolv1001204::JTCUnknownThreadException&) {
        adopt = std::make_unique<Tolv1001204::JTCAdoptCurrentThread>();
    }
    // omniORB's adapter has no server thread group of its own: its threads
    // belong to the broker, which outlives this manager, so the adapter and
    // the broker are only let go of here.
    if (!CORBA::is_nil(m_iBOA)) {
        CORBA::release(m_iBOA);
        m_iBOA = CORBA::BOA::_nil();
    }
    if (!CORBA::is_nil(m_iORB)) {
        CORBA::release(m_iORB);
        m_iORB = CORBA::ORB::_nil();
    }
}

CInfoSessionManager::~CInfoSessionManager() {
    SESSION_TRACE("CInfoSessionManager::~CInfoSessionManager");
    // Parked pingers hold this manager for their cycles.
    IntClientSecurity_impl::EndParkedPingers();
    StopRefreshThread();
    m_RefreshThread = nullptr;
    m_ProxyFactory = nullptr;
    m_APSObjects.Clear();
    ReleaseFileRepositoryMgrs();
    if (m_ServiceFactoryStarted) {
        Plxlibhelper400::ServiceMgrFactory::release();
        m_ServiceFactoryStarted = false;
    }
    ReleaseBroker();
    SESSION_TRACE("CInfoSessionManager::~CInfoSessionManager ends.");
}

Kestrel400::CSmartRefCountPtr<CLocalPluginManager> CInfoSessionManager::GetLocalPluginManager() {
    Kestrel400::CS_Lock guard(m_PluginManagerLock);
    if (!m_LocalPluginManager)
        m_LocalPluginManager = new (std::nothrow) CLocalPluginManager(kAuthPluginCategory, kPluginPlatformVersion);
    return m_LocalPluginManager;
}

bool CInfoSessionManager::NameFromProgId(const SWCharString& progId, SWCharString& name) {
    const Kestrel400::CSmartRefCountPtr<CLocalPluginManager> manager = GetLocalPluginManager();
    if (!manager) return false;
    CPluginInfo info(kPluginPlatformVersion);
    if (!manager->FindPluginByProgId(progId, info)) return false;
    name = info.m_name;
    return true;
}

bool CInfoSessionManager::GetInstalledAuthProgIds(Kestrel400::SIArray<SWCharString>& progIds) {
    const Kestrel400::CSmartRefCountPtr<CLocalPluginManager> manager = GetLocalPluginManager();
    if (!manager) return false;
    CPluginInfoArray plugins;
    if (!manager->GetPluginsOfCategory(CategoryNameFromIndex(kAuthPluginCategory), plugins)) return false;
    std::deque<SWCharString> ordered;
    for (const auto& plugin : plugins) {
        if (plugin->m_progId.equalsNoCase(u"secMeridor"))
            ordered.push_front(plugin->m_progId);
        else
            ordered.push_back(plugin->m_progId);
    }
    progIds.clear();
    progIds.reserve(ordered.size());
    for (const SWCharString& progId : ordered) progIds.Add(progId);
    return true;
}
