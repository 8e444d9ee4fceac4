// CFileStore: set-up, the server check, the reports and the reading methods.
#include "file_store.h"

#include "com_file_repository_object.h"
#include "error_reporting.h"
#include "file_entries.h"
#include "filerepo_com_support.h"
#include "scommethodguard.h"
#include "tolv/jtc_adopt.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

CFileStore::~CFileStore() {
    SDK_TRACE_DESTRUCTOR(this, u"CFileStore");
    Tolv1001204::JTCAdoptCurrentThread adoption;
    m_FileRepository = nullptr;
}

void CFileStore::SetFileRepository(FileRepositoryMgr::Ptr manager) { m_FileRepository = manager; }

STDMETHODIMP CFileStore::SetImplPointers(BSTR serverReference, BSTR sessionURI) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CFileStore::SetImplPointers", TraceStringFromBSTR(serverReference), TraceStringFromBSTR(sessionURI));
    if (m_FileRepository) {
        SDK_TRACE_OUT(u"CFileStore::SetImplPointers", S_OK, TraceStringFromBSTR(serverReference),
                      TraceStringFromBSTR(sessionURI));
        return S_OK;
    }
    SDK_TRACE_OUT(u"CFileStore::SetImplPointers", E_FAIL, TraceStringFromBSTR(serverReference),
                  TraceStringFromBSTR(sessionURI));
    return Report(kMsgFROperationFailed, E_FAIL);
}

STDMETHODIMP CFileStore::SetCOMSession(ISMeridorSession* pSession) {
    SDK_TRACE_IN(u"CFileStore::SetCOMSession", TraceStringFromPointer(pSession));
    VmLocale locale{};
    if (pSession && SUCCEEDED(pSession->get_Locale(&locale))) m_ObjectLocale = static_cast<LCID>(locale);
    SDK_TRACE_OUT(u"CFileStore::SetCOMSession", S_OK, TraceStringFromPointer(pSession));
    return S_OK;
}

HRESULT CFileStore::Report(unsigned int messageId, HRESULT hr) {
    return FRReport(CLSID_FileRepository, IID_ISFileRepository, messageId, hr);
}

HRESULT CFileStore::ReportFRException(const FRException& e) {
    return FRReportException(CLSID_FileRepository, IID_ISFileRepository, e);
}

HRESULT CFileStore::CheckManager() {
    return m_FileRepository ? S_OK : FR_REPORT_NO_IMPLEMENTATION(m_FileRepository);
}

HRESULT CFileStore::ValidateRepository(BSTR text, SWCharString* group) {
    *group = FRGroupOf(SWCharString::FromBSTR(text));
    try {
        if (m_FileRepository->IsServerUp(*group)) return S_OK;
    } catch (const FRException& e) {
        return ReportFRException(e);
    }
    return FRReport(CLSID_FileRepository, IID_ISFileRepository, kMsgFRServerNotUp, kFRError, *group);
}

HRESULT CFileStore::HandOut(FileRepositoryMgr::ObjectPtr impl, PLX_PLXftp_FileSeqWriter_ptr writer,
                            ISFileRepositoryObject** fileObj) {
    ATL::CComObject<CFileRepositoryObject>* object = nullptr;
    if (FAILED(SComCreateObject(&object))) return Report(kMsgFRObjectNotCreated, kFRObjectNotCreated);
    object->Init(impl, m_ObjectLocale, writer);
    // Opened here, by the service that made it, before any caller sees it.
    object->UnlockInternal();
    if (!fileObj) {
        delete object;
        return E_POINTER;
    }
    return object->QueryInterface(IID_ISFileRepositoryObject, reinterpret_cast<void**>(fileObj));
}

template <class Fetch>
HRESULT CFileStore::GroupNumber(const char16_t* name, BSTR FileRepository, LONG* pVal, Fetch&& fetch) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(name, TraceStringFromBSTR(FileRepository), SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    if (!FileRepository) return SDK_REPORT_INVALID_PARAMETER(FileRepository);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = CheckedRun(FileRepository, call, [&](const SWCharString& group) -> HRESULT {
        // a number beyond a long is an error, never a truncated number
        const int64_t value = fetch(group);
        if (!FRFitsInLong(value)) return FRReportTooLarge(CLSID_FileRepository, IID_ISFileRepository, value);
        *pVal = static_cast<LONG>(value);
        return S_OK;
    });
    SDK_TRACE_OUT(name, call.Traced(hr), TraceStringFromBSTR(FileRepository),
                  SDK_TRACE_STORED(hr, TraceStringFromLong(*pVal)));
    return hr;
}

