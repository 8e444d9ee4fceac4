// Fuzzes the readers of commit identifiers: arbitrary text (UTF-8) is read as
// a put and as a removal commit identifier without fault. No text names an
// open transfer unless the process made it: one transfer is left open here,
// and only its own identifier may read back as a put identifier. A removal
// identifier that reads renders to one that reads back to the same URL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filerepo/file_put_info.h"

using Kestrel400::SWCharString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const SWCharString own = [] {
        FilePutInfo info;
        info.m_frsName = u"Input";
        info.m_transferId = "IOR:fuzz";
        return MakePutCommitId(info);
    }();
    const SWCharString text = SWCharString::FromUTF8(std::string(reinterpret_cast<const char*>(data), size));

    FilePutInfo put;
    if (ParsePutCommitId(text, put) && put.m_transferId != "IOR:fuzz") std::abort();

    FRSUrl url;
    if (ParseRemovalCommitId(text, url)) {
        FRSUrl again;
        if (!ParseRemovalCommitId(MakeRemovalCommitId(url), again) || again.MakeURL() != url.MakeURL()) std::abort();
    }
    std::string token;
    ParseTransferId(text, token);
    (void)own;
    return 0;
}
