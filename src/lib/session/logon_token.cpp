#include "session/logon_token.h"

#include <limits>
#include <string>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "session/session_status.h"
#include "session/wire_call_failure.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::SIMessageParams;

namespace {

constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0x80042A09u);
constexpr unsigned int kMsgBufferTooSmall = 46701;
constexpr unsigned int kMsgInvalidToken = 42010;
constexpr unsigned int kMsgInvalidArgument = 42503;
constexpr CORBA::ULong kMinutesPerDay = 1440;

void Assert(const char* text, int line, const SWCharString& message = SWCharString()) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(SWCharString(__FILE__), line, SWCharString(text), message);
}

[[noreturn]] void ThrowBufferTooSmall(int line) {
    Plxlibhelper400::ThrowGenericClientException(kBufferTooSmall, kMsgBufferTooSmall, SIMessageParams(),
                                                 u"The buffer is too small.", __FILE__, line);
}

[[noreturn]] void ThrowInvalidValidity(int line) {
    Plxlibhelper400::ThrowGenericClientException(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, kMsgInvalidArgument,
                                                 SIMessageParams(), u"One or more arguments are invalid.",
                                                 __FILE__, line);
}

int32_t MappedStatus(CORBA::ULong status, int line) {
    if (status != PLX_PLXs_S_OK) Assert("retStatus == SI_S_OK", line);
    return MapSessionStatus(status);
}

// Token octets as text: the system's 8-bit text is UTF-8.
SWCharString OctetsAsText(const PLX_PLXs_Buffer& octets) {
    std::string narrow(octets.length(), '\0');
    for (CORBA::ULong i = 0; i < octets.length(); ++i) narrow[i] = static_cast<char>(octets[i]);
    return SWCharString::FromUTF8(narrow);
}

// Writes text and its terminator; the caller has checked that it fits.
void WriteText(const SWCharString& text, char16_t* buffer) {
    text.str().copy(buffer, text.length());
    buffer[text.length()] = u'\0';
}

}  // namespace

IntLogonToken_impl::IntLogonToken_impl(const SWCharString& cmsName, PLX_PLXs_Session_ptr session,
                                       PLX_PLXs_SessionEx_ptr sessionEx, Kestrel400::CRefCount* owner)
    : m_pISession(PLX_PLXs_Session::_duplicate(session)),
      m_pISessionEx(PLX_PLXs_SessionEx::_duplicate(sessionEx)),
      m_owner(Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount>::AddRef(owner)),
      m_cmsName(cmsName) {}

IntLogonToken_impl::~IntLogonToken_impl() = default;

SWCharString IntLogonToken_impl::MakeLogonToken(const SWCharString& cmsName, const SWCharString& tokenText) {
    SWCharString token = cmsName;
    token += u'@';
    token += tokenText;
    return token;
}

void IntLogonToken_impl::SplitLogonToken(const SWCharString& token, SWCharString& cmsName,
                                         SWCharString& tokenText) {
    SWCharString::size_type separator = token.find(u'@');
    if (separator == SWCharString::npos) separator = token.find(u':');
    if (separator == SWCharString::npos) {
        cmsName = SWCharString();
        tokenText = token;
        return;
    }
    cmsName = token.substr(0, separator);
    tokenText = token.substr(separator + 1);
}

CORBA::ULong IntLogonToken_impl::ValidityMinutes(int32_t validDays) {
    if (validDays < 0) ThrowInvalidValidity(__LINE__);
    constexpr CORBA::ULong kLongest = std::numeric_limits<CORBA::ULong>::max();
    const CORBA::ULong days = static_cast<CORBA::ULong>(validDays);
    return days > kLongest / kMinutesPerDay ? kLongest : days * kMinutesPerDay;
}

bool IntLogonToken_impl::CopyLogonTokenToBuffer(const CORBA::WChar* tokenText, char16_t* buffer,
                                                int32_t size) const {
    const SWCharString text(Broker::FromCorbaWString(tokenText));
    if (size < 0 || (text.length() + 1) + (m_cmsName.length() + 1) >= static_cast<size_t>(size))
        ThrowBufferTooSmall(__LINE__);
    WriteText(MakeLogonToken(m_cmsName, text), buffer);
    return true;
}

