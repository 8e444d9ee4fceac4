#include "session/session_registry.h"

#include <cstdint>
#include <cstring>

#include "comrt/kernel.h"
#include "kestrel/swcharstring_conv.h"

using Kestrel400::SWCharString;

namespace {

// The extended version block (284 bytes): the basic block and five fields.
struct VersionInfoEx {
    OSVERSIONINFOW basic;
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(VersionInfoEx) == 284, "version blocks");

const char16_t kMembersKey[] = u"CMSClusterMembers";

}  // namespace

bool IsWindowsNT6OrLater() {
    VersionInfoEx info;
    std::memset(&info, 0, sizeof info);
    info.basic.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info.basic)) {
        std::memset(&info, 0, sizeof info);
        info.basic.dwOSVersionInfoSize = sizeof info.basic;
        if (!GetVersionExW(&info.basic)) return false;
    }
    return info.basic.dwPlatformId == VER_PLATFORM_WIN32_NT && info.basic.dwMajorVersion >= 6;
}

QXRRegistry::QXRRegistry(const SWCharString& subKey) : CompanyRegistry(SWCharString(u"QXR"), 1) {
    appendKey(subKey);
}
QXRRegistry::~QXRRegistry() = default;

SDKRegistry::SDKRegistry(const SWCharString& subKey) : CompanyRegistry(SWCharString(u"SDK"), 1) {
    appendKey(subKey);
}
SDKRegistry::~SDKRegistry() = default;

UserSDKRegistry::UserSDKRegistry(const SWCharString& subKey) : UserCompanyRegistry(SWCharString(u"SDK")) {
    appendKey(subKey);
}
UserSDKRegistry::~UserSDKRegistry() = default;

APSClusterMembersRegistry::APSClusterMembersRegistry(int flag, const SWCharString& subKey)
    : MeridorRegistry(flag, SWCharString(kMembersKey)) {
    appendKey(subKey);
}
APSClusterMembersRegistry::~APSClusterMembersRegistry() = default;

UserAPSClusterMembersRegistry::UserAPSClusterMembersRegistry(const SWCharString& subKey)
    : UserCompanyRegistry(SWCharString(u"Meridor")) {
    appendKey(kMembersKey);
    appendKey(subKey);
}
UserAPSClusterMembersRegistry::~UserAPSClusterMembersRegistry() = default;

bool ReadUseSpecifiedCMS() {
    SWCharString value;
    if (IsWindowsNT6OrLater())
        UserAPSClusterMembersRegistry().ReadValue(u"UseSpecifiedCMS", value);
    else
        APSClusterMembersRegistry(1).ReadValue(u"UseSpecifiedCMS", value);
    return value.equalsNoCase(u"yes");
}

unsigned long ReadClientTimeoutInMilliSeconds() {
    const SWCharString name(u"ClientTimeoutInMilliSeconds");
    const SWCharString fallback(u"900000");
    SWCharString text;
    if (IsWindowsNT6OrLater())
        UserSDKRegistry(u"FRS").ReadValue(name, text, fallback);
    else
        SDKRegistry(u"FRS").ReadValue(name, text, fallback);
    uint32_t ms = 0;  // 32 bits, as on the platform: text beyond them is unreadable
    if (!Kestrel400::SWCharStringConv::FromString(text, ms)) return 900000;
    return ms;
}
