#include "filerepo/file_put_info.h"

#include <stdexcept>

#include "kestrel/object_url.h"

using Kestrel400::SWCharString;

namespace {

const SWCharString kPutClass(u"FRSFilePutID");
const SWCharString kRemovalClass(u"FRSFileRemovalID");
const SWCharString kFrsNameProp(u"FRSName");
const SWCharString kTransferIdProp(u"TransferID");
const SWCharString kWriterIorProp(u"FileWriterIOR");
const SWCharString kFrsUrlProp(u"FRSUrl");

}  // namespace

SWCharString MakeTransferId(const std::string& ior) {
    CObUrl url;
    url.SetPropString(kWriterIorProp, SWCharString::FromUTF8(ior));
    return url.MakeURL();
}

bool ParseTransferId(const SWCharString& text, std::string& ior) {
    const CObUrl url(text);
    SWCharString value;
    if (!url.IsValid() || !url.GetPropString(kWriterIorProp, value)) return false;
    ior = value.toUTF8();
    return true;
}

SWCharString MakePutCommitId(FilePutInfo info) {
    CObUrl url;
    url.SetClassName(kPutClass);
    url.SetPropString(kFrsNameProp, info.m_frsName);
    url.SetPropString(kTransferIdProp, MakeTransferId(info.m_transferId));
    return url.MakeURL();
}

bool ParsePutCommitId(const SWCharString& text, FilePutInfo& info) {
    const CObUrl url(text);
    if (!url.IsValid() || !url.GetClassNameW().equalsNoCase(kPutClass)) return false;
    if (!url.GetPropString(kFrsNameProp, info.m_frsName)) return false;
    SWCharString transferId;
    if (!url.GetPropString(kTransferIdProp, transferId)) return false;
    return ParseTransferId(transferId, info.m_transferId);
}

SWCharString MakeRemovalCommitId(FRSUrl url) {
    CObUrl id;
    id.SetClassName(kRemovalClass);
    id.SetPropString(kFrsUrlProp, url.MakeURL());
    return id.MakeURL();
}

bool ParseRemovalCommitId(const SWCharString& text, FRSUrl& url) {
    const CObUrl id(text);
    if (!id.IsValid() || !id.GetClassNameW().equalsNoCase(kRemovalClass)) return false;
    SWCharString value;
    if (!id.GetPropString(kFrsUrlProp, value)) return false;
    try {
        url = FRSUrl(value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
