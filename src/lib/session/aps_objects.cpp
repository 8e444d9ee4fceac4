#include "session/aps_objects.h"

#include <thread>

#include "broker/wide_string.h"
#include "comrt/kernel.h"
#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/communication_error.h"
#include "plxhelper/service_names.h"
#include "plxhelper/simple_factory.h"
#include "session/cms_names.h"
#include "session/collection_detach_guard.h"
#include "session/session_log.h"
#include "session/wire_call_failure.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

const char16_t kBypassComponent[] = u"GTHYCHUFG";

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// Broker exceptions as GenericClientException; anything else is passed on.
[[noreturn]] void MapCaught(int line) { MapCaughtWireException(__FILE__, line); }

// (major * 10 + minor) * 10 of a version text "major.minor[...]"; false when
// the text has no second part.
bool VersionNumber(const SWCharString& text, int32_t& version) {
    const SWCharString::size_type dot = text.find(u'.');
    if (dot == SWCharString::npos) return false;
    const SWCharString::size_type next = text.find(u'.', dot + 1);
    const SWCharString first = text.substr(0, dot);
    const SWCharString second = text.substr(dot + 1, next == SWCharString::npos ? SWCharString::npos : next - dot - 1);
    if (first.isEmpty() || second.isEmpty()) return false;
    int32_t major = 0, minor = 0;
    if (!Kestrel400::SWCharStringConv::FromString(first, major) || major < 0 || major > 100000) major = 0;
    if (!Kestrel400::SWCharStringConv::FromString(second, minor) || minor < 0 || minor > 100000) minor = 0;
    version = (major * 10 + minor) * 10;
    return true;
}

// A resource message filled with its parameters (the pass-through text).
SWCharString FilledResource(unsigned int id, std::initializer_list<SWCharString> values) {
    Kestrel400::SIArray<SWCharString> params;
    for (const SWCharString& v : values) params.Add(v);
    return Kestrel400::SResManager::FillMessage(Kestrel400::SResManager::LoadStringW(id), params);
}

}  // namespace

SessionTickSource DefaultTickSource() {
    return [] { return static_cast<uint32_t>(GetTickCount()); };
}

CSpinLock::CSpinLock() : m_spinCount(std::thread::hardware_concurrency() > 1 ? 100 : 1) {}

void CSpinLock::Lock() {
    for (;;) {
        for (int i = 0; i < m_spinCount; ++i)
            if (!m_word.test_and_set(std::memory_order_acquire)) return;
        std::this_thread::yield();
    }
}

void CSpinLock::Unlock() { m_word.clear(std::memory_order_release); }

SWCharString MakeBypassURI(const SWCharString& cmsName) {
    return cmsName + u"?" + kBypassComponent + u"=";
}

bool HasBypassComponent(const SWCharString& token) {
    const SWCharString component(kBypassComponent);
    for (SWCharString::size_type at = token.find(component); at != SWCharString::npos;
         at = token.find(component, at + 1)) {
        const bool starts = at > 0 && (token[at - 1] == u'?' || token[at - 1] == u'&');
        const SWCharString::size_type end = at + component.length();
        const bool ends = end == token.length() || token[end] == u'=' || token[end] == u'&';
        if (starts && ends) return true;
    }
    return false;
}

// ---- APSObjects ----

APSObjects::APSObjects(CORBA::ORB_ptr orb, SessionTickSource ticks)
    : m_Version(kUnknownVersion),
      m_ORB(orb),
      m_Initialized(false),
      m_MayInitialize(true),
      m_Ticks(std::move(ticks)) {
    m_CacheStamp = m_Ticks();
}

APSObjects::~APSObjects() = default;

