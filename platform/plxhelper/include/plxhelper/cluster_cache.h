// CAPSClusterCacheManager: the persistent cache of cluster member lists, so
// that a later process can reach a cluster before any of its members has
// answered. Each cluster is one text value under the registry key
// "CMSClusterMembers" of the company key "Meridor" (the current user's on
// Windows NT 6 and later, which this platform reports, else the machine's):
// the value's name is the cluster name with its leading "@", its text the
// member list exactly as the caller gave it ("cms1:6400;cms2:6400;"). Values
// whose names do not begin with "@" (the key's other settings) are not the
// cache's.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "kestrel/containers.h"
#include "kestrel/registry.h"
#include "kestrel/swcharstring.h"

namespace Plxlibhelper400 {

// A CMS name found in the member lists of more than one cluster.
class MultiClusterException : public std::exception {
  public:
    MultiClusterException(const Kestrel400::SWCharString& name,
                          const Kestrel400::SIArray<Kestrel400::SWCharString>& clusters);
    const Kestrel400::SWCharString& GetName() const { return m_name; }
    const Kestrel400::SIArray<Kestrel400::SWCharString>& GetClusters() const { return m_clusters; }
    const char* what() const noexcept override { return m_what.c_str(); }

  private:
    Kestrel400::SWCharString m_name;
    Kestrel400::SIArray<Kestrel400::SWCharString> m_clusters;
    std::string m_what;
};

class CAPSClusterCacheManager {
  public:
    // Over the key the platform rule chooses.
    CAPSClusterCacheManager();
    // Over another key (a test's, or a machine-wide one).
    explicit CAPSClusterCacheManager(const Kestrel400::Registry& key);
    CAPSClusterCacheManager(const CAPSClusterCacheManager& other);
    CAPSClusterCacheManager& operator=(const CAPSClusterCacheManager& other);
    ~CAPSClusterCacheManager();

    // Stores the member list of a cluster ("@" put in front of a name that
    // lacks it). With keepExisting a list stored before is left as it is. An
    // empty cluster name stores nothing. True when the list is stored (or kept).
    bool UpdateCache(const Kestrel400::SWCharString& clusterName, const Kestrel400::SWCharString& members,
                     bool keepExisting);

    // The stored list for a name. A cluster name ("@...") gives its own list.
    // A CMS name gives the list of the one cluster whose members include it
    // (compared without regard to case, port included; a name without a port
    // stands for port 6400); more than one such cluster raises
    // MultiClusterException. False (outputs untouched) when nothing is stored.
    bool GetCachedMembers(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& members,
                          Kestrel400::SWCharString& clusterName) const;

    // Drops a cluster's list; true when there was one.
    bool RemoveCache(const Kestrel400::SWCharString& clusterName);

    const Kestrel400::Registry& GetKey() const { return *m_key; }

  private:
    std::unique_ptr<Kestrel400::Registry> m_key;
};

}  // namespace Plxlibhelper400
