// The id string of a file repository server as its notifications carry it:
// "<friendly name>@<descriptor>" (no "@": no friendly name, the whole text is
// the descriptor). The descriptor is "<kind>.<second>[.<start time>]", the
// kind "frs"; a descriptor without a start time names a server of the older
// generation.
#pragma once

#include <cstdint>

#include "kestrel/swcharstring.h"

class FRSIDString {
  public:
    // Friendly name, server group ("Input", "Output" or the friendly name),
    // second field and start time (0 without one; the largest value for one
    // that is no number). False when the descriptor has no ".".
    static bool getInfo(const Kestrel400::SWCharString& idString, Kestrel400::SWCharString& friendlyName,
                        Kestrel400::SWCharString& group, Kestrel400::SWCharString& second, int64_t& startTime);
    // The group a friendly name belongs to.
    static Kestrel400::SWCharString GroupOf(const Kestrel400::SWCharString& friendlyName);
};
