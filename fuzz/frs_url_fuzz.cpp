// File repository URLs ("frs://<server>/<path>") as a server or a caller hands
// them over. A text that is no frs URL is refused with std::invalid_argument;
// an accepted one has a server, a path starting with "/", and comes back
// whole from its text form, from its folder and name, and from setting either
// to itself.
#include <cstdint>
#include <stdexcept>

#include "filerepo/frs_url.h"
#include "fuzz_input.h"

using Kestrel400::SWCharString;

namespace {

bool Same(const FRSUrl& a, const FRSUrl& b) { return a.GetServer() == b.GetServer() && a.GetPath() == b.GetPath(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::Quiet();
    const SWCharString text = FuzzInput::Utf16(data, size);
    FRSUrl url;
    try {
        url = FRSUrl(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (url.GetServer().isEmpty() || url.GetPath().isEmpty() || url.GetPath()[0] != u'/') __builtin_trap();
    if (!Same(FRSUrl(url.MakeURL()), url)) __builtin_trap();
    if (url.GetDir() + url.GetFilename() != url.GetPath()) __builtin_trap();
    if (!Same(FRSUrl(url.GetServer(), url.GetPath()), url)) __builtin_trap();
    FRSUrl named = url;
    named.SetFilename(url.GetFilename());
    FRSUrl placed = url;
    placed.SetDir(url.GetDir());
    if (!Same(named, url) || !Same(placed, url)) __builtin_trap();
    return 0;
}
