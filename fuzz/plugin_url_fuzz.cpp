// Fuzzes the reader of a CMS's plug-in descriptions: arbitrary text (UTF-8)
// is read as an object URL and as a plug-in description without fault; a
// text that reads must render to a text that reads back to the same
// properties.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/object_url.h"
#include "session/plugin_info.h"

using Kestrel400::SWCharString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SWCharString text = SWCharString::FromUTF8(std::string(reinterpret_cast<const char*>(data), size));

    const CObUrl url(text);
    if (url.IsValid()) {
        const CObUrl again(url.MakeURL());
        if (!again.IsValid() || again.MakeURL() != url.MakeURL() ||
            again.GetClassNameW() != url.GetClassNameW())
            std::abort();
    }

    CPluginInfo info(1200);
    if (info.ParseURL(text)) {
        const SWCharString rendered = info.MakePropertiesURL();
        const CPluginInfo read(rendered, 1200);
        if (read.MakePropertiesURL() != rendered) std::abort();
    }
    return 0;
}
