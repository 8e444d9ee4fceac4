#include "session/info_session.h"
// (the COM layer's headers after it)

#include "session_uri_text.h"

#include <vector>

#include "kestrel/sassert.h"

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
