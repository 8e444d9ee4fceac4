// InstallRootRegistry: the product's installation key, "InstallRoot" below
// the product key "Meridor" of the company key, with a further subkey
// appended when it is not empty.
#pragma once

#include "kestrel/registry.h"

class InstallRootRegistry : public Kestrel400::MeridorRegistry {
  public:
    explicit InstallRootRegistry(const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString())
        : Kestrel400::MeridorRegistry(0, u"InstallRoot") {
        appendKey(subKey);
    }
    ~InstallRootRegistry() override = default;
};