int32_t IntLogonToken_impl::RequestTokenEx(const char16_t* clientComputer, CORBA::ULong validMinutes,
                                           int32_t validLogons, char16_t* buffer, int32_t size) {
    try {
        CORBA::WString_var computer = Broker::NewCorbaWString(clientComputer);
        CORBA::WString_var token;
        const CORBA::ULong status = m_pISessionEx->GetLogonTokenEx(
            computer.in(), validMinutes, static_cast<CORBA::ULong>(validLogons), token.out());
        CopyLogonTokenToBuffer(token.in(), buffer, size);
        return MappedStatus(status, __LINE__);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntLogonToken_impl::GetLogonToken(const char16_t* clientComputer, int32_t validDays, int32_t validLogons,
                                          char16_t* buffer, int32_t size) {
    const CORBA::ULong minutes = ValidityMinutes(validDays);
    if (!CORBA::is_nil(m_pISessionEx)) return RequestTokenEx(clientComputer, minutes, validLogons, buffer, size);
    try {
        CORBA::WString_var computer = Broker::NewCorbaWString(clientComputer);
        PLX_PLXs_Buffer_var octets;
        const CORBA::ULong status = m_pISession->GetLogonToken(
            computer.in(), static_cast<CORBA::ULong>(validDays), static_cast<CORBA::ULong>(validLogons),
            octets.out());
        if (size < 0 || m_cmsName.length() + octets->length() + 1 >= static_cast<size_t>(size))
            ThrowBufferTooSmall(__LINE__);
        WriteText(MakeLogonToken(m_cmsName, OctetsAsText(octets.in())), buffer);
        return MappedStatus(status, __LINE__);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntLogonToken_impl::GetLogonTokenEx(const char16_t* clientComputer, int32_t validMinutes,
                                            int32_t validLogons, char16_t* buffer, int32_t size) {
    if (CORBA::is_nil(m_pISessionEx)) {
        Assert("!CORBA_is_nil(m_pISessionEx)", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    if (validMinutes < 0) ThrowInvalidValidity(__LINE__);
    return RequestTokenEx(clientComputer, static_cast<CORBA::ULong>(validMinutes), validLogons, buffer, size);
}

int32_t IntLogonToken_impl::GetV7LogonToken(const char16_t* clientComputer, char16_t* buffer, int32_t size) {
    try {
        CORBA::WString_var computer = Broker::NewCorbaWString(clientComputer);
        PLX_PLXs_Buffer_var octets;
        const CORBA::ULong status = m_pISession->GetV7LogonToken(computer.in(), octets.out());
        if (size < 0 || octets->length() >= static_cast<CORBA::ULong>(size)) ThrowBufferTooSmall(__LINE__);
        WriteText(OctetsAsText(octets.in()), buffer);
        return MapSessionStatus(status);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntLogonToken_impl::ReleaseToken(const char16_t* token) {
    const SWCharString whole(token);
    const SWCharString::size_type at = whole.find(u'@');
    const SWCharString text = at == SWCharString::npos ? SWCharString() : whole.substr(at + 1);
    if (text.isEmpty()) {
        if (SessionLoggingOn())
            Assert("false", __LINE__,
                   u"IntLogonToken_impl::ReleaseToken - IDS_ERR_S_INVALID_TOKEN on " +
                       SWCharString(whole.length(), u'*'));
        Plxlibhelper400::ThrowGenericClientException(Plxlibhelper400::PLX_E_SESSION_SDK_FAILURE, kMsgInvalidToken,
                                                     SIMessageParams(),
                                                     u"logon token is invalid on the client side.", __FILE__,
                                                     __LINE__);
    }
    try {
        if (!CORBA::is_nil(m_pISessionEx)) {
            CORBA::WString_var wire = Broker::NewCorbaWString(text.str());
            return MappedStatus(m_pISessionEx->ReleaseTokenEx(wire.in()), __LINE__);
        }
        const std::string narrow = text.toUTF8();
        PLX_PLXs_Buffer octets;
        octets.length(static_cast<CORBA::ULong>(narrow.size()));
        for (CORBA::ULong i = 0; i < octets.length(); ++i) octets[i] = static_cast<CORBA::Octet>(narrow[i]);
        return MapSessionStatus(m_pISession->ReleaseToken(octets));
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}
