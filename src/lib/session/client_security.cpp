#include "session/client_security.h"

#include <atomic>
#include <chrono>
#include <new>
#include <set>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_ci.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "session/client_ping.h"
#include "session/logon_token.h"
#include "session/object_url.h"
#include "session/proxy_factory.h"
#include "session/rights_creators.h"
#include "session/session_log.h"
#include "session/user_info.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;

namespace {

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// How long a pinger whose last session left keeps its thread for the next
// session of its CMS.
constexpr std::chrono::milliseconds kDefaultParkingTime{30000};
std::atomic<long long> g_parkingTimeMs{kDefaultParkingTime.count()};

// The process's pinger table: CMS name to its pinger. The lock also guards
// the pinger references taken and dropped through the table.
struct PingerTable {
    Kestrel400::CS_Wrapper lock;
    Kestrel400::SIMap<Kestrel400::SWCharMapStringCI, ClientPing_impl*> pingers;
    // The parked pingers of the map: no session holds them; the table holds
    // the one reference of each.
    std::set<ClientPing_impl*> parked;

    // A parked pinger may still be here when the process ends, and its broker
    // references go with the table: the stubs' nil references (statics made
    // on first use) are made before the table, so that they outlive it.
    PingerTable() {
        (void)Pinger::_nil();
        (void)PingerEx::_nil();
    }
    // Unloading ends the parked pingers with their threads.
    ~PingerTable() {
        CS_Lock hold(lock);
        for (ClientPing_impl* pinger : parked) pinger->release();
    }

    // Takes the parked pinger of key out of the table (one reference for the
    // caller); null when key has none parked.
    ClientPing_impl* Unpark(const SWCharStringCI& key) {
        ClientPing_impl** entry = pingers.Lookup(key);
        if (!entry || !parked.erase(*entry)) return nullptr;
        return *entry;
    }
};

PingerTable& Pingers() {
    static PingerTable table;
    return table;
}

SWCharString Masked(const SWCharString& handle) { return SWCharString(ClientPing_impl::MaskHandle(handle.str())); }

// The session URI with its handle masked.
SWCharString MaskedURI(const SWCharString& uri, const SWCharString& handle) {
    CObUrl masked(uri);
    masked.SetPropString(Plxlibhelper400::WP_SESSIONID_T, Masked(handle));
    return masked.MakeURL();
}

}  // namespace

SWCharString IntClientSecurity_impl::SessionIdOfHandle(const SWCharString& handle) {
    size_t digits = 0;
    while (digits < handle.length() && handle[digits] >= u'0' && handle[digits] <= u'9') ++digits;
    return handle.left(digits);
}

IntClientSecurity_impl::IntClientSecurity_impl(const SWCharString& cmsName, const SWCharString& clusterName,
                                               PLX_PLXs_Session_ptr session, PLX_PLXs_SessionEx_ptr sessionEx,
                                               CSmartRefCountPtr<BatchProcess> batchProcess, APSObjectsPtr aps,
                                               const SWCharString& userId, const SWCharString& uri,
                                               const SWCharString& tokenPart,
                                               Plxlibhelper400::CPropWireObjectPtr userInfoBag,
                                               IntProxyFactory_impl* proxyFactory)
    : m_session(PLX_PLXs_Session::_duplicate(session)),
      m_sessionEx(PLX_PLXs_SessionEx::_duplicate(sessionEx)),
      m_batchProcess(std::move(batchProcess)),
      m_proxyFactory(CSmartRefCountPtr<IntProxyFactory_impl>::AddRef(proxyFactory)),
      m_cmsName(cmsName),
      m_clusterName(clusterName),
      m_userId(userId),
      m_defaultToken(IntLogonToken_impl::MakeLogonToken(cmsName, tokenPart)),
      m_uri(uri),
      m_userInfoBag(std::move(userInfoBag)) {
    if (!CObUrl(m_uri).GetPropString(Plxlibhelper400::WP_SESSIONID_T, m_sSessionHandle))
        Assert("tmp_uri.getComponent(WP_SESSIONID_T, strHandle)", __LINE__);
    m_sessionId = SessionIdOfHandle(m_sSessionHandle);
    AddToPinger(aps);
    // Last: the controller takes its reference on a context that is whole.
    try {
        m_cacheController = CreateCacheController(m_batchProcess, this).Detach();
    } catch (const GenericClientException& e) {
        // A session without a security cache still logs on; asking it for
        // the cache controller raises this failure again.
        SESSION_TRACE(u"IntClientSecurity_impl: no cache controller: %1", e.get_Reason());
    }
}

