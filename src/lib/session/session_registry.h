// The registry keys the session manager reads, and the rule that chooses the
// current user's keys over the machine's.
#pragma once

#include "kestrel/registry.h"
#include "kestrel/swcharstring.h"

// Windows NT 6 or later (which this platform reports): the settings of the
// cluster-member key and of the SDK key are read from the current user's keys.
bool IsWindowsNT6OrLater();

// Company key "QXR" on the machine: the broker settings.
class QXRRegistry : public Kestrel400::CompanyRegistry {
  public:
    explicit QXRRegistry(const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString());
    ~QXRRegistry() override;
};

// Company key "SDK" on the machine.
class SDKRegistry : public Kestrel400::CompanyRegistry {
  public:
    explicit SDKRegistry(const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString());
    ~SDKRegistry() override;
};

// Company key "SDK" of the current user.
class UserSDKRegistry : public Kestrel400::UserCompanyRegistry {
  public:
    explicit UserSDKRegistry(const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString());
    ~UserSDKRegistry() override;
};

// "Meridor\CMSClusterMembers" on the machine.
class APSClusterMembersRegistry : public Kestrel400::MeridorRegistry {
  public:
    explicit APSClusterMembersRegistry(int flag = 1,
                                       const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString());
    ~APSClusterMembersRegistry() override;
};

// "Meridor\CMSClusterMembers" of the current user.
class UserAPSClusterMembersRegistry : public Kestrel400::UserCompanyRegistry {
  public:
    explicit UserAPSClusterMembersRegistry(
        const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString());
    ~UserAPSClusterMembersRegistry() override;
};

// UseSpecifiedCMS of the cluster-member key (by the rule above) equals "yes",
// in any case.
bool ReadUseSpecifiedCMS();

// ClientTimeoutInMilliSeconds under "FRS" of the SDK key (by the rule above);
// 900000 when it is missing or not an unsigned decimal number.
unsigned long ReadClientTimeoutInMilliSeconds();