void APSObjects::Initialize(const SWCharStringCI& name, const SWCharString& socksURI) {
    if (m_Initialized) return;
    CS_Lock lock(m_ServicesLock);
    if (m_Initialized) return;
    if (!m_MayInitialize) throw m_LastError;
    m_MayInitialize = false;
    try {
        try {
            GetAPSFactory(name, socksURI);
            CORBA::WString_var versionText;
            try {
                versionText = m_Factory->versionInfo();
            } catch (const CORBA::UserException&) {
                try {
                    versionText = m_Factory->getVersion();
                } catch (const CORBA::UserException&) {
                    m_Version = kUnknownVersion;
                    m_Initialized = true;
                    return;
                }
            }
            VersionNumber(SWCharString(Broker::FromCorbaWString(versionText.in())), m_Version);
            m_BypassURI = MakeBypassURI(name);
            m_Initialized = true;
        } catch (...) {
            MapCaught(__LINE__);
        }
    } catch (const GenericClientException& e) {
        m_LastError = e;
        throw;
    }
}

void APSObjects::GetAPSFactory(const SWCharString& name, const SWCharString& socksURI) {
    try {
        SWCharString host;
        int port = 0;
        SessionNames::PortPart part = SessionNames::SplitNamePort(name, host, port);
        if (part == SessionNames::PortPart::Unusable) {
            Assert("Invalid port number ignoring", __LINE__);
            part = SessionNames::PortPart::Absent;
        }
        const SWCharString target = socksURI.isEmpty() ? host : socksURI + u"/" + host;
        if (part == SessionNames::PortPart::Absent) {
            port = SessionNames::GetPortByName(Plxlibhelper400::AnsiChar_Services::APS_ServiceName,
                                               SessionNames::kDefaultCMSPort);
            if (port == 0) {
                SESSION_TRACE(
                    "CInfoSessionManager::GetAPSFactory: cannot find info-aps port number in the service file!");
                Assert("false", __LINE__);
                THROW_GENERIC_CLIENT_EXCEPTION(0x80040801, 48104, SIMessageParams(),
                                               u"Cannot find info-aps port number in the service file");
            }
        }
        SWCharString errorText;
        int errorCode = 0;
        if (Plxlibhelper400::TRVNSimpleFactoryMgr::ResolveSocket(target, port,
                                                                 Plxlibhelper400::NativeChar_Services::PLX_APSServer,
                                                                 m_ORB, m_Factory, errorText, errorCode))
            return;
        const SWCharString message = u"Could not connect to the Server to get factory : " + target;
        const SWCharString portText(std::to_string(port));
        SIMessageParams params;
        unsigned int id = 42168;
        switch (errorCode) {
            case Plxlibhelper400::TRVNSimpleFactoryMgr::RS_UNKNOWN_HOST:
                id = 49998;
                params.Add(target);
                break;
            case Plxlibhelper400::TRVNSimpleFactoryMgr::RS_NO_SERVER:
                id = 33000;
                params.Add(FilledResource(49999, {target, portText}));
                break;
            case Plxlibhelper400::TRVNSimpleFactoryMgr::RS_NOT_A_FACTORY:
                id = 33000;
                params.Add(FilledResource(50000, {target, portText}));
                break;
            default:
                params.Add(name);
                break;
        }
        // The broker layer's own reason (unknown host, nothing answers, the
        // port) goes with the failure and, at level 0, to the trace.
        SESSION_TRACE_AT(0, u"CInfoSessionManager::GetAPSFactory: cannot reach the CMS %1: %2", name, errorText);
        GenericClientException failure(0x80040801, id, params, message);
        failure.add_Detail(errorText + u". ");
        Plxlibhelper400::ThrowGenericClientException(failure, __FILE__, __LINE__);
    } catch (...) {
        MapCaught(__LINE__);
    }
}

