#include "filerepo/file_put_info.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "filerepo/random_text.h"
#include "kestrel/object_url.h"

using Kestrel400::SWCharString;

namespace {

const SWCharString kPutClass(u"FRSFilePutID");
const SWCharString kRemovalClass(u"FRSFileRemovalID");
const SWCharString kFrsNameProp(u"FRSName");
const SWCharString kTransferIdProp(u"TransferID");
const SWCharString kTokenProp(u"TransferToken");
const SWCharString kFrsUrlProp(u"FRSUrl");
constexpr std::size_t kTokenBytes = 16;

struct Table {
    std::mutex lock;
    std::map<std::string, FilePutInfo> byToken;
    std::map<std::string, std::string> tokenOfWriter;
};

Table& TheTable() {
    static Table* table = new Table;  // used until the process ends
    return *table;
}

std::string NewToken() { return RandomHex(kTokenBytes); }

bool IsToken(const std::string& text) {
    if (text.size() != 2 * kTokenBytes) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::string OpenTransfers::Register(const FilePutInfo& info) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto known = t.tokenOfWriter.find(info.m_transferId);
    if (known != t.tokenOfWriter.end()) return known->second;
    std::string token = NewToken();
    while (t.byToken.count(token)) token = NewToken();
    t.byToken[token] = info;
    t.tokenOfWriter[info.m_transferId] = token;
    return token;
}

bool OpenTransfers::Find(const std::string& token, FilePutInfo& info) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byToken.find(token);
    if (it == t.byToken.end()) return false;
    info = it->second;
    return true;
}

bool OpenTransfers::Take(const std::string& transferId) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto known = t.tokenOfWriter.find(transferId);
    if (known == t.tokenOfWriter.end()) return false;
    t.byToken.erase(known->second);
    t.tokenOfWriter.erase(known);
    return true;
}

std::size_t OpenTransfers::Count() {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.byToken.size();
}

SWCharString MakeTransferId(const std::string& token) {
    CObUrl url;
    url.SetPropString(kTokenProp, SWCharString(token));
    return url.MakeURL();
}

bool ParseTransferId(const SWCharString& text, std::string& token) {
    const CObUrl url(text);
    SWCharString value;
    if (!url.IsValid() || !url.GetPropString(kTokenProp, value)) return false;
    token = value.toUTF8();
    return true;
}

SWCharString MakePutCommitId(FilePutInfo info) {
    CObUrl url;
    url.SetClassName(kPutClass);
    url.SetPropString(kFrsNameProp, info.m_frsName);
    url.SetPropString(kTransferIdProp, MakeTransferId(OpenTransfers::Register(info)));
    return url.MakeURL();
}

bool ParsePutCommitId(const SWCharString& text, FilePutInfo& info) {
    const CObUrl url(text);
    if (!url.IsValid() || !url.GetClassNameW().equalsNoCase(kPutClass)) return false;
    SWCharString frsName;
    SWCharString transferId;
    if (!url.GetPropString(kFrsNameProp, frsName) || !url.GetPropString(kTransferIdProp, transferId)) return false;
    std::string token;
    if (!ParseTransferId(transferId, token) || !IsToken(token)) return false;
    FilePutInfo open;
    if (!OpenTransfers::Find(token, open) || !open.m_frsName.equalsNoCase(frsName)) return false;
    info = open;
    return true;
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
