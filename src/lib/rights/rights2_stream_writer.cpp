/*
 * Appends request records to m_buffer, each an opcode byte followed by its fields in a fixed
 * order. The Append methods pick the opcode and leave the layout to a few shared record writers.
 * No record length or separator is written, so a reader finds the next record only by knowing the
 * fields of each opcode, and a changed order or width would shift everything after it.
 */
#include "rights/rights2_stream_writer.h"

#include <string>

#include "rights/rights2_records.h"

using namespace Rights2Stream;

// Shifting fixes the byte order whatever the machine's own is: 258 goes out as 0, 0, 1, 2.
void Rights2RequestWriter::WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    m_buffer.insert(m_buffer.end(), bytes, bytes + 4);
}

void Rights2RequestWriter::WriteString(const Kestrel400::SWCharString& text) {
    // Converted first because the count written ahead of the text is in UTF-8 bytes, not
    // characters: a single é gives count 2 and six bytes in all.
    const std::string utf8 = text.toUTF8();
    WriteU32(static_cast<uint32_t>(utf8.size()));
    m_buffer.insert(m_buffer.end(), utf8.begin(), utf8.end());
}

// A scope text without a code is sent as 0 and raises no error here.
void Rights2RequestWriter::WriteScope(const char16_t* scope) { WriteU32(ScopeCodeFromText(scope)); }

// Ends with the scope, so that a set operation can add its value directly after it.
void Rights2RequestWriter::WriteRightRecord(uint8_t opcode, int32_t id, int32_t principalId, int32_t objectId,
                                            const char16_t* scope, const char16_t* objectType) {
    WriteByte(opcode);
    WriteId(id);
    WriteId(principalId);
    WriteId(objectId);
    WriteString(objectType);
    WriteScope(scope);
}

// The object goes before the principal, the reverse of the parameters and of WriteRightRecord:
// role 5, principal 12, object 23 are written as 5, 23, 12.
void Rights2RequestWriter::WriteRoleRecord(uint8_t opcode, int32_t roleId, int32_t principalId,
                                           int32_t objectId) {
    WriteByte(opcode);
    WriteId(roleId);
    WriteId(objectId);
    WriteId(principalId);
}

// The caller decides what the two ids mean and their order; both are plain int32_t, so the
// compiler cannot notice a swap.
void Rights2RequestWriter::WritePairRecord(uint8_t opcode, int32_t first, int32_t second) {
    WriteByte(opcode);
    WriteId(first);
    WriteId(second);
}

void Rights2RequestWriter::WriteObjectRecord(uint8_t opcode, int32_t objectId) {
    WriteByte(opcode);
    WriteId(objectId);
}

void Rights2RequestWriter::AppendSetRight(int32_t rightId, int32_t principalId, int32_t objectId,
                                          const char16_t* scope, const char16_t* objectType, bool granted) {
    WriteRightRecord(OpSetRight, rightId, principalId, objectId, scope, objectType);
    WriteBool(granted);
}

void Rights2RequestWriter::AppendSetLimit(int32_t limitId, int32_t principalId, int32_t objectId,
                                          const char16_t* scope, const char16_t* objectType, int32_t value) {
    // The value must follow the shared fields; it is the one thing that sets this layout apart
    // from that of AppendRemoveLimit.
    WriteRightRecord(OpSetLimit, limitId, principalId, objectId, scope, objectType);
    WriteId(value);
}

void Rights2RequestWriter::AppendSetRole(int32_t roleId, int32_t principalId, int32_t objectId) {
    WriteRoleRecord(OpSetRole, roleId, principalId, objectId);
}

void Rights2RequestWriter::AppendRemoveRight(int32_t rightId, int32_t principalId, int32_t objectId,
                                             const char16_t* scope, const char16_t* objectType) {
    WriteRightRecord(OpRemoveRight, rightId, principalId, objectId, scope, objectType);
}

void Rights2RequestWriter::AppendRemoveLimit(int32_t limitId, int32_t principalId, int32_t objectId,
                                             const char16_t* scope, const char16_t* objectType) {
    WriteRightRecord(OpRemoveLimit, limitId, principalId, objectId, scope, objectType);
}

void Rights2RequestWriter::AppendRemoveRole(int32_t roleId, int32_t principalId, int32_t objectId) {
    WriteRoleRecord(OpRemoveRole, roleId, principalId, objectId);
}

// Names no right id, just the principal and then the object.
void Rights2RequestWriter::AppendRemoveRights(int32_t principalId, int32_t objectId) {
    WritePairRecord(OpRemoveRights, principalId, objectId);
}

void Rights2RequestWriter::AppendRemoveLimits(int32_t principalId, int32_t objectId) {
    WritePairRecord(OpRemoveLimits, principalId, objectId);
}

void Rights2RequestWriter::AppendRemoveRoles(int32_t principalId, int32_t objectId) {
    WritePairRecord(OpRemoveRoles, principalId, objectId);
}

void Rights2RequestWriter::AppendGetExplicitRights(int32_t objectId) {
    WriteObjectRecord(OpGetExplicitRights, objectId);
}

void Rights2RequestWriter::AppendGetExplicitLimits(int32_t objectId) {
    WriteObjectRecord(OpGetExplicitLimits, objectId);
}

void Rights2RequestWriter::AppendGetExplicitRoles(int32_t objectId) {
    WriteObjectRecord(OpGetExplicitRoles, objectId);
}

void Rights2RequestWriter::AppendGetKnownRightsAndLimits(int32_t objectId) {
    WriteObjectRecord(OpGetKnownRightsAndLimits, objectId);
}

// The whole record is this one byte, as the query takes no ids.
void Rights2RequestWriter::AppendGetKnownRoles() { WriteByte(OpGetKnownRoles); }

// The object comes first here, while the removals that share WritePairRecord put the principal
// first.
void Rights2RequestWriter::AppendGetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId) {
    WritePairRecord(OpGetSecurityInfoForPrincipal, objectId, principalId);
}