void APSObjects::FetchServices() {
    CS_Lock lock(m_ServicesLock);
    if (CORBA::is_nil(m_Factory)) return;
    PLX_SeqNames names, arguments;
    names.length(2);
    arguments.length(2);
    names[0] = CORBA::wstring_dup(Plxlibhelper400::PLX_Char_Services::PLXs_ILogon);
    names[1] = CORBA::wstring_dup(Plxlibhelper400::PLX_Char_Services::PING_IPinger);
    const CORBA::WString_var bypass = Broker::NewCorbaWString(m_BypassURI.str());
    arguments[0] = CORBA::wstring_dup(bypass.in());
    arguments[1] = CORBA::wstring_dup(bypass.in());
    ImplServ_TRVNFactory::SeqObjects_var objects = m_Factory->newServices(names, arguments);
    if (objects->length() < 2) {
        // An answer that does not match the request is no service at all.
        Assert("objects->length() == 2", __LINE__);
        return;
    }
    CORBA::Object_ptr logon = objects[0].in();
    m_LogonEx4 = PLX_PLXs_LogonEx4::_narrow(logon);
    m_LogonEx3 = PLX_PLXs_LogonEx3::_narrow(CORBA::is_nil(m_LogonEx4) ? logon : m_LogonEx4.in());
    m_LogonEx = PLX_PLXs_LogonEx::_narrow(CORBA::is_nil(m_LogonEx3) ? logon : m_LogonEx3.in());
    m_Logon = PLX_PLXs_Logon::_narrow(CORBA::is_nil(m_LogonEx) ? logon : m_LogonEx.in());
    m_Pinger = CORBA::Object::_duplicate(objects[1].in());
}

template <class T>
typename T::_ptr_type APSObjects::GetService(typename T::_var_type& field) {
    CS_Lock lock(m_ServicesLock);
    if (CORBA::is_nil(field)) FetchServices();
    return T::_duplicate(field.in());
}

PLX_PLXs_LogonEx4_ptr APSObjects::GetLogonEx4() { return GetService<PLX_PLXs_LogonEx4>(m_LogonEx4); }
PLX_PLXs_LogonEx3_ptr APSObjects::GetLogonEx3() { return GetService<PLX_PLXs_LogonEx3>(m_LogonEx3); }
PLX_PLXs_LogonEx_ptr APSObjects::GetLogonEx() { return GetService<PLX_PLXs_LogonEx>(m_LogonEx); }
PLX_PLXs_Logon_ptr APSObjects::GetLogon() { return GetService<PLX_PLXs_Logon>(m_Logon); }
CORBA::Object_ptr APSObjects::GetPinger() { return GetService<CORBA::Object>(m_Pinger); }

bool APSObjects::GetRuduZadar(const SWCharString& token, CRuduZadarPtr& out) {
    const bool shared = token.isEmpty() || HasBypassComponent(token);
    if (!shared) return CreateRuduZadar(false, token, out);
    CS_Lock lock(m_RuduZadarLock);
    if (m_RuduZadar) {
        out = m_RuduZadar;
        return true;
    }
    const bool created = CreateRuduZadar(true, token.isEmpty() ? m_BypassURI : token, out);
    if (created) {
        const SWCharString query;
        SESSION_TRACE(u"primer query %1 to get auth properties", query);
        CInfoCollectionPtr collection = out->NewCollection();
        const CollectionDetachGuard detach(collection);
        try {
            out->Query(0, query, collection);
        } catch (const GenericClientException& e) {
            if (static_cast<unsigned int>(e.get_ErrorCode()) != 0x80041E03u) throw;
        }
    }
    return created;
}

bool APSObjects::CreateRuduZadar(bool keep, const SWCharString& token, CRuduZadarPtr& out) {
    if (CORBA::is_nil(m_Factory)) return false;
    CORBA::String_var reference = m_ORB->object_to_string(m_Factory.in());
    out = CRuduZadarPtr(new CRuduZadar);
    try {
        if (!out->Initialize(SWCharString(reference.in()), token, 0, false)) return false;
    } catch (const GenericClientException& e) {
        if (Plxlibhelper400::IsCommunicationError(e)) SESSION_TRACE("CInfoSessionManager:: the aps factory reference is invalid\n");
        throw;
    } catch (const CORBA::COMM_FAILURE&) {
        SESSION_TRACE("CInfoSessionManager:: the aps factory reference is invalid\n");
        THROW_GENERIC_CLIENT_EXCEPTION(0x80040801, 42158, SIMessageParams(), u"the aps factory reference is invalid");
    } catch (const CORBA::SystemException&) {
        SESSION_TRACE("unable to initialize ruduZadar.\n");
        throw;
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred");
        throw;
    }
    if (keep) m_RuduZadar = out;
    return true;
}

