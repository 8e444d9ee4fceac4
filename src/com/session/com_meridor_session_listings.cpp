// The user session's cluster, server and service listings, its service and
// plug-in manager objects and its system information. These members are made
// by other parts of the library; until then each answers E_NOTIMPL with an
// error object, after the frame every member has (logged-off test, null
// out-pointer), and lets no exception out.
#include "com_boundary.h"
#include "com_meridor_session.h"
#include "error_reporting.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

#define SESSION_NOT_AVAILABLE(name, out)                                                                 \
    SComMethodGuard guard(this);                                                                         \
    if (IsLoggedOff()) return ReportLoggedOff();                                                         \
    SDK_TRACE_IN(name);                                                                                  \
    if (!(out)) return SDK_REPORT_INVALID_POINTER(out);                                                  \
    *(out) = nullptr;                                                                                    \
    const HRESULT hr = Boundary([&]() -> HRESULT {                                                       \
        return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgNotAvailable,         \
                                   SIMessageParams(), E_NOTIMPL);                                        \
    });                                                                                                  \
    SDK_TRACE_OUT(name, hr, TraceStringFromOutPointer(out));                                             \
    return hr

STDMETHODIMP MdCOMMeridorSession::get_ClusterMembers(ISStringEnum** members_enum) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_ClusterMembers", members_enum);
}

STDMETHODIMP MdCOMMeridorSession::get_PluginManager(ISPluginManager** pPluginManager) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_PluginManager", pPluginManager);
}

STDMETHODIMP MdCOMMeridorSession::get_Service(BSTR, BSTR, IDispatch** Service) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_Service", Service);
}

STDMETHODIMP MdCOMMeridorSession::get_SystemInfoProperties(ISSystemInfoProperties** pSystemInfoProperties) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_SystemInfoProperties", pSystemInfoProperties);
}

STDMETHODIMP MdCOMMeridorSession::get_ServerNames(ISStringEnum** property_names) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_ServerNames", property_names);
}

STDMETHODIMP MdCOMMeridorSession::get_ServiceNames(BSTR, VmServiceType, ISStringEnum** service_names) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_ServiceNames", service_names);
}

STDMETHODIMP MdCOMMeridorSession::get_AdminService(BSTR, BSTR, ISServiceAdmin** admin_service) {
    SESSION_NOT_AVAILABLE(u"MdCOMMeridorSession::get_AdminService", admin_service);
}
