// The error reporter.
#include "plxhelper/report_pelloran_error.h"

#include <cstdio>

#include "comrt/activation.h"
#include "comrt/bstr.h"
#include "comrt/errorinfo.h"
#include "comrt/guid.h"
#include "kestrel/sresmanager.h"

using Kestrel400::SResManager;
using Kestrel400::SWCharString;

namespace Plxlibhelper400 {
namespace {

// Falls back from the ProgID to the class id as text, and then to a fixed name. The class id takes
// 39 characters with its terminator, so it fits the buffer.
SWCharString SourceOf(REFCLSID clsid) {
    if (IsEqualGUID(clsid, GUID_NULL)) return SWCharString(u"VantixMeridor");
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) {
        SWCharString source(progId);
        CoTaskMemFree(progId);
        return source;
    }
    OLECHAR text[40] = {};
    if (StringFromGUID2(clsid, text, 40) > 0) return SWCharString(text);
    return SWCharString(u"VantixMeridor");
}

// Works on a best-effort basis: if the error object cannot be created, the thread keeps the one it
// had.
void SetThreadErrorObject(REFCLSID clsid, REFIID iid, const SWCharString& description) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return;
    SWCharString source = SourceOf(clsid);
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        // SetErrorInfo takes a reference of its own, so both pointers obtained here still have to
        // be released.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

}  // namespace

// Prefers the resource string with its parameters filled in, then the caller's text unchanged,
// then the bare numbers: E_FAIL with message 7 gives "Error 0x80004005 (message 7)". Message id 0
// skips the resource look-up. The numeric line has at most 37 characters.
SWCharString FormatPelloranMessage(unsigned int messageId, const SIMessageParams& params, HRESULT hr,
                                   const SWCharString& fallbackText) {
    SWCharString text;
    if (messageId != 0 && SResManager::FindString(messageId, 0, text))
        return SResManager::FillMessage(text, params);
    if (!fallbackText.isEmpty()) return fallbackText;
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "Error 0x%08X (message %u)", static_cast<unsigned int>(hr),
                  messageId);
    return SWCharString(fallback);
}

// Gives hr back so that a caller can report and return in one statement. With no fallback text
// here, an id without a resource string ends in the numeric line.
HRESULT ReportPelloranError(REFCLSID clsid, REFIID iid, unsigned int messageId, const SIMessageParams& params,
                            HRESULT hr) {
    try {
        SetThreadErrorObject(clsid, iid, FormatPelloranMessage(messageId, params, hr, SWCharString()));
    } catch (...) {
        // Reporting never changes the result.
    }
    return hr;
}

// The exception's own text serves as the fallback, so it is shown only when its message id has no
// resource string.
HRESULT ReportPelloranError(REFCLSID clsid, REFIID iid, const GenericClientException& e) {
    try {
        SetThreadErrorObject(
            clsid, iid,
            FormatPelloranMessage(e.get_MessageId(), e.get_MessageParams(), e.get_ErrorCode(), e.get_Text()));
    } catch (...) {
    }
    return e.get_ErrorCode();
}

}  // namespace Plxlibhelper400
