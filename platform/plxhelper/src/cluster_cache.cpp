#include "plxhelper/cluster_cache.h"

#include <cstring>

#include "comrt/kernel.h"

namespace Plxlibhelper400 {
namespace {

using Kestrel400::SWCharString;

const char16_t kMembersKey[] = u"CMSClusterMembers";

// Per-user keys on Windows NT 6 and later.
bool UsePerUserKey() {
    OSVERSIONINFOW info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

std::unique_ptr<Kestrel400::Registry> DefaultKey() {
    if (UsePerUserKey()) {
        auto key = std::make_unique<Kestrel400::UserCompanyRegistry>(SWCharString(u"Meridor"));
        key->appendKey(kMembersKey);
        return key;
    }
    return std::make_unique<Kestrel400::MeridorRegistry>(1, SWCharString(kMembersKey));
}

SWCharString ClusterValueName(const SWCharString& clusterName) {
    if (clusterName.startsWith(u"@")) return clusterName;
    return u"@" + clusterName;
}

// The comparison form of a member: without white space around it, lower
// case, with ":6400" when it names no port.
SWCharString MemberKey(const SWCharString& member) {
    SWCharString key = member.trimmed().toLower();
    const size_t slash = key.rfind(u'/');
    const size_t hostStart = slash == SWCharString::npos ? 0 : slash + 1;
    if (key.find(u':', hostStart) == SWCharString::npos && !key.isEmpty()) key += u":6400";
    return key;
}

bool ListHolds(const SWCharString& list, const SWCharString& wanted) {
    for (const SWCharString& item : list.split(u';')) {
        if (!item.trimmed().isEmpty() && MemberKey(item) == wanted) return true;
    }
    return false;
}

}  // namespace

MultiClusterException::MultiClusterException(const SWCharString& name,
                                             const Kestrel400::SIArray<SWCharString>& clusters)
    : m_name(name), m_clusters(clusters) {
    m_what = "CMS name " + name.toUTF8() + " matches " + std::to_string(clusters.size()) + " clusters";
}

CAPSClusterCacheManager::CAPSClusterCacheManager() : m_key(DefaultKey()) {}

CAPSClusterCacheManager::CAPSClusterCacheManager(const Kestrel400::Registry& key)
    : m_key(std::make_unique<Kestrel400::Registry>(key)) {}

CAPSClusterCacheManager::CAPSClusterCacheManager(const CAPSClusterCacheManager& other)
    : m_key(std::make_unique<Kestrel400::Registry>(*other.m_key)) {}

CAPSClusterCacheManager& CAPSClusterCacheManager::operator=(const CAPSClusterCacheManager& other) {
    if (this != &other) m_key = std::make_unique<Kestrel400::Registry>(*other.m_key);
    return *this;
}

CAPSClusterCacheManager::~CAPSClusterCacheManager() = default;

bool CAPSClusterCacheManager::UpdateCache(const SWCharString& clusterName, const SWCharString& members,
                                          bool keepExisting) {
    if (clusterName.isEmpty() || clusterName == u"@") return false;
    const SWCharString name = ClusterValueName(clusterName);
    if (keepExisting && m_key->ValueExists(name)) return true;
    return m_key->WriteValue(name, members);
}

bool CAPSClusterCacheManager::GetCachedMembers(const SWCharString& name, SWCharString& members,
                                               SWCharString& clusterName) const {
    if (name.trimmed().isEmpty()) return false;
    if (name.startsWith(u"@")) {
        SWCharString text;
        if (!m_key->ReadValue(name, text)) return false;
        members = text;
        clusterName = name;
        return true;
    }
    Kestrel400::SIArray<SWCharString> values;
    if (!m_key->EnumValues(values)) return false;
    const SWCharString wanted = MemberKey(name);
    Kestrel400::SIArray<SWCharString> found;
    SWCharString foundText;
    for (const SWCharString& value : values) {
        if (!value.startsWith(u"@")) continue;
        SWCharString text;
        if (!m_key->ReadValue(value, text) || !ListHolds(text, wanted)) continue;
        found.Add(value);
        foundText = text;
    }
    if (found.GetSize() > 1) throw MultiClusterException(name, found);
    if (found.IsEmpty()) return false;
    members = foundText;
    clusterName = found.GetAt(0);
    return true;
}

bool CAPSClusterCacheManager::RemoveCache(const SWCharString& clusterName) {
    const SWCharString name = ClusterValueName(clusterName);
    if (!m_key->ValueExists(name)) return false;
    return m_key->DeleteValue(name);
}

}  // namespace Plxlibhelper400