namespace {

// The CMS's pinger object; nil when it cannot be had.
CORBA::Object_ptr PingerObjectOf(const APSObjectsPtr& aps) {
    try {
        if (aps) return aps->GetPinger();
    } catch (...) {
        // The handle is kept all the same; the pinger finds no CMS to ping.
        SESSION_TRACE("IntClientSecurity_impl: the CMS's pinger could not be reached");
    }
    return CORBA::Object::_nil();
}

}  // namespace

void IntClientSecurity_impl::AddToPinger(const APSObjectsPtr& aps) {
    PingerTable& table = Pingers();
    CInfoSessionManager* manager = m_proxyFactory ? m_proxyFactory->GetSessionManager() : nullptr;
    ClientPing_impl* pinger = nullptr;
    {
        CS_Lock lock(table.lock);
        const SWCharStringCI key(m_cmsName);
        ClientPing_impl** entry = table.pingers.Lookup(key);
        if (ClientPing_impl* parked = table.Unpark(key)) {
            // The table's reference becomes this session's.
            CORBA::Object_var object = PingerObjectOf(aps);
            if (parked->Resume(object.in(), manager)) {
                pinger = parked;
            } else {
                table.pingers.RemoveKey(key);
                parked->release();
                entry = nullptr;
            }
        } else if (entry && *entry) {
            pinger = *entry;
            pinger->addRef();
        }
        if (!pinger) {
            CORBA::Object_var object = PingerObjectOf(aps);
            pinger = new (std::nothrow) ClientPing_impl(object.in(), m_cmsName, manager);
            if (!pinger) Assert("clientPing", __LINE__);
            table.pingers.SetAt(key, pinger);
        }
    }
    // Registered outside the table lock: the pinger takes only its own.
    if (pinger) pinger->add_session_handle(m_sSessionHandle);
}

bool IntClientSecurity_impl::RemoveFromPinger(bool force) {
    PingerTable& table = Pingers();
    CS_Lock lock(table.lock);
    const SWCharStringCI key(m_cmsName);
    ClientPing_impl** entry = table.pingers.Lookup(key);
    if (!entry) return false;
    if (ClientPing_impl* pinger = *entry) {
        if (table.parked.count(pinger)) return false;  // no session holds it
        if (!m_sSessionHandle.isEmpty()) pinger->remove_session_handle(m_sSessionHandle, force);
        if (pinger->getCount() == 1) {
            // The last session: the pinger is parked with its thread for the
            // next session of the CMS (EndParkedPingers ends it sooner).
            table.parked.insert(pinger);
            pinger->Park(ClientPing_impl::Clock::now() + std::chrono::milliseconds(g_parkingTimeMs.load()));
            return true;
        }
        if (pinger->release() > 0) return true;
    }
    table.pingers.RemoveKey(key);
    return true;
}

void IntClientSecurity_impl::EndParkedPingers() {
    PingerTable& table = Pingers();
    CS_Lock lock(table.lock);
    for (ClientPing_impl* pinger : table.parked) {
        table.pingers.RemoveKey(SWCharStringCI(pinger->GetCMSName()));
        // The last reference stops and joins the thread.
        pinger->release();
    }
    table.parked.clear();
}

void IntClientSecurity_impl::SetPingerParkingTime(std::chrono::milliseconds time) {
    g_parkingTimeMs = time.count();
}

bool IntClientSecurity_impl::InspectPinger(const SWCharString& cmsName,
                                           const std::function<void(ClientPing_impl&)>& look) {
    PingerTable& table = Pingers();
    CS_Lock lock(table.lock);
    ClientPing_impl** entry = table.pingers.Lookup(SWCharStringCI(cmsName));
    if (!entry || !*entry || table.parked.count(*entry)) return false;
    look(**entry);
    return true;
}

bool IntClientSecurity_impl::InspectParkedPinger(const SWCharString& cmsName,
                                                 const std::function<void(ClientPing_impl&)>& look) {
    PingerTable& table = Pingers();
    CS_Lock lock(table.lock);
    ClientPing_impl** entry = table.pingers.Lookup(SWCharStringCI(cmsName));
    if (!entry || !*entry || !table.parked.count(*entry)) return false;
    look(**entry);
    return true;
}

