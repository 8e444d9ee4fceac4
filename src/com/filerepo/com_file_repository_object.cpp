// CFileRepositoryObject.
#include "com_file_repository_object.h"

#include "error_reporting.h"
#include "filerepo/file_put_info.h"
#include "filerepo_com_support.h"
#include "scommethodguard.h"
#include "streaming_support.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

namespace {

// Carries COM calls on one repository file or directory over to the library object behind it. Most
// methods follow one frame: take the method guard, let CheckCallable refuse a missing or locked
// object, trace the entry, test the out pointer, then do the library work in a lambda given to
// FR_RUN and trace the result. Init supplies the library object, the locale and perhaps an open
// writer. An overwrite without data can replace that writer later, and the upload stream object
// receives whichever is held when it is asked for.
SWCharString TraceStringFromOutLong(const LONG* value) {
    return value ? TraceStringFromLong(*value) : SWCharString();
}

template <class T>
SWCharString TraceStringFromStreaming(T* const* value) {
    return TraceStringFromOutPointer(value);
}

}  // namespace

void CFileRepositoryObject::Init(FileRepositoryMgr::ObjectPtr object, LCID locale) {
    // Passing a nil reference also drops a writer left from an earlier Init.
    Init(object, locale, PLX_PLXftp_FileSeqWriter::_nil());
}

void CFileRepositoryObject::Init(FileRepositoryMgr::ObjectPtr object, LCID locale,
                                 PLX_PLXftp_FileSeqWriter_ptr writer) {
    SObjectLock hold(this);
    m_FileRepObject = object;
    // The caller keeps its own reference; the _var takes ownership of the duplicate and releases
    // whatever it held before.
    m_fileWriter = PLX_PLXftp_FileSeqWriter::_duplicate(writer);
    m_ObjectLocale = locale;
}

// The duplicate is made under the lock, so an overwrite that swaps the writer on another thread
// cannot release it in between. The caller owns the result and must release it.
PLX_PLXftp_FileSeqWriter_ptr CFileRepositoryObject::Writer() {
    SObjectLock hold(this);
    return PLX_PLXftp_FileSeqWriter::_duplicate(m_fileWriter.in());
}

// The missing library object is tested first, so an object that was never given one reports that
// even while it is still locked.
HRESULT CFileRepositoryObject::CheckCallable() {
    if (!m_FileRepObject) return FR_REPORT_NO_IMPLEMENTATION(m_FileRepObject);
    if (!m_internal) return Report(kMsgFRLocked, kFRLocked);
    return S_OK;
}

HRESULT CFileRepositoryObject::ReportFRException(const FRException& e) {
    return FRReportException(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject, e);
}

// Adds this class and its interface to the error, so the call sites give only the message and the
// code.
HRESULT CFileRepositoryObject::Report(unsigned int messageId, HRESULT hr) {
    return FRReport(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject, messageId, hr);
}

