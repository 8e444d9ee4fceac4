// The user session's cluster, server and service listings, its service and
// plug-in manager objects and its system information: after the frame every
// member has (logged-off test, null out-pointer, entry and exit lines) each
// hands the work to its helper, which it gives the session's access, and
// lets no exception out.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
#include "session/server.h"
// (the COM layer's headers after it)

#include "com_boundary.h"
#include "com_cluster_listings.h"
#include "com_meridor_session.h"
#include "com_meridor_session_frame.h"
#include "com_plugin_mgr.h"
#include "com_service_object.h"
#include "com_session_access.h"
#include "com_system_info.h"

using Plxlibhelper400::GenericClientException;

namespace {

// What the helpers borrow of the session; the library session is fetched
// anew on every call.
SSessionAccess AccessOf(MdCOMMeridorSession* session) {
    SSessionAccess access;
    access.infoSession = [session] { return session->ImplInfoSessionPtr(); };
    access.tryReconnect = [session](const GenericClientException& e) { return session->TryReconnect(e); };
    access.locale = [session] { return session->GetObjectLocale(); };
    access.comSession = static_cast<ISMeridorSession*>(session);
    return access;
}

template <class Helper>
Helper HelperOf(MdCOMMeridorSession* session) {
    Helper helper;
    helper.Init(AccessOf(session));
    return helper;
}

}  // namespace

// The frame, then body's result (exceptions reported) and the exit line.
#define SESSION_LISTING(name, out, body)                        \
    SESSION_METHOD_FRAME(name, out);                            \
    const HRESULT hr = Boundary([&]() -> HRESULT { return body; }); \
    SDK_TRACE_OUT(name, hr, TraceStringFromOutPointer(out));    \
    return hr

STDMETHODIMP MdCOMMeridorSession::get_ClusterMembers(ISStringEnum** members_enum) {
    SESSION_LISTING(u"MdCOMMeridorSession::get_ClusterMembers", members_enum,
                    HelperOf<CComClusterListings>(this).GetClusterMembers(members_enum));
}

STDMETHODIMP MdCOMMeridorSession::get_PluginManager(ISPluginManager** pPluginManager) {
    SESSION_LISTING(u"MdCOMMeridorSession::get_PluginManager", pPluginManager,
                    HelperOf<CComPluginManagerFactory>(this).GetPluginManager(pPluginManager));
}

STDMETHODIMP MdCOMMeridorSession::get_Service(BSTR ServerName, BSTR ServiceName, IDispatch** Service) {
    SObjectLock hold(this);
    SESSION_LISTING(u"MdCOMMeridorSession::get_Service", Service,
                    HelperOf<CComServiceFactory>(this).GetService(ServerName, ServiceName, Service));
}

STDMETHODIMP MdCOMMeridorSession::get_SystemInfoProperties(ISSystemInfoProperties** pSystemInfoProperties) {
    SESSION_LISTING(u"MdCOMMeridorSession::get_SystemInfoProperties", pSystemInfoProperties,
                    GetSessionSystemInfoProperties(AccessOf(this), pSystemInfoProperties));
}

STDMETHODIMP MdCOMMeridorSession::get_ServerNames(ISStringEnum** property_names) {
    SESSION_LISTING(u"MdCOMMeridorSession::get_ServerNames", property_names,
                    HelperOf<CComClusterListings>(this).GetServerNames(property_names));
}

STDMETHODIMP MdCOMMeridorSession::get_ServiceNames(BSTR ServerName, VmServiceType type,
                                                   ISStringEnum** service_names) {
    SESSION_LISTING(u"MdCOMMeridorSession::get_ServiceNames", service_names,
                    HelperOf<CComClusterListings>(this).GetServiceNames(ServerName, type, service_names));
}