void IntClientSecurity_impl::Logoff(const char* kind) {
    try {
        SESSION_TRACE("LOGOFF %1 session logoff: userId[%2], m_uri[%3], sessionId[%4], m_sSessionHandle[%5]", kind,
                      m_userId, MaskedURI(m_uri, m_sSessionHandle), m_sessionId, Masked(m_sSessionHandle));
        m_session->UserLogoff();
    } catch (const CORBA::Exception& e) {
        // The server session counts as ended all the same.
        SESSION_TRACE("UserLogoff failed: %1", e._name());
    } catch (...) {
        SESSION_TRACE("UserLogoff failed: Unknown exception has occurred.");
    }
}

void IntClientSecurity_impl::ExplicitLogoff() {
    if (m_loggedOff) return;
    RemoveFromPinger(true);
    if (!CORBA::is_nil(m_session)) Logoff("explicit");
    m_loggedOff = true;
}

IntClientSecurity_impl::~IntClientSecurity_impl() {
    if (m_userInfo) Assert("m_userInfo == NULL", __LINE__);
    if (!m_loggedOff) RemoveFromPinger(false);
    if (!m_cacheControllerDropped && m_cacheController) {
        CCacheController* controller = m_cacheController;
        m_cacheController = nullptr;
        controller->release();
    }
    if (m_batchProcess) {
        try {
            m_batchProcess->free();
        } catch (...) {
            SESSION_TRACE("IntClientSecurity_impl: the batch channel could not be freed");
        }
        m_batchProcess = nullptr;
    }
    if (m_logoffOnRelease && !CORBA::is_nil(m_session) && !m_loggedOff) Logoff("implicit");
    m_loggedOff = true;
}

long IntClientSecurity_impl::release() {
    CCacheController* controller = m_cacheControllerDropped ? nullptr : m_cacheController;
    const long left = CRightsSecurityContext::release();
    if (left == 1 && controller) controller->ReleaseClientSecurityIfLast();
    return left;
}

void IntClientSecurity_impl::ReleaseCacheControllerIfLast() {
    if (getCount() != 1 || m_cacheControllerDropped || !m_cacheController) return;
    m_cacheControllerDropped = true;
    // The controller's destruction releases this context, which then leaves
    // the controller alone: nothing of this object is touched after it.
    m_cacheController->release();
}

CCacheController* IntClientSecurity_impl::GetCacheControllerForRights() {
    if (m_cacheControllerDropped || !m_cacheController) return nullptr;
    m_cacheController->addRef();
    return m_cacheController;
}

CCacheController* IntClientSecurity_impl::GetCacheController() {
    CCacheController* controller = GetCacheControllerForRights();
    if (!controller)
        THROW_GENERIC_CLIENT_EXCEPTION(static_cast<HRESULT>(0x80042A0Bu), 42196, Plxlibhelper400::SIMessageParams(),
                                       u"Invalid internal implementation");
    return controller;
}

CSmartRefCountPtr<CGetRights> IntClientSecurity_impl::CreateGetRights() { return ::CreateGetRights(this); }

CSmartRefCountPtr<CSetRights> IntClientSecurity_impl::CreateSetRights() {
    return ::CreateSetRights(m_batchProcess.get(), this);
}

CSmartRefCountPtr<CRights2> IntClientSecurity_impl::CreateRights2() {
    return ::CreateRights2(m_batchProcess.get(), this);
}

CLogonTokenMgr* IntClientSecurity_impl::CreateLogonTokenMgr() {
    return new (std::nothrow) IntLogonToken_impl(m_cmsName, m_session.in(), m_sessionEx.in(), this);
}

IntUserInfo_impl* IntClientSecurity_impl::GetUserInfo() {
    std::lock_guard<std::mutex> guard(m_userInfoLock);
    if (!m_userInfo) m_userInfo = new (std::nothrow) IntUserInfo_impl(m_session.in(), this, m_userInfoBag);
    if (m_userInfo) m_userInfo->addRef();
    return m_userInfo;
}

void IntClientSecurity_impl::ReleaseUserInfo() {
    IntUserInfo_impl* info = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_userInfoLock);
        info = m_userInfo;
        m_userInfo = nullptr;
    }
    if (info) info->release();
}
