// FRException: the file repository's one exception. An error code that
// classifies the failure, the resource id of its message and the texts of the
// message's "%1", "%2", ... A server's plx_abuse becomes one through the
// conversions below.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"
#include "names.h"

class FRException {
  public:
    FRException(uint32_t code, uint32_t messageId, const char16_t* s1 = nullptr, const char16_t* s2 = nullptr,
                const char16_t* s3 = nullptr, const char16_t* s4 = nullptr, const char16_t* s5 = nullptr,
                const char16_t* s6 = nullptr, const char16_t* s7 = nullptr, const char16_t* s8 = nullptr,
                const char16_t* s9 = nullptr, const char16_t* s10 = nullptr);
    FRException(uint32_t code, uint32_t messageId, const Kestrel400::SIArray<Kestrel400::SWCharString>& strings);
    // With one or two texts given as strings.
    FRException(uint32_t code, uint32_t messageId, const Kestrel400::SWCharString& s1);
    FRException(uint32_t code, uint32_t messageId, const Kestrel400::SWCharString& s1,
                const Kestrel400::SWCharString& s2);
    FRException(const FRException&) = default;
    FRException& operator=(const FRException&) = default;
    virtual ~FRException() = default;

    uint32_t GetErrorCode() const { return m_code; }
    uint32_t GetMessageId() const { return m_messageId; }
    const Kestrel400::SIArray<Kestrel400::SWCharString>& GetStrings() const { return m_strings; }

    virtual void GetDetail(uint32_t& messageId, Kestrel400::SIArray<Kestrel400::SWCharString>& strings) const;
    // The message with its texts filled in.
    virtual Kestrel400::SWCharString GetMessage() const;
    // The message inside the header of its error code.
    virtual Kestrel400::SWCharString GetFullMessage() const;

    // The header message id of an error code.
    static uint32_t HeaderIdOf(uint32_t code);

  private:
    uint32_t m_code;
    uint32_t m_messageId;
    Kestrel400::SIArray<Kestrel400::SWCharString> m_strings;
};

// The error code of a server error number (0 for a number not in the map).
uint32_t convertPLXToFRErrorCode(int16_t serverError);
// The message id of a server exception: that of its first message.
uint32_t convertPLXToFRMessage(const PLX_plx_abuse& abuse);
// Appends the substitution strings that follow the server exception's first
// message.
void convertPLXToFRSubsStrings(const PLX_plx_abuse& abuse, Kestrel400::SIArray<Kestrel400::SWCharString>& strings);
// The usual conversion of a server exception.
FRException ConvertPLXToFRException(const PLX_plx_abuse& abuse);

// Server error numbers that mean "try another server".
inline bool IsRetriedServerError(int16_t serverError) { return serverError == 0x1912 || serverError == 0x1913; }
// Error codes that a transfer tries again on another server.
inline bool IsRetriedFRCode(uint32_t code) { return code == 2 || code == 3 || code == 20; }
