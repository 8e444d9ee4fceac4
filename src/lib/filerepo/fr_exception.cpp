#include "filerepo/fr_exception.h"

#include "broker/wide_string.h"
#include "filerepo/filerepo_log.h"
#include "kestrel/sresmanager.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

constexpr uint32_t kNoMessageId = 46656;

}  // namespace

FRException::FRException(uint32_t code, uint32_t messageId, const char16_t* s1, const char16_t* s2,
                         const char16_t* s3, const char16_t* s4, const char16_t* s5, const char16_t* s6,
                         const char16_t* s7, const char16_t* s8, const char16_t* s9, const char16_t* s10)
    : m_code(code), m_messageId(messageId) {
    for (const char16_t* s : {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10}) {
        if (!s) break;
        m_strings.Add(SWCharString(s));
    }
}

FRException::FRException(uint32_t code, uint32_t messageId, const SIArray<SWCharString>& strings)
    : m_code(code), m_messageId(messageId), m_strings(strings) {}

FRException::FRException(uint32_t code, uint32_t messageId, const SWCharString& s1)
    : m_code(code), m_messageId(messageId), m_strings{s1} {}

FRException::FRException(uint32_t code, uint32_t messageId, const SWCharString& s1, const SWCharString& s2)
    : m_code(code), m_messageId(messageId), m_strings{s1, s2} {}

void FRException::GetDetail(uint32_t& messageId, SIArray<SWCharString>& strings) const {
    messageId = m_messageId;
    strings = m_strings;
}

SWCharString FRException::GetMessage() const {
    return Kestrel400::SResManager::FillMessage(Kestrel400::SResManager::LoadStringW(m_messageId, 0), m_strings);
}

uint32_t FRException::HeaderIdOf(uint32_t code) {
    switch (code) {
        case 1: case 4: case 10: case 12: case 15: case 16: case 17: return 46608;
        case 2: return 46609;
        case 3: return 46632;
        case 5: case 6: case 8: case 9: case 11: return 46633;
        case 7: return 46635;
        case 13: return 46639;
        case 14: return 46640;
        default: return 46606;
    }
}

SWCharString FRException::GetFullMessage() const {
    const SIArray<SWCharString> inner{GetMessage()};
    return Kestrel400::SResManager::FillMessage(Kestrel400::SResManager::LoadStringW(HeaderIdOf(m_code), 0), inner);
}

uint32_t convertPLXToFRErrorCode(int16_t serverError) {
    switch (static_cast<uint16_t>(serverError)) {
        case 0x1901: case 0x1B05: return 9;
        case 0x1902: case 0x1A05: case 0x1B02: return 6;
        case 0x1903: return 10;
        case 0x1905: case 0x1B04: return 11;
        case 0x1904: case 0x1906: case 0x1907: case 0x1909: return 5;
        case 0x1908: return 7;
        case 0x1A03: case 0x1A04: case 0x1B01: case 0x1B03: return 19;
        case 0x1A01: case 0x1A02: case 0x1A09: case 0x1A0A: case 0x1A0B: return 18;
        case 0x1912: case 0x1A06: case 0x1A07: case 0x1B06: case 0x1B07: return 2;
        case 0x1913: return 20;
        default: return 0;
    }
}

uint32_t convertPLXToFRMessage(const PLX_plx_abuse& abuse) {
    if (abuse.messages.length() == 0) {
        FR_ASSERT("false", "convertPLXToFRMessage: Corrupted communication or improperly constructed siabuse from FRS.\n");
        return kNoMessageId;
    }
    // A server that opens with a string message gives no id: the id of a
    // message without text stands for it.
    const PLX_message_union& first = abuse.messages[0];
    if (first._d() != PLX::mt_id) return kNoMessageId;
    return static_cast<uint32_t>(first.msgId().msgId);
}

void convertPLXToFRSubsStrings(const PLX_plx_abuse& abuse, SIArray<SWCharString>& strings) {
    if (abuse.messages.length() == 0) {
        FR_ASSERT("false", "convertPLXToFRMessage: Corrupted communication or improperly constructed siabuse from FRS.\n");
        return;
    }
    const PLX_message_union& first = abuse.messages[0];
    if (first._d() != PLX::mt_id) return;
    const int count = first.msgId().num_strings;
    for (CORBA::ULong i = 1; i <= static_cast<CORBA::ULong>(count < 0 ? 0 : count) && i < abuse.messages.length();
         ++i) {
        const PLX_message_union& m = abuse.messages[i];
        if (m._d() == PLX::mt_string) {
            strings.Add(SWCharString(Broker::FromCorbaWString(m.msgString())));
        } else if (m._d() == PLX::mt_id) {
            FR_ASSERT("false", "convertPLXToFRSubsStrings: FRS is using string resources as substitution strings for messages!!\n");
        } else {
            FR_ASSERT("false", "convertPLXToFRSubsStrings: Unknown type of substitution strings\n");
        }
    }
}

FRException ConvertPLXToFRException(const PLX_plx_abuse& abuse) {
    SIArray<SWCharString> strings;
    convertPLXToFRSubsStrings(abuse, strings);
    return FRException(convertPLXToFRErrorCode(abuse.errCode), convertPLXToFRMessage(abuse), strings);
}
