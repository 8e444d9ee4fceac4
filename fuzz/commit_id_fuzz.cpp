// Fuzzes the readers of commit identifiers: arbitrary text (UTF-8) is read as
// a put, as a transfer and as a removal commit identifier without fault. An
// identifier that reads renders to one that reads back to the same content
// (whether its writer may be contacted is the manager's check, not the
// reader's).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filerepo/file_put_info.h"

using Kestrel400::SWCharString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SWCharString text = SWCharString::FromUTF8(std::string(reinterpret_cast<const char*>(data), size));

    FilePutInfo put;
    if (ParsePutCommitId(text, put)) {
        FilePutInfo again;
        if (!ParsePutCommitId(MakePutCommitId(put), again) || again.m_frsName != put.m_frsName ||
            again.m_transferId != put.m_transferId)
            std::abort();
    }

    FRSUrl url;
    if (ParseRemovalCommitId(text, url)) {
        FRSUrl again;
        if (!ParseRemovalCommitId(MakeRemovalCommitId(url), again) || again.MakeURL() != url.MakeURL()) std::abort();
    }
    std::string ior;
    if (ParseTransferId(text, ior)) {
        std::string again;
        if (!ParseTransferId(MakeTransferId(ior), again) || again != ior) std::abort();
    }
    return 0;
}
