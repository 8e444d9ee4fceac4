// The zone texts of the resource table (message ids 46000 to 46146) and the
// database zone that each stands for.
#pragma once

#include <span>

namespace Kestrel400 {

struct STimeZoneEntry {
    unsigned int resourceId;
    const char* databaseName;
};

std::span<const STimeZoneEntry> TimeZoneTable();

}  // namespace Kestrel400
