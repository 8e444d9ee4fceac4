// Rights2RequestWriter: appends rights-2 request records to a byte buffer it
// does not own. The primitives write the stream's encodings; the Append...
// encoders write one record each (opcode, then its fields). Ids and texts go
// out unchanged; a null text is the empty text; a scope text is sent as its
// code. Writing fails only when memory runs out.
//
// The fake CMS writes its replies with the same primitives.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrel/swcharstring.h"

class Rights2RequestWriter {
  public:
    typedef std::vector<uint8_t> Bytes;

    explicit Rights2RequestWriter(Bytes& buffer) : m_buffer(buffer) {}

    void WriteByte(uint8_t value) { m_buffer.push_back(value); }
    void WriteBool(bool value) { m_buffer.push_back(value ? 1 : 0); }
    void WriteU32(uint32_t value);
    // The text's UTF-8 byte count, then its bytes (no terminator).
    void WriteString(const Kestrel400::SWCharString& text);

    void AppendSetRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType, bool granted);
    void AppendSetLimit(int32_t limitId, int32_t principalId, int32_t objectId, const char16_t* scope,
                        const char16_t* objectType, int32_t value);
    // Role records carry the object id before the principal id.
    void AppendSetRole(int32_t roleId, int32_t principalId, int32_t objectId);
    void AppendRemoveRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                           const char16_t* objectType);
    void AppendRemoveLimit(int32_t limitId, int32_t principalId, int32_t objectId, const char16_t* scope,
                           const char16_t* objectType);
    void AppendRemoveRole(int32_t roleId, int32_t principalId, int32_t objectId);
    void AppendRemoveRights(int32_t principalId, int32_t objectId);
    void AppendRemoveLimits(int32_t principalId, int32_t objectId);
    void AppendRemoveRoles(int32_t principalId, int32_t objectId);
    void AppendGetExplicitRights(int32_t objectId);
    void AppendGetExplicitLimits(int32_t objectId);
    void AppendGetExplicitRoles(int32_t objectId);
    void AppendGetKnownRightsAndLimits(int32_t objectId);
    void AppendGetKnownRoles();
    void AppendGetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId);

  private:
    void WriteId(int32_t id) { WriteU32(static_cast<uint32_t>(id)); }
    void WriteScope(const char16_t* scope);
    void WriteRightRecord(uint8_t opcode, int32_t id, int32_t principalId, int32_t objectId,
                          const char16_t* scope, const char16_t* objectType);
    void WriteRoleRecord(uint8_t opcode, int32_t roleId, int32_t principalId, int32_t objectId);
    void WritePairRecord(uint8_t opcode, int32_t first, int32_t second);
    void WriteObjectRecord(uint8_t opcode, int32_t objectId);

    Bytes& m_buffer;
};
