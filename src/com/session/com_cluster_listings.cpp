#include "com_cluster_listings.h"

#include <vector>

#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "string_enum.h"

using Kestrel400::SWCharString;

namespace {

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

template <class List>
std::vector<SWCharString> ToVector(const List& names) {
    std::vector<SWCharString> out;
    out.reserve(names.size());
    for (const auto& name : names) out.push_back(SWCharString(name));
    return out;
}

// Whether progId names a class registered on this computer.
bool IsRegistered(const SWCharString& progId) {
    CLSID clsid = GUID_NULL;
    return SUCCEEDED(CLSIDFromProgID(progId.c_str(), &clsid));
}

}  // namespace

HRESULT CComClusterListings::GetClusterMembers(ISStringEnum** members_enum) {
    if (!members_enum) return SDK_REPORT_INVALID_POINTER(members_enum);
    *members_enum = nullptr;
    return SessionCallWithRetry(m_access, false, __FILE__, __LINE__, [&] {
        Kestrel400::SIArray<SWCharString> members;
        m_access.infoSession()->GetClusterMembers(members);
        return CreateStringEnum(members_enum, ToVector(members), m_access.Locale());
    });
}

HRESULT CComClusterListings::GetServerNames(ISStringEnum** property_names) {
    if (!property_names) return SDK_REPORT_INVALID_POINTER(property_names);
    *property_names = nullptr;
    return SessionCallWithRetry(m_access, true, __FILE__, __LINE__, [&] {
        Kestrel400::SIArray<SWCharString> names;
        m_access.infoSession()->GetServerNames(names);
        return CreateStringEnum(property_names, ToVector(names), m_access.Locale());
    });
}

HRESULT CComClusterListings::GetServiceNames(BSTR ServerName, VmServiceType type, ISStringEnum** services) {
    if (!services) return SDK_REPORT_INVALID_POINTER(services);
    *services = nullptr;
    if (type != vmServiceAllServices && type != vmServiceAdminServices)
        return ReportSessionError(kMsgInvalidArgument, E_INVALIDARG);
    const SWCharString serverName = SWCharString::FromBSTR(ServerName);
    try {
        return SessionCallWithRetry(m_access, true, __FILE__, __LINE__, [&] {
            CInfoSessionPtr session = m_access.infoSession();
            CServerPtr server =
                serverName.isEmpty() ? CServerPtr(session->GetAPSServer()) : session->GetServerFromName(serverName, false);
            if (!server) {
                Assert("server", __LINE__);
                return ReportSessionError(kMsgNoServerChosen, E_INVALIDARG);
            }
            CServer::NameList names;
            if (type == vmServiceAllServices) {
                CServer::NameList all;
                server->GetServiceNames(all);
                for (const SWCharString& name : all) {
                    SWCharString progId;
                    if (!server->GetServiceProgID(name, progId)) {
                        Assert("How can we have a service name in the map with no prog-id?", __LINE__);
                        continue;
                    }
                    if (IsRegistered(progId)) names.Add(name);
                }
            }
            server->GetAdminServiceNames(names);
            return CreateStringEnum(services, ToVector(names), m_access.Locale());
        });
    } catch (...) {
        return SdkReportUnknownException(CLSID_MeridorSession, IID_ISMeridorSession, __FILE__, __LINE__,
                                         (u"for server: " + serverName).toUTF8().c_str());
    }
}
