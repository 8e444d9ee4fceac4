// A logon token handed to the token logon: split into the CMS (or cluster)
// name and the token text, and the name into host and port as the logon looks
// the CMS up. A token with an "@" comes back whole from its parts; a port,
// when the name gives one, is a usable port; the host never holds the ":".
#include <cstdint>

#include "fuzz_input.h"
#include "session/cms_names.h"
#include "session/logon_token.h"

using Kestrel400::SWCharString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::Quiet();
    const SWCharString token = FuzzInput::Utf16(data, size);
    SWCharString cms, text;
    IntLogonToken_impl::SplitLogonToken(token, cms, text);
    if (token.find(u'@') != SWCharString::npos) {
        if (cms.find(u'@') != SWCharString::npos) __builtin_trap();
        SWCharString cms2, text2;
        IntLogonToken_impl::SplitLogonToken(IntLogonToken_impl::MakeLogonToken(cms, text), cms2, text2);
        if (cms2 != cms || text2 != text) __builtin_trap();
    } else if (token.find(u':') == SWCharString::npos && (!cms.isEmpty() || text != token)) {
        __builtin_trap();
    }
    (void)SessionNames::IsClusterName(cms);
    (void)SessionNames::ShortCMSKey(cms);
    SWCharString host;
    int port = -1;
    switch (SessionNames::SplitNamePort(cms, host, port)) {
        case SessionNames::PortPart::Given:
            if (port < 1 || port > 65535) __builtin_trap();
            [[fallthrough]];
        case SessionNames::PortPart::Unusable:
            if (host.find(u':') != SWCharString::npos) __builtin_trap();
            break;
        case SessionNames::PortPart::Absent:
            if (host != cms || port != 0) __builtin_trap();
            break;
    }
    return 0;
}