void APSObjects::ResetRuduZadar() {
    CS_Lock lock(m_RuduZadarLock);
    m_RuduZadar = nullptr;
}

CRuduZadarPtr APSObjects::GetSharedRuduZadar() {
    CS_Lock lock(m_RuduZadarLock);
    return m_RuduZadar;
}

CInfoWireObjectPtr APSObjects::FindCachedWireObject(const SWCharStringCI& key) {
    CInfoWireObjectPtr found;
    m_CacheLock.Lock();
    const int32_t now = static_cast<int32_t>(m_Ticks());
    const int32_t stamp = static_cast<int32_t>(m_CacheStamp);
    const int32_t age = now - stamp;
    if (now >= stamp && age >= 0 && age < kCacheFreshMs) m_Cache.Lookup(key, found);
    m_CacheLock.Unlock();
    return found;
}

void APSObjects::CacheWireObject(const SWCharStringCI& key, const CInfoWireObjectPtr& value) {
    m_CacheLock.Lock();
    m_Cache.SetAt(key, value);
    m_CacheStamp = m_Ticks();
    m_CacheLock.Unlock();
}

// ---- APSObjectsMap ----

APSObjectsMap::APSObjectsMap() : m_ORB(CORBA::ORB::_nil()) {}

APSObjectsMap::~APSObjectsMap() { Clear(); }

void APSObjectsMap::GetAPSObjects(APSObjectsPtr& out, const SWCharStringCI& name, bool create) {
    out = nullptr;
    SWCharString socks;
    {
        CS_Lock lock(m_Lock);
        if (!m_Entries.Lookup(name, out) && create) {
            out = APSObjectsPtr(new (std::nothrow) APSObjects(m_ORB));
            if (!out)
                THROW_GENERIC_CLIENT_EXCEPTION(0x8007000E, 42502, SIMessageParams(),
                                               u"Cannot allocate memory for ruduzadar");
            m_Entries.SetAt(name, out);
        }
        socks = m_SOCKSURI;
    }
    if (!out) return;
    try {
        out->Initialize(name, socks);
    } catch (...) {
        CS_Lock lock(m_Lock);
        APSObjectsPtr* current = m_Entries.Lookup(name);
        if (current && current->get() == out.get()) {
            SESSION_TRACE("Could not initialize connection to CMS.  Removing it from map");
            m_Entries.RemoveKey(name);
        }
        out = nullptr;
        throw;
    }
}

bool APSObjectsMap::IsMissing(const SWCharStringCI& name) {
    CS_Lock lock(m_Lock);
    return !m_Entries.Contains(name);
}

void APSObjectsMap::Remove(const SWCharStringCI& name) {
    CS_Lock lock(m_Lock);
    m_Entries.RemoveKey(name);
}

void APSObjectsMap::Clear() {
    CS_Lock lock(m_Lock);
    m_Entries.RemoveAll();
    CORBA::release(m_ORB);
    m_ORB = CORBA::ORB::_nil();
}

void APSObjectsMap::SetSOCKSURI(const SWCharString& uri) {
    CS_Lock lock(m_Lock);
    m_SOCKSURI = uri;
}

SWCharString APSObjectsMap::GetSOCKSURI() {
    CS_Lock lock(m_Lock);
    return m_SOCKSURI;
}

void APSObjectsMap::SetORB(CORBA::ORB_ptr orb) {
    if (CORBA::is_nil(orb)) return;
    CS_Lock lock(m_Lock);
    CORBA::release(m_ORB);
    m_ORB = CORBA::ORB::_duplicate(orb);
}

int APSObjectsMap::GetCount() {
    CS_Lock lock(m_Lock);
    return m_Entries.GetCount();
}
