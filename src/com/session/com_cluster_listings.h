// CComClusterListings: the lists a user session gives of the platform around
// it, as new Strings collections owned by the caller: the members of its
// CMS cluster, the servers known to its CMS, and the services of one server
// (those whose COM classes are registered on this computer, then the
// administration services; or the administration services alone).
//
// The session (get_ClusterMembers, get_ServerNames, get_ServiceNames) opens
// the per-call frame, makes its logged-off test and traces; these members do
// the rest: the null out-pointer (42505), the look-ups, the one retry after
// a reconnect (not for the cluster members), and the reports for the
// session's class and interface. An empty server name means the CMS; any
// other, "@" included, is looked up by the session library (42176 when it
// does not know it).
#pragma once

#include "VantixMeridorLib.h"
#include "com_session_access.h"

class CComClusterListings {
  public:
    // The session's access (see SSessionAccess), once, before the first call.
    void Init(SSessionAccess access) { m_access = std::move(access); }

    HRESULT GetClusterMembers(ISStringEnum** members_enum);
    HRESULT GetServerNames(ISStringEnum** property_names);
    // A type outside VmServiceType fails with E_INVALIDARG (42503) and
    // builds nothing.
    HRESULT GetServiceNames(BSTR ServerName, VmServiceType type, ISStringEnum** services);

  private:
    SSessionAccess m_access;
};