STDMETHODIMP CFileStore::get_TotalSize(BSTR FileRepository, LONG* pVal) {
    return GroupNumber(u"CFileStore::get_TotalSize", FileRepository, pVal,
                       [&](const SWCharString& group) { return m_FileRepository->bytes(group); });
}

STDMETHODIMP CFileStore::get_Count(BSTR FileRepository, LONG* pVal) {
    return GroupNumber(u"CFileStore::get_Count", FileRepository, pVal,
                       [&](const SWCharString& group) { return static_cast<int64_t>(m_FileRepository->counts(group)); });
}

STDMETHODIMP CFileStore::Exists(BSTR Path, VARIANT_BOOL* bVal) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::Exists", TraceStringFromBSTR(Path), SDK_TRACE_NOT_STORED);
    if (!bVal) return SDK_REPORT_INVALID_POINTER(bVal);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = FR_RUN(call, [&]() -> HRESULT {
        const SWCharString path = SWCharString::FromBSTR(Path);
        // a text that is no frs URL names no file; no server is asked
        const bool found = FRIsUrl(path) && m_FileRepository->exists(FRSUrl(path));
        *bVal = found ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileStore::Exists", call.Traced(hr), TraceStringFromBSTR(Path),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBool(bVal)));
    return hr;
}

HRESULT CFileStore::GetOrCheckout(const char16_t* name, BSTR Path, ISFileRepositoryObject** fileObj, bool checkout) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(name, TraceStringFromBSTR(Path), SDK_TRACE_NOT_STORED);
    if (!fileObj) return SDK_REPORT_INVALID_POINTER(fileObj);
    if (!Path) return SDK_REPORT_INVALID_PARAMETER(Path);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = CheckedRun(Path, call, [&](const SWCharString&) -> HRESULT {
        const FRSUrl url = FRUrlFromText(SWCharString::FromBSTR(Path));
        FileRepositoryMgr::ObjectPtr impl = checkout ? m_FileRepository->checkout(url) : m_FileRepository->get(url);
        return HandOut(impl, PLX_PLXftp_FileSeqWriter::_nil(), fileObj);
    });
    SDK_TRACE_OUT(name, call.Traced(hr), TraceStringFromBSTR(Path),
                  SDK_TRACE_STORED(hr, TraceStringFromOutISFileRepositoryObject(fileObj)));
    return hr;
}

STDMETHODIMP CFileStore::Get(BSTR Path, ISFileRepositoryObject** fileObj) {
    return GetOrCheckout(u"CFileStore::Get", Path, fileObj, false);
}

STDMETHODIMP CFileStore::Checkout(BSTR Path, ISFileRepositoryObject** fileObj) {
    return GetOrCheckout(u"CFileStore::Checkout", Path, fileObj, true);
}

STDMETHODIMP CFileStore::Listing(BSTR FileRepository, BSTR Filter, ISFileEntries** FileEntries) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::Listing", TraceStringFromBSTR(FileRepository), TraceStringFromBSTR(Filter),
                 SDK_TRACE_NOT_STORED);
    if (!FileEntries) return SDK_REPORT_INVALID_POINTER(fileEntries);
    if (!FileRepository) return SDK_REPORT_INVALID_PARAMETER(FileRepository);
    if (!Filter) return SDK_REPORT_INVALID_PARAMETER(Filter);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = CheckedRun(FileRepository, call, [&](const SWCharString& group) -> HRESULT {
        const Kestrel400::SIArray<FileProp> entries =
            m_FileRepository->listing(group, SWCharString::FromBSTR(Filter));
        ATL::CComObject<CFileEntries>* collection = nullptr;
        if (FAILED(SComCreateObject(&collection))) return Report(kMsgFRObjectNotCreated, kFRObjectNotCreated);
        ATL::CComPtr<ISFileEntries> held(collection);
        const HRESULT filled = collection->InitFromListing(entries, m_ObjectLocale);
        if (FAILED(filled)) return filled;
        *FileEntries = held.Detach();
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileStore::Listing", call.Traced(hr), TraceStringFromBSTR(FileRepository),
                  TraceStringFromBSTR(Filter), SDK_TRACE_STORED(hr, TraceStringFromOutISFileEntries(FileEntries)));
    return hr;
}
