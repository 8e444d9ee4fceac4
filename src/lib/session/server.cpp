#include "session/server.h"

#include <new>
#include <vector>

#include "broker/wide_string.h"
#include "comrt/types.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/service_names.h"
#include "session/service_admin.h"
#include "session/session_log.h"
#include "session/session_manager.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::NativeChar_Services;

namespace {

// The factory's connection failure that means "nothing to offer".
constexpr CORBA::UShort kNoServicesFailure = 1024;
constexpr char16_t kProgIdPrefix[] = u"VantixMeridor.";
constexpr char16_t kGeneralAdminDisplayName[] = u"Server";
constexpr char kUnknownLoadFailure[] = "Unknown expection has occurred when get server service info";
constexpr char kUnknownAdminServiceFailure[] = "Unknown exception has occurred when GetAdminService for server ";

// The names each server offers, by the server's stringified reference; the
// lock also covers the server call on a miss, so a server is asked once.
struct ServiceNameCache {
    Kestrel400::CS_Wrapper lock;
    Kestrel400::SIMap<SWCharStringCI, std::vector<SWCharString>> names;
};
ServiceNameCache g_serviceNameCache;

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

SWCharString ProgIdOf(const SWCharString& name) { return SWCharString(kProgIdPrefix) + name; }

std::vector<SWCharString> ToNames(const PLX_SeqNames& sequence) {
    std::vector<SWCharString> names;
    names.reserve(sequence.length());
    for (CORBA::ULong i = 0; i < sequence.length(); ++i)
        names.emplace_back(Broker::FromCorbaWString(sequence[i].in()));
    return names;
}

// A connection failure of the factory while it lists services: the quiet
// one ends the load with nothing, any other is raised.
void HandleConnectionFailure(const ImplServ_TRVNFactory::connection_failure& failure) {
    if (failure.errNum == kNoServicesFailure) return;
    THROW_GENERIC_CLIENT_EXCEPTION(E_FAIL, 42154, Plxlibhelper400::SIMessageParams(),
                                   u"Unknown exception thrown from servers 'getServices' function");
}

}  // namespace

CServer::CServer(CInfoSessionManager* sessionMgr)
    : m_sessionMgr(Kestrel400::CSmartRefCountPtr<CInfoSessionManager>::AddRef(sessionMgr)),
      m_objectId(0),
      m_freeOnDestroy(true),
      m_initialized(false),
      m_servicesLoaded(false),
      m_adminServicesLoaded(false) {}

CServer::~CServer() {
    if (m_freeOnDestroy) FreeAdminObjects();
}

void CServer::Init(const SWCharString& name, const SWCharString& kind, int32_t objectId,
                   ImplServ_TRVNFactory_ptr factory, const SWCharString& serviceURI) {
    m_name = name;
    m_objectId = objectId;
    m_server_pointer = ImplServ_TRVNFactory::_duplicate(factory);
    m_serviceURI = serviceURI;
    m_kind = kind;
    if (CORBA::is_nil(m_server_pointer.in())) Assert("!CORBA_is_nil(m_server_pointer)", __LINE__);
    if (m_sessionMgr)
        m_serverIOR = m_sessionMgr->ObjectToString(m_server_pointer.in());
    else
        Assert("m_sessionMgr", __LINE__);
    m_initialized = true;
}

ImplServ_TRVNFactory_ptr CServer::GetServerPointer() const {
    if (CORBA::is_nil(m_server_pointer.in())) Assert("!CORBA_is_nil(m_server_pointer)", __LINE__);
    return ImplServ_TRVNFactory::_duplicate(m_server_pointer.in());
}

bool CServer::GetServiceURI(char16_t* buffer, int size) const {
    if (buffer == nullptr || size <= 0) {
        Assert(buffer == nullptr ? "buffer != NULL" : "size > 0", __LINE__);
        return false;
    }
    if (m_serviceURI.length() >= static_cast<size_t>(size)) {
        buffer[0] = u'\0';
        return false;
    }
    m_serviceURI.str().copy(buffer, m_serviceURI.length());
    buffer[m_serviceURI.length()] = u'\0';
    return true;
}

bool CServer::GetServiceProgID(const SWCharString& name, SWCharString& progId) {
    if (!m_servicesLoaded) LoadServices();
    const auto it = m_services.find(SWCharStringCI(name));
    if (it == m_services.end()) return false;
    progId = it->second;
    return true;
}

bool CServer::GetServiceNames(NameList& names) {
    if (!m_servicesLoaded) LoadServices();
    for (const auto& entry : m_services) names.push_back(entry.first);
    return true;
}

bool CServer::GetAdminServiceNames(NameList& names) {
    if (!m_adminServicesLoaded) LoadAdminServices();
    for (const auto& entry : m_adminServices) names.push_back(entry.first);
    return true;
}

bool CServer::GetAllServiceNames(NameList& names) {
    if (!m_initialized) Assert("m_initialized", __LINE__);
    GetServiceNames(names);
    return GetAdminServiceNames(names);
}

