#include "session/client_ping.h"
#include "session/info_session.h"
// (the COM layer's headers after it)

#include "session_uri_text.h"

#include <vector>

#include "kestrel/object_url.h"
#include "kestrel/sassert.h"
#include "plxhelper/property_names.h"
#include "trace_formatters.h"

namespace {

constexpr int kFirstURIBuffer = 1024;      // characters, terminator included
constexpr int kLargestURIBuffer = 1 << 20;  // no URI is longer

}  // namespace

Kestrel400::SWCharString SessionURIText(IMdrSession& session) {
    for (int size = kFirstURIBuffer; size <= kLargestURIBuffer; size *= 2) {
        std::vector<char16_t> buffer(static_cast<size_t>(size), u'\0');
        if (session.GetServiceURI(buffer.data(), size)) return Kestrel400::SWCharString(buffer.data());
    }
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, __LINE__, "GetServiceURI");
    return Kestrel400::SWCharString();
}

Kestrel400::SWCharString TraceStringFromOutSessionURI(const BSTR* uri) {
    const Kestrel400::SWCharString text = uri ? Kestrel400::SWCharString::FromBSTR(*uri) : Kestrel400::SWCharString();
    if (text.isEmpty()) return text;
    CObUrl url(text);
    if (!url.IsValid()) return Kestrel400::SWCharString(kTraceSecretText);
    Kestrel400::SWCharString handle;
    if (url.GetPropString(Plxlibhelper400::WP_SESSIONID_T, handle))
        url.SetPropString(Plxlibhelper400::WP_SESSIONID_T,
                          Kestrel400::SWCharString(ClientPing_impl::MaskHandle(handle.str())));
    return url.MakeURL();
}
