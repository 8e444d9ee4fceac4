// The parsers of rights-2 replies. Each walks the whole reply, record by
// record (a tag byte, then its body), and accepts only the tags of its own
// query. A reply of no bytes is a success with nothing in it.
//
// A parse is all or nothing: the first read that fails, a list that counts
// more items than the reply holds, a string that is not valid UTF-8 or a tag
// the parser does not accept ends it with a failure naming the byte position,
// and the outputs are then left exactly as they were. On success the items
// of every record are appended to the outputs in reply order
// (ParseSecurityInfoForPrincipal replaces its outputs' contents instead).
// No storage is reserved from a count the reply gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrel/containers.h"
#include "rights/rights2_records.h"

struct Rights2ParseResult {
    bool ok = true;
    size_t position = 0;           // where the failing read began
    const char* reason = nullptr;  // a fixed text; null on success

    explicit operator bool() const { return ok; }
};

// Tag 64: known right ids and known limit ids.
Rights2ParseResult ParseKnownRightsAndLimits(const uint8_t* reply, size_t length,
                                             Kestrel400::SIArray<int32_t>& rights,
                                             Kestrel400::SIArray<int32_t>& limits);
// Tag 67: the known roles.
Rights2ParseResult ParseKnownRoles(const uint8_t* reply, size_t length,
                                   Kestrel400::SIArray<SecurityRoleItem>& roles);
// Tags 54, 55 and 56: explicit rights, limits and roles, into one list.
Rights2ParseResult ParseExplicitInfo(const uint8_t* reply, size_t length,
                                     Kestrel400::SIArray<SecurityEntry>& entries);
// Tag 62: a principal's rights, limits and roles on an object.
Rights2ParseResult ParseSecurityInfoForPrincipal(const uint8_t* reply, size_t length,
                                                 Kestrel400::SIArray<SecurityEntry>& rights,
                                                 Kestrel400::SIArray<SecurityEntry>& limits,
                                                 Kestrel400::SIArray<SecurityEntry>& roles);