// The common frame of the yes/no properties. The body asks the library and runs inside FR_RUN,
// after the checks, so a getter passes just its trace name and the question. VARIANT_TRUE is -1,
// not 1, hence the explicit choice instead of a cast from bool.
template <class Body>
HRESULT CFileRepositoryObject::Flag(const char16_t* name, VARIANT_BOOL* pVal, Body&& body) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(name, SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    hr = FR_RUN(call, [&]() -> HRESULT {
        *pVal = body() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
    // The trace is given call.Traced(hr), while the caller gets hr itself.
    SDK_TRACE_OUT(name, call.Traced(hr), SDK_TRACE_STORED(hr, TraceStringFromOutBool(pVal)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::get_Readable(VARIANT_BOOL* pVal) {
    return Flag(u"CFileRepositoryObject::get_Readable", pVal, [&] { return m_FileRepObject->isReadable(); });
}

STDMETHODIMP CFileRepositoryObject::get_Writable(VARIANT_BOOL* pVal) {
    return Flag(u"CFileRepositoryObject::get_Writable", pVal, [&] { return m_FileRepObject->isWritable(); });
}

STDMETHODIMP CFileRepositoryObject::get_IsDirectory(VARIANT_BOOL* pVal) {
    return Flag(u"CFileRepositoryObject::get_IsDirectory", pVal, [&] { return m_FileRepObject->isDir(); });
}

// Answered without asking the library, so there is no FRLibraryCall here; the one failure after
// the checks is a string that cannot be allocated.
STDMETHODIMP CFileRepositoryObject::get_RootPath(BSTR* pVal) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::get_RootPath", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    *pVal = SysAllocString(u"");
    // SysAllocString was given a valid string, so null can only mean that memory ran out.
    hr = *pVal ? S_OK : Report(kMsgFRNoMemory, E_OUTOFMEMORY);
    SDK_TRACE_OUT(u"CFileRepositoryObject::get_RootPath", hr, SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pVal)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::get_LocalFilePath(BSTR* pVal) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::get_LocalFilePath", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    hr = FR_RUN(call, [&]() -> HRESULT {
        *pVal = FRNewBSTR(m_FileRepObject->getLocalFilePath());
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileRepositoryObject::get_LocalFilePath", call.Traced(hr),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pVal)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::get_Size(LONG* pVal) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::get_Size", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    hr = FR_RUN(call, [&]() -> HRESULT {
        // a size beyond a long is an error, never a truncated number
        const int64_t size = m_FileRepObject->size();
        // LONG is 32 bits and ends at 2,147,483,647. A file of 3,000,000,000 bytes therefore ends
        // in an error, and *pVal is left unwritten.
        if (!FRFitsInLong(size)) return FRReportTooLarge(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject, size);
        *pVal = static_cast<LONG>(size);
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileRepositoryObject::get_Size", call.Traced(hr), SDK_TRACE_STORED(hr, TraceStringFromOutLong(pVal)));
    return hr;
}

// Builds the byte array completely before touching the caller's VARIANT, so a failure on the way
// leaves vtData as it was. Each early exit has to destroy the array itself, since nothing else
// owns it until it is stored at the end.
HRESULT CFileRepositoryObject::CopyToBytes(VARIANT* vtData) {
    const uint32_t size = m_FileRepObject->getSize();
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, size);
    if (!array) return Report(kMsgFRNoMemory, E_OUTOFMEMORY);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return Report(kMsgFROperationFailed, E_FAIL);
    }
    // Goes in as the room available and is read afterwards as the number of bytes delivered.
    uint32_t copied = size;
    try {
        // An empty file skips the copy and yields an array of no elements.
        if (size > 0) m_FileRepObject->copyto(static_cast<uint8_t*>(data), copied);
    } catch (...) {
        // Access must end before the array can be destroyed, because a locked array is refused.
        // The exception then goes on to the FR_RUN around the caller's lambda.
        SafeArrayUnaccessData(array);
        SafeArrayDestroy(array);
        throw;
    }
    // This has to come before the resize below too: SafeArrayRedim fails while the data is being
    // accessed.
    SafeArrayUnaccessData(array);
    // the array holds what came, not what the size promised
    if (copied < size) {
        // The bound is the element count, then the lower index. If 1000 bytes were announced and
        // 600 came, the array shrinks to indexes 0 to 599.
        SAFEARRAYBOUND bound{copied, 0};
        const HRESULT hr = SafeArrayRedim(array, &bound);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return Report(kMsgFROperationFailed, hr);
        }
    }
    // Frees what the VARIANT held before, so it must arrive initialised; its type has already been
    // read by CopyTo.
    VariantClear(vtData);
    vtData->vt = VT_ARRAY | VT_UI1;
    vtData->parray = array;
    return S_OK;
}

STDMETHODIMP CFileRepositoryObject::CopyTo(VARIANT* vtData) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::CopyTo", TraceStringFromOutVariant(vtData));
    if (!vtData) return SDK_REPORT_INVALID_POINTER(vtData);
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    hr = FR_RUN(call, [&]() -> HRESULT {
        // What the caller passes in decides the form of the copy: a string, direct or by
        // reference, names a local file to write, and any other type is replaced by a byte array.
        if (vtData->vt == VT_BSTR || vtData->vt == (VT_BSTR | VT_BYREF)) {
            // A by-reference VARIANT without a string behind it becomes a null path rather than
            // being dereferenced.
            const BSTR path = vtData->vt == VT_BSTR ? vtData->bstrVal : (vtData->pbstrVal ? *vtData->pbstrVal : nullptr);
            m_FileRepObject->copyto(SWCharString::FromBSTR(path), true);
            return S_OK;
        }
        return CopyToBytes(vtData);
    });
    SDK_TRACE_OUT(u"CFileRepositoryObject::CopyTo", call.Traced(hr), TraceStringFromOutVariant(vtData));
    return hr;
}

// Serves both overwrite methods. FRPutData sorts the VARIANT into an integer, a local path or
// bytes, and withoutCommit chooses between finishing the overwrite and returning an identifier for
// a later commit. A committed overwrite passes a null commitId, which is never touched on that
// path.
HRESULT CFileRepositoryObject::OverwriteData(VARIANT vtData, bool withoutCommit, BSTR* commitId) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    // Tested before any data goes out, since an uncommitted overwrite would otherwise have nowhere
    // to put its identifier.
    if (withoutCommit && !commitId) return SDK_REPORT_INVALID_POINTER(commitId);
    FRPutData data;
    switch (data.Take(vtData)) {
        case FRByteContent::Ok:
            break;
        case FRByteContent::NotAByte:
            // Returned bare, unlike the other failures here, which go through Report.
            return E_INVALIDARG;
        case FRByteContent::NoMemory:
            return Report(kMsgFRNoMemory, E_OUTOFMEMORY);
        case FRByteContent::LockFailed:
            return Report(kMsgFROperationFailed, E_FAIL);
        default:
            FR_ASSERT("FALSE");
            return Report(kMsgFRInvalidArgument, E_INVALIDARG);
    }
    // An integer brings neither a path nor bytes; it only asks for an open writer, which makes
    // sense just for an overwrite that stays uncommitted.
    if (data.GetKind() == FRPutData::Integer && !withoutCommit) {
        SDK_TRACE_PROGRESS("Impossible here");
        FR_ASSERT("FALSE");
        return Report(kMsgFRInvalidArgument, E_INVALIDARG);
    }
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    return FR_RUN(call, [&]() -> HRESULT {
        FilePutInfo info;
        switch (data.GetKind()) {
            case FRPutData::Integer: {
                PLX_PLXftp_FileSeqWriter_var writer;
                info = m_FileRepObject->overwriteWithoutCommitAndGet(writer);
                // Locked only after the library call has returned, so other users of the object
                // lock do not wait for the server.
                SObjectLock hold(this);
                // _retn() gives up the local's ownership without releasing, and the member takes
                // it over and releases its former writer. A later get_StreamingUploadSupport hands
                // this new writer on.
                m_fileWriter = writer._retn();
                break;
            }
            case FRPutData::LocalPath:
                if (!withoutCommit) {
                    m_FileRepObject->overwrite(data.Path());
                    // The overwrite is complete, so this leaves the lambda before the identifier
                    // is built.
                    return S_OK;
                }
                info = m_FileRepObject->overwriteWithoutCommit(data.Path());
                break;
            default:
                if (!withoutCommit) {
                    m_FileRepObject->overwrite(data.Data(), data.Count());
                    return S_OK;
                }
                info = m_FileRepObject->overwriteWithoutCommit(data.Data(), data.Count());
                break;
        }
        *commitId = FRNewBSTR(MakePutCommitId(info));
        return S_OK;
    });
}

STDMETHODIMP CFileRepositoryObject::Overwrite(VARIANT vtData) {
    // Traced here, outside OverwriteData, so a call refused by CheckCallable still shows up in the
    // trace; the other methods start tracing after that check.
    SDK_TRACE_IN(u"CFileRepositoryObject::Overwrite", TraceStringFromVariant(&vtData));
    const HRESULT hr = OverwriteData(vtData, false, nullptr);
    SDK_TRACE_OUT(u"CFileRepositoryObject::Overwrite", hr, TraceStringFromVariant(&vtData));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::OverwriteWithoutCommit(VARIANT vtData, BSTR* commitId) {
    SDK_TRACE_IN(u"CFileRepositoryObject::OverwriteWithoutCommit", TraceStringFromVariant(&vtData),
                 SDK_TRACE_NOT_STORED);
    const HRESULT hr = OverwriteData(vtData, true, commitId);
    SDK_TRACE_OUT(u"CFileRepositoryObject::OverwriteWithoutCommit", hr, TraceStringFromVariant(&vtData),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(commitId)));
    return hr;
}

// Removes at once through the library; the deferred form below differs in that it only prepares an
// identifier.
STDMETHODIMP CFileRepositoryObject::Remove() {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::Remove");
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    hr = FR_RUN(call, [&]() -> HRESULT {
        m_FileRepObject->remove();
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileRepositoryObject::Remove", call.Traced(hr));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::RemoveWithoutCommit(BSTR* commitId) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::RemoveWithoutCommit", SDK_TRACE_NOT_STORED);
    if (!commitId) return SDK_REPORT_INVALID_POINTER(commitId);
    FRLibraryCall call(CLSID_FileRepositoryObject, IID_ISFileRepositoryObject);
    // Nothing is removed here. The identifier is made from the object's URL alone, and the library
    // is asked for no more than that URL.
    hr = FR_RUN(call, [&]() -> HRESULT {
        *commitId = FRNewBSTR(MakeRemovalCommitId(m_FileRepObject->getUrl()));
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileRepositoryObject::RemoveWithoutCommit", call.Traced(hr),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(commitId)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::get_StreamingSupport(ISStreamingSupport** ppStream) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::get_StreamingSupport");
    if (!ppStream) return SDK_REPORT_INVALID_POINTER(ppStream);
    ATL::CComObject<ComStreamingSupport>* stream = nullptr;
    // The caller sees kFRObjectNotCreated whatever code the creation itself gave.
    if (FAILED(SComCreateObject(&stream))) {
        SDK_TRACE_OUT(u"CFileRepositoryObject::get_StreamingSupport", kFRObjectNotCreated, SWCharString());
        return Report(kMsgFRObjectNotCreated, kFRObjectNotCreated);
    }
    // Filled before QueryInterface, so the caller never holds a stream object without its library
    // object and locale.
    stream->Init(m_FileRepObject, m_ObjectLocale);
    // QueryInterface adds the reference the caller receives and must release.
    hr = stream->QueryInterface(IID_ISStreamingSupport, reinterpret_cast<void**>(ppStream));
    SDK_TRACE_OUT(u"CFileRepositoryObject::get_StreamingSupport", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromStreaming(ppStream)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::get_StreamingUploadSupport(ISStreamingUploadSupport** ppUploadStream) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckCallable();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileRepositoryObject::get_StreamingUploadSupport");
    if (!ppUploadStream) return SDK_REPORT_INVALID_POINTER(ppUploadStream);
    ATL::CComObject<ComStreamingUploadSupport>* stream = nullptr;
    if (FAILED(SComCreateObject(&stream))) {
        SDK_TRACE_OUT(u"CFileRepositoryObject::get_StreamingUploadSupport", kFRObjectNotCreated, SWCharString());
        return Report(kMsgFRObjectNotCreated, kFRObjectNotCreated);
    }
    // Writer() returns an owned reference, and the _var releases it at the end of the method.
    // Without an open writer it is nil and is passed on as such.
    PLX_PLXftp_FileSeqWriter_var writer = Writer();
    stream->Init(m_FileRepObject, m_ObjectLocale, writer.in());
    hr = stream->QueryInterface(IID_ISStreamingUploadSupport, reinterpret_cast<void**>(ppUploadStream));
    SDK_TRACE_OUT(u"CFileRepositoryObject::get_StreamingUploadSupport", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromStreaming(ppUploadStream)));
    return hr;
}

STDMETHODIMP CFileRepositoryObject::SetInternal(VARIANT /*vtMarker*/) {
    // Kept for callers that present a marker. Access is granted by the
    // service that hands the object out (UnlockInternal), never by what a
    // caller passes; the VARIANT is not read.
    SDK_TRACE_IN(u"CFileRepositoryObject::SetInternal", SWCharString());
    SDK_TRACE_OUT(u"CFileRepositoryObject::SetInternal", S_OK, SWCharString());
    return S_OK;
}
