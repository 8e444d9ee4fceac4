/*
 * Turns reply bytes into ids, roles and entries. Each public parser hands ParseRecords a callback
 * that checks the tag and reads the body through the list readers into local lists, and these
 * reach the caller's outputs only when the whole reply was read. One Rights2ReplyReader serves all
 * levels of a parse and keeps the first failure, so a false from a list reader just stops further
 * reading; the verdict comes from the reader. Fields that are not wanted must still be read in
 * stream order, because that moves the position to the next one.
 */
#include "rights/rights2_reply_parser.h"

#include <iterator>
#include <utility>

#include "rights/rights2_reply_reader.h"

using Kestrel400::SIArray;
using Rights2Stream::ScopeTextFromCode;

namespace {

// The least number of bytes of one item of each list: a list whose count
// these cannot fit into the bytes left is refused before it is read.
constexpr size_t kKnownIdBytes = 4 + 4;
constexpr size_t kKnownRoleBytes = 4 + 4 + 4 + 4;
// A string counts here as the 4 bytes of its length, since it may be empty. Id, kind, scope,
// principal, skipped string and a one-byte bool make 21; a minimum above the true least size would
// refuse valid replies.
constexpr size_t kExplicitRightBytes = 4 + 4 + 4 + 4 + 4 + 1;
constexpr size_t kExplicitLimitBytes = 4 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kExplicitRoleBytes = 4 + 4 + 4 + 4;
// The last 4 is the nested detail list, which is just its count when empty, as a type byte follows
// only a count other than 0. The sum is 25.
constexpr size_t kPrincipalLimitBytes = 4 + 4 + 4 + 1 + 4 + 4 + 4;
constexpr size_t kPrincipalRightBytes = 4 + 4 + 4 + 4 + 4 + 1 + 1 + 1 + 4 + 4;
constexpr size_t kPrincipalRoleBytes = 4 + 4 + 4 + 4 + 4;
constexpr size_t kRightDetailBytes = 4 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kRoleDetailBytes = 4 + 4 + 4;

// Reads a list whose items readItem reads one at a time; false as soon as a
// read fails.
template <class ReadItem>
bool ReadList(Rights2ReplyReader& in, size_t minItemBytes, ReadItem readItem) {
    uint32_t count = 0;
    if (!in.ReadListHead(minItemBytes, count)) return false;
    // Passing the head check does not mean the items fit, since strings may make them longer than
    // the minimum. Items read before a failure stay in the parse's local list, which is then
    // dropped.
    for (uint32_t i = 0; i < count; ++i)
        if (!readItem()) return false;
    return true;
}

bool SkipU32(Rights2ReplyReader& in) {
    uint32_t ignored = 0;
    return in.ReadU32(ignored);
}

bool SkipBool(Rights2ReplyReader& in) {
    bool ignored = false;
    return in.ReadBool(ignored);
}

// An unknown code is no failure: it gives the empty text, just as code 0 does.
bool ReadScope(Rights2ReplyReader& in, Kestrel400::SWCharString& scope) {
    uint32_t code = 0;
    if (!in.ReadU32(code)) return false;
    scope = ScopeTextFromCode(code);
    return true;
}

// Nothing is kept, yet the items are walked one by one: their strings vary in length, so the count
// alone does not tell where the list ends.
bool SkipRightDetails(Rights2ReplyReader& in) {
    return ReadList(in, kRightDetailBytes, [&] {
        return SkipU32(in) && SkipU32(in) && in.SkipString() && in.SkipString() && SkipU32(in) && SkipU32(in);
    });
}

bool SkipRoleDetails(Rights2ReplyReader& in) {
    return ReadList(in, kRoleDetailBytes, [&] { return SkipU32(in) && SkipU32(in) && in.SkipString(); });
}

bool ReadKnownIds(Rights2ReplyReader& in, SIArray<int32_t>& ids) {
    return ReadList(in, kKnownIdBytes, [&] {
        int32_t id = 0;
        if (!in.ReadI32(id) || !SkipU32(in)) return false;
        ids.push_back(id);
        return true;
    });
}

bool ReadKnownRoles(Rights2ReplyReader& in, SIArray<SecurityRoleItem>& roles) {
    return ReadList(in, kKnownRoleBytes, [&] {
        SecurityRoleItem role;
        if (!in.ReadI32(role.roleId) || !in.SkipString() || !in.SkipString() || !in.ReadString(role.cuid))
            return false;
        roles.push_back(std::move(role));
        return true;
    });
}

// The principal comes after kind and scope here, whereas ReadPrincipalRights finds it directly
// after the id.
bool ReadExplicitRights(Rights2ReplyReader& in, SIArray<SecurityEntry>& entries) {
    return ReadList(in, kExplicitRightBytes, [&] {
        SecurityEntry e;
        bool granted = false;
        if (!in.ReadI32(e.id) || !in.ReadString(e.applicableKind) || !ReadScope(in, e.scope) ||
            !in.ReadI32(e.principalId) || !in.SkipString() || !in.ReadBool(granted))
            return false;
        e.value = granted ? 1 : 0;
        entries.push_back(std::move(e));
        return true;
    });
}

// The limit's number stands before the principal id; both are 32-bit, so swapping the two reads
// would still parse and give wrong entries.
bool ReadExplicitLimits(Rights2ReplyReader& in, SIArray<SecurityEntry>& entries) {
    return ReadList(in, kExplicitLimitBytes, [&] {
        SecurityEntry e;
        if (!in.ReadI32(e.id) || !in.ReadString(e.applicableKind) || !ReadScope(in, e.scope) ||
            !in.ReadI32(e.value) || !in.ReadI32(e.principalId) || !in.SkipString())
            return false;
        entries.push_back(std::move(e));
        return true;
    });
}

// Kind, scope and value keep their defaults, which is the form of a role entry.
bool ReadExplicitRoles(Rights2ReplyReader& in, SIArray<SecurityEntry>& entries) {
    return ReadList(in, kExplicitRoleBytes, [&] {
        SecurityEntry e;
        if (!in.ReadI32(e.id) || !SkipU32(in) || !in.ReadI32(e.principalId) || !in.SkipString()) return false;
        entries.push_back(std::move(e));
        return true;
    });
}

// Kind and scope stay empty in these entries, unlike those of ReadExplicitLimits.
bool ReadPrincipalLimits(Rights2ReplyReader& in, SIArray<SecurityEntry>& limits) {
    return ReadList(in, kPrincipalLimitBytes, [&] {
        SecurityEntry e;
        if (!in.ReadI32(e.id) || !in.ReadI32(e.principalId) || !in.SkipString() || !SkipBool(in) ||
            !in.ReadI32(e.value) || !SkipU32(in) || !SkipRightDetails(in))
            return false;
        limits.push_back(std::move(e));
        return true;
    });
}

// Of the three bools in a row the last one becomes the value. Both detail lists must be passed
// over, as the next right begins after them.
bool ReadPrincipalRights(Rights2ReplyReader& in, SIArray<SecurityEntry>& rights) {
    return ReadList(in, kPrincipalRightBytes, [&] {
        SecurityEntry e;
        bool granted = false;
        if (!in.ReadI32(e.id) || !in.ReadI32(e.principalId) || !in.SkipString() ||
            !in.ReadString(e.applicableKind) || !ReadScope(in, e.scope) || !SkipBool(in) || !SkipBool(in) ||
            !in.ReadBool(granted) || !SkipRightDetails(in) || !SkipRightDetails(in))
            return false;
        e.value = granted ? 1 : 0;
        rights.push_back(std::move(e));
        return true;
    });
}

// The leading number is not the role id; that one follows the principal and a skipped string.
bool ReadPrincipalRoles(Rights2ReplyReader& in, SIArray<SecurityEntry>& roles) {
    return ReadList(in, kPrincipalRoleBytes, [&] {
        SecurityEntry e;
        if (!SkipU32(in) || !in.ReadI32(e.principalId) || !in.SkipString() || !in.ReadI32(e.id) ||
            !SkipRoleDetails(in))
            return false;
        roles.push_back(std::move(e));
        return true;
    });
}

// The loop shared by the parsers: readBody reads the body of a record with
// the tag given into the parse's own lists, or answers false for a tag the
// parser does not accept (the reader still unfailed).
template <class ReadBody>
Rights2ParseResult ParseRecords(const uint8_t* reply, size_t length, ReadBody readBody) {
    Rights2ReplyReader in(reply, length);
    while (!in.AtEnd()) {
        // Taken before the tag is read, so that a refused tag is reported at its own byte and not
        // at the one after it.
        const size_t at = in.Position();
        uint8_t tag = 0;
        // The result needs no test: the reader has not failed and is not at its end, so one byte
        // is there.
        in.ReadByte(tag);
        if (!readBody(in, tag)) {
            in.Fail(at, "a record of a kind this query does not take");
            break;
        }
        // The callbacks answer true for an accepted tag even when its body could not be read, so
        // that failure is looked for here.
        if (!in.Ok()) break;
    }
    Rights2ParseResult result;
    if (!in.Ok()) {
        result.ok = false;
        result.position = in.FailurePosition();
        result.reason = in.FailureReason();
    }
    return result;
}

template <class T>
void AppendAll(SIArray<T>& to, SIArray<T>& from) {
    // Moves the items out, leaving from with its old size and emptied-out items; the callers pass
    // local lists they do not use again.
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// One right id and no limit ids take 18 bytes: tag 1, count 4, type 1, id and skipped number 8,
// then the limits' count of 0 in 4 bytes without a type byte.
Rights2ParseResult ParseKnownRightsAndLimits(const uint8_t* reply, size_t length, SIArray<int32_t>& rights,
                                             SIArray<int32_t>& limits) {
    SIArray<int32_t> newRights, newLimits;
    const Rights2ParseResult result = ParseRecords(reply, length, [&](Rights2ReplyReader& in, uint8_t tag) {
        if (tag != Rights2Stream::TagKnownRightsAndLimits) return false;
        if (ReadKnownIds(in, newRights)) ReadKnownIds(in, newLimits);
        return true;
    });
    if (result) {
        AppendAll(rights, newRights);
        AppendAll(limits, newLimits);
    }
    return result;
}

Rights2ParseResult ParseKnownRoles(const uint8_t* reply, size_t length, SIArray<SecurityRoleItem>& roles) {
    SIArray<SecurityRoleItem> newRoles;
    const Rights2ParseResult result = ParseRecords(reply, length, [&](Rights2ReplyReader& in, uint8_t tag) {
        if (tag != Rights2Stream::TagKnownRoles) return false;
        // The result can be ignored because the reader keeps the failure and ParseRecords tests it
        // after the callback.
        ReadKnownRoles(in, newRoles);
        return true;
    });
    if (result) AppendAll(roles, newRoles);
    return result;
}

// One reply may mix the three tags. The entries then share one list in reply order, and nothing in
// an entry tells which tag it came from.
Rights2ParseResult ParseExplicitInfo(const uint8_t* reply, size_t length, SIArray<SecurityEntry>& entries) {
    SIArray<SecurityEntry> newEntries;
    const Rights2ParseResult result = ParseRecords(reply, length, [&](Rights2ReplyReader& in, uint8_t tag) {
        switch (tag) {
            case Rights2Stream::TagExplicitRights: ReadExplicitRights(in, newEntries); return true;
            case Rights2Stream::TagExplicitLimits: ReadExplicitLimits(in, newEntries); return true;
            case Rights2Stream::TagExplicitRoles: ReadExplicitRoles(in, newEntries); return true;
            default: return false;
        }
    });
    if (result) AppendAll(entries, newEntries);
    return result;
}

Rights2ParseResult ParseSecurityInfoForPrincipal(const uint8_t* reply, size_t length,
                                                 SIArray<SecurityEntry>& rights, SIArray<SecurityEntry>& limits,
                                                 SIArray<SecurityEntry>& roles) {
    // Items of several records gather here first, so the outputs are replaced once with the items
    // of the whole reply and not with those of its last record.
    SIArray<SecurityEntry> newRights, newLimits, newRoles;
    const Rights2ParseResult result = ParseRecords(reply, length, [&](Rights2ReplyReader& in, uint8_t tag) {
        if (tag != Rights2Stream::TagSecurityInfoForPrincipal) return false;
        // The stream order is limits, rights, roles, which differs from the order of the
        // parameters.
        if (ReadPrincipalLimits(in, newLimits) && ReadPrincipalRights(in, newRights)) ReadPrincipalRoles(in, newRoles);
        return true;
    });
    if (result) {
        // Assigned, not appended: a reply of no bytes therefore empties all three outputs.
        rights = std::move(newRights);
        limits = std::move(newLimits);
        roles = std::move(newRoles);
    }
    return result;
}
