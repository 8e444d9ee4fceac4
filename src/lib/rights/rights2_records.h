// The rights-2 stream's vocabulary: the opcodes of request records, the tags
// of reply records, the scope codes, and the two result records that replies
// are turned into.
//
// Every integer on the stream is a 32-bit unsigned value, most significant
// byte first; a string is a u32 byte count and that many bytes of UTF-8.
#pragma once

#include <cstdint>

#include "kestrel/swcharstring.h"

// One right, limit or role of a principal.
struct SecurityEntry {
    int32_t id = 0;           // the right, limit or role id
    int32_t principalId = 0;  // the principal the entry belongs to
    Kestrel400::SWCharString applicableKind;  // empty for roles
    Kestrel400::SWCharString scope;           // "this", "descendants" or empty
    int32_t value = 0;  // 1 or 0 for a right granted or denied, a limit's number, 0 for a role

    friend bool operator==(const SecurityEntry&, const SecurityEntry&) = default;
};

// One known role.
struct SecurityRoleItem {
    int32_t roleId = 0;
    Kestrel400::SWCharString cuid;

    friend bool operator==(const SecurityRoleItem&, const SecurityRoleItem&) = default;
};

namespace Rights2Stream {

// Opcodes of the request records.
enum Opcode : uint8_t {
    OpSetRight = 36,
    OpSetLimit = 37,
    OpSetRole = 38,
    OpRemoveRole = 39,
    OpRemoveRight = 40,
    OpGetExplicitRights = 41,
    OpGetExplicitLimits = 42,
    OpGetExplicitRoles = 43,
    OpGetSecurityInfoForPrincipal = 45,
    OpGetKnownRightsAndLimits = 46,
    OpGetKnownRoles = 65,
    OpRemoveRights = 71,
    OpRemoveRoles = 72,
    OpRemoveLimits = 73,
    OpRemoveLimit = 74,
};

// Tags of the reply records.
enum Tag : uint8_t {
    TagExplicitRights = 54,
    TagExplicitLimits = 55,
    TagExplicitRoles = 56,
    TagSecurityInfoForPrincipal = 62,
    TagKnownRightsAndLimits = 64,
    TagKnownRoles = 67,
};

// Scope texts travel as codes: 1 "this", 2 "descendants", 0 anything else.
// Text to code matches without regard to case.
uint32_t ScopeCodeFromText(const Kestrel400::SWCharString& scope);
// "this", "descendants", or the empty text for any other code.
Kestrel400::SWCharString ScopeTextFromCode(uint32_t code);

}  // namespace Rights2Stream
