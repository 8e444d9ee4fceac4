#include "com_service_object.h"

#include <map>
#include <mutex>
#include <string>

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "session_uri_text.h"

using Kestrel400::SWCharString;

namespace {

void Assert(const SWCharString& text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text.toUTF8().c_str());
}

// Versioned ProgIDs and the classes they were found to name.
struct ProgIdCache {
    std::mutex lock;
    std::map<std::u16string, CLSID> classes;
};

ProgIdCache& Cache() {
    static ProgIdCache cache;
    return cache;
}

HRESULT ReportNotCreated(const SWCharString& name) {
    SEnumMessageParams params;
    params.Add(name);
    return ReportSessionError(kMsgServiceNotCreated, E_INVALIDARG, params);
}

}  // namespace

SWCharString BuildProgId(const SWCharString& name, const SWCharString& version, const SWCharString& suffix) {
    const std::u16string text(name.c_str());
    const size_t dot = text.find(u'.');
    if (dot == std::u16string::npos) return SWCharString((text + version.c_str() + suffix.c_str()).c_str());
    return SWCharString(
        (text.substr(0, dot) + version.c_str() + u"." + text.substr(dot + 1) + suffix.c_str()).c_str());
}

HRESULT CreateInstanceByProgId(const SWCharString& progId, REFIID iid, void** out) {
    CLSID clsid = GUID_NULL;
    {
        ProgIdCache& cache = Cache();
        std::lock_guard<std::mutex> hold(cache.lock);
        const std::u16string key(progId.c_str());
        const auto found = cache.classes.find(key);
        if (found != cache.classes.end()) {
            clsid = found->second;
        } else {
            const HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
            if (FAILED(hr)) return hr;
            cache.classes.emplace(key, clsid);
        }
    }
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

HRESULT CreateObjectFromProgId(const SWCharString& name, REFIID iid, void** out) {
    return CreateInstanceByProgId(BuildProgId(name, SWCharString(kProgIdVersion), SWCharString(kProgIdSuffix)), iid,
                                  out);
}

HRESULT CComServiceFactory::CreateServiceObject(const SWCharString& name, CServer* server, IDispatch** out) {
    CInfoSessionPtr session = m_access.infoSession();
    ATL::CComPtr<IDispatch> object;
    if (FAILED(CreateObjectFromProgId(name, IID_IDispatch, reinterpret_cast<void**>(&object))) || !object)
        return ReportNotCreated(name);
    ATL::CComQIPtr<ISInternalService> internal(object);
    if (!internal) {
        Assert(SWCharString(u"All services should support this interfaces: ") + name, __LINE__);
        return ReportNotCreated(name);
    }
    ATL::CComBSTR reference;
    if (server) reference.Attach(server->GetServerIOR().AllocSysString());
    ATL::CComBSTR uri(SessionURIText(*session).c_str());
    HRESULT hr = internal->SetCOMSession(m_access.comSession);
    if (SUCCEEDED(hr)) hr = internal->SetImplPointers(reference, uri);
    if (SUCCEEDED(hr)) *out = object.Detach();
    return hr;
}

HRESULT CComServiceFactory::GetService(BSTR ServerName, BSTR ServiceName, IDispatch** Service) {
    if (!Service) return SdkReportInvalidPointer("out_service", __FILE__, __LINE__);
    *Service = nullptr;
    const SWCharString serverName = SWCharString::FromBSTR(ServerName);
    const SWCharString serviceName = SWCharString::FromBSTR(ServiceName);
    try {
        if (ServerName && serverName == SWCharString(u"@") &&
            SUCCEEDED(CreateServiceObject(SWCharString(kProgIdPrefix) + serviceName, nullptr, Service)))
            return S_OK;
        return SessionCallWithRetry(m_access, true, __FILE__, __LINE__, [&] {
            return GetServiceOnce(serverName, ServerName, ServiceName, Service);
        });
    } catch (const Plxlibhelper400::GenericClientException& e) {
        return ReportSessionException(e, __FILE__, __LINE__);  // the direct attempt's
    } catch (...) {
        Assert(SWCharString(u"An unknown exception has occurred when get service: ") + serviceName + u" from server " +
                   serverName,
               __LINE__);
        return ReportSessionError(SDK_MSG_UNKNOWN_EXCEPTION, SDK_E_UNKNOWN_EXCEPTION);
    }
}

HRESULT CComServiceFactory::GetServiceOnce(const SWCharString& serverName, BSTR ServerName, BSTR ServiceName,
                                           IDispatch** Service) {
    CInfoSessionPtr session = m_access.infoSession();
    CServerPtr server;
    if (serverName.isEmpty()) {
        server = CServerPtr(session->GetAPSServer());
    } else {
        server = session->GetServerFromName(serverName, false);
        bool gone = true;
        try {
            ImplServ_TRVNFactory_var pointer = server ? server->GetServerPointer() : ImplServ_TRVNFactory::_nil();
            gone = CORBA::is_nil(pointer.in()) || pointer->_non_existent();
        } catch (...) {
            gone = true;
        }
        if (gone) server = session->GetServerFromName(serverName, true);
    }
    if (!server) return ReportSessionError(kMsgNoServerChosen, E_INVALIDARG);

    const SWCharString serviceName = SWCharString::FromBSTR(ServiceName);
    SWCharString progId;
    if (server->GetServiceProgID(serviceName, progId)) {
        const HRESULT hr = CreateServiceObject(progId, server.get(), Service);
        if (SUCCEEDED(hr)) SetErrorInfo(0, nullptr);
        return hr;
    }
    HRESULT hr = E_NOTIMPL;
    if (m_access.comSession) {
        ATL::CComPtr<ISServiceAdmin> admin;
        hr = m_access.comSession->get_AdminService(ServerName, ServiceName, &admin);
        if (SUCCEEDED(hr) && admin) return admin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Service));
    }
    if (!serverName.isEmpty()) return hr;
    hr = CreateServiceObject(SWCharString(kProgIdPrefix) + serviceName, server.get(), Service);
    if (SUCCEEDED(hr)) SetErrorInfo(0, nullptr);
    return hr;
}
