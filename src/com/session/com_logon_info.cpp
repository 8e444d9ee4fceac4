// The logon information object.
#include "com_logon_info.h"

#include <mutex>
#include <set>

#include "error_reporting.h"
#include "string_conversion.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

namespace {

constexpr HRESULT kLogonInfoNotStored = static_cast<HRESULT>(0x80042A2Cu);  // message 51966

// The interface pointers of the live objects of this class.
struct LiveObjects {
    std::mutex mutex;
    std::set<const ISMeridorLogonInformation*> objects;
};
LiveObjects& Live() {
    static LiveObjects* live = new LiveObjects;
    return *live;
}

}  // namespace

ComLogonInfo::ComLogonInfo() : m_logonInfo(new CLogonInfo) {
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.mutex);
    live.objects.insert(static_cast<const ISMeridorLogonInformation*>(this));
}

ComLogonInfo::~ComLogonInfo() {
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.mutex);
    live.objects.erase(static_cast<const ISMeridorLogonInformation*>(this));
}

ComLogonInfo* ComLogonInfo::FromInterface(ISMeridorLogonInformation* logonInfo) {
    if (!logonInfo) return nullptr;
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.mutex);
    if (!live.objects.count(logonInfo)) return nullptr;
    return static_cast<ComLogonInfo*>(logonInfo);
}

HRESULT ComLogonInfo::Get(const char16_t* traceName, const char* argumentName, Getter getter, BSTR* out,
                          int line) {
    SDK_TRACE_IN(traceName, SDK_TRACE_NOT_STORED);
    if (!out) return SdkReportInvalidPointer(argumentName, __FILE__, line);
    SWCharString text;
    ((*m_logonInfo).*getter)(text);
    *out = text.AllocSysString();
    const HRESULT hr = *out ? S_OK : E_OUTOFMEMORY;
    SDK_TRACE_OUT(traceName, hr, SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(out)));
    return hr;
}

HRESULT ComLogonInfo::Put(const char16_t* traceName, Setter setter, BSTR value) {
    SDK_TRACE_IN(traceName, TraceStringFromBSTR(value));
    if (!((*m_logonInfo).*setter)(WideToSWCharString(value)))
        return ReportLogonInfoError(kLogonInfoNotStored, 0, SWCharString(), IID_ISMeridorLogonInformation);
    SDK_TRACE_OUT(traceName, S_OK, TraceStringFromBSTR(value));
    return S_OK;
}

STDMETHODIMP ComLogonInfo::get_ReportedIP(BSTR* ip) {
    return Get(u"LogonInfo::get_ReportedIP", "ip", &CLogonInfo::GetReportedIP, ip, __LINE__);
}
STDMETHODIMP ComLogonInfo::put_ReportedIP(BSTR ip) {
    return Put(u"LogonInfo::put_ReportedIP", &CLogonInfo::SetReportedIP, ip);
}
STDMETHODIMP ComLogonInfo::get_ReportedHostname(BSTR* hostname) {
    return Get(u"LogonInfo::get_ReportedHostname", "hostname", &CLogonInfo::GetReportedHostname, hostname,
               __LINE__);
}
STDMETHODIMP ComLogonInfo::put_ReportedHostname(BSTR hostname) {
    return Put(u"LogonInfo::put_ReportedHostname", &CLogonInfo::SetReportedHostname, hostname);
}
STDMETHODIMP ComLogonInfo::get_ResolvedIP(BSTR* ip) {
    return Get(u"LogonInfo::get_ResolvedIP", "ip", &CLogonInfo::GetResolvedIP, ip, __LINE__);
}
STDMETHODIMP ComLogonInfo::put_ResolvedIP(BSTR ip) {
    return Put(u"LogonInfo::put_ResolvedIP", &CLogonInfo::SetResolvedIP, ip);
}
STDMETHODIMP ComLogonInfo::get_ResolvedHostname(BSTR* hostname) {
    return Get(u"LogonInfo::get_ResolvedHostname", "hostname", &CLogonInfo::GetResolvedHostname, hostname,
               __LINE__);
}
STDMETHODIMP ComLogonInfo::put_ResolvedHostname(BSTR hostname) {
    return Put(u"LogonInfo::put_ResolvedHostname", &CLogonInfo::SetResolvedHostname, hostname);
}

HRESULT CreateLogonInfoObject(ISMeridorLogonInformation** ppLogonInfo) {
    if (!ppLogonInfo) return E_POINTER;
    *ppLogonInfo = nullptr;
    ATL::CComObject<ComLogonInfo>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr)) return hr;
    hr = p->QueryInterface(IID_ISMeridorLogonInformation, reinterpret_cast<void**>(ppLogonInfo));
    if (FAILED(hr)) {
        *ppLogonInfo = nullptr;
        delete p;
    }
    return hr;
}