bool CServer::GetAdminService(const SWCharString& name, SWCharString& progId,
                              Kestrel400::CSmartRefCountPtr<CInfoServiceAdmin>& admin) {
    try {
        if (!m_adminServicesLoaded) LoadAdminServices();
        const auto it = m_adminServices.find(SWCharStringCI(name));
        if (it == m_adminServices.end()) return false;
        progId = it->second.progId;
        if (CORBA::is_nil(m_admin_ptr.in())) {
            Assert("!CORBA_is_nil(m_admin_ptr)", __LINE__);
            return false;
        }
        // The server knows the CMS administration under its older name.
        const char16_t* serverName =
            it->first == NativeChar_Services::PLXa_CMSAdmin ? NativeChar_Services::PLXa_APSAdmin : it->first.c_str();
        CORBA::WString_var wireName = Broker::NewCorbaWString(serverName);
        it->second.service = m_admin_ptr->getServiceAdmin(wireName.in());
        CInfoServiceAdmin* created = new (std::nothrow) CInfoServiceAdmin(it->second.service.in(), name);
        if (created == nullptr) {
            Assert("Out of memory", __LINE__);
            return false;
        }
        admin = created;
        return true;
    } catch (...) {
        RethrowAdminCallFailure(SWCharString(kUnknownAdminServiceFailure) + name);
    }
}

void CServer::LoadServices() {
    std::vector<SWCharString> names;
    try {
        Kestrel400::CS_Lock lock(g_serviceNameCache.lock);
        auto it = g_serviceNameCache.names.find(SWCharStringCI(m_serverIOR));
        if (it == g_serviceNameCache.names.end()) {
            PLX_SeqNames_var answer = m_server_pointer->getServices();
            it = g_serviceNameCache.names.emplace(SWCharStringCI(m_serverIOR), ToNames(answer.in())).first;
        }
        names = it->second;
    } catch (const ImplServ_TRVNFactory::connection_failure& failure) {
        HandleConnectionFailure(failure);
    } catch (...) {
        RethrowAdminCallFailure(SWCharString(kUnknownLoadFailure));
    }
    for (const SWCharString& name : names)
        if (!m_services.emplace(SWCharStringCI(name), ProgIdOf(name)).second) Assert("p.second", __LINE__);
    m_servicesLoaded = true;
}

void CServer::LoadAdminServices() {
    const bool offersAdministrator =
        !m_servicesLoaded ||
        m_services.find(SWCharStringCI(NativeChar_Services::PLXa_IPLXAdministrator)) != m_services.end();
    if (offersAdministrator) {
        try {
            FillAdminServices();
        } catch (const ImplServ_TRVNFactory::connection_failure& failure) {
            HandleConnectionFailure(failure);
        } catch (...) {
            RethrowAdminCallFailure(SWCharString(kUnknownLoadFailure));
        }
    }
    m_adminServicesLoaded = true;
}

void CServer::FillAdminServices() {
    CORBA::WString_var uri = Broker::NewCorbaWString(m_serviceURI.str());
    CORBA::Object_var object =
        m_server_pointer->newService(Plxlibhelper400::PLX_Char_Services::PLXa_IPLXAdministrator, uri.in());
    if (CORBA::is_nil(object.in())) {
        Assert("!CORBA_is_nil(pObj)", __LINE__);
        return;
    }
    m_admin_ptr = PLX_PLXa_PLXAdministrator::_narrow(object.in());
    if (CORBA::is_nil(m_admin_ptr.in())) {
        Assert("!CORBA_is_nil(m_admin_ptr)", __LINE__);
        return;
    }
    PLX_SeqNames_var answer = m_admin_ptr->getServices();
    for (const SWCharString& name : ToNames(answer.in())) {
        const SWCharStringCI key(name);
        SWCharString displayName = name;
        if (key == NativeChar_Services::PLXa_APSAdmin) {
            // The CMS administration is listed under both of its names.
            displayName = NativeChar_Services::PLXa_CMSAdmin;
            if (!m_adminServices.emplace(SWCharStringCI(displayName), AdminService{ProgIdOf(displayName), {}}).second)
                Assert("p.second", __LINE__);
        }
        if (key == NativeChar_Services::PLXa_InfoServerGeneralAdmin) displayName = kGeneralAdminDisplayName;
        if (!m_adminServices.emplace(key, AdminService{ProgIdOf(displayName), {}}).second)
            Assert("p.second", __LINE__);
    }
}

void CServer::FreeAdminObjects() {
    for (auto& entry : m_adminServices) {
        if (CORBA::is_nil(entry.second.service.in())) continue;
        try {
            entry.second.service->free();
        } catch (...) {
            SESSION_TRACE("CServer: freeing an administration service failed; the server keeps it.");
        }
    }
    if (CORBA::is_nil(m_admin_ptr.in())) return;
    try {
        m_admin_ptr->free();
    } catch (...) {
        SESSION_TRACE("CServer: freeing the administrator failed; the server keeps it.");
    }
}
