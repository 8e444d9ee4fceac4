// ComStreamingSupport and ComStreamingUploadSupport.
#include "streaming_support.h"

#include "error_reporting.h"
#include "filerepo_com_support.h"
#include "scommethodguard.h"
#include "trace_macros.h"

namespace {

// Destroys an array unless it is handed out.
class ArrayHolder {
  public:
    explicit ArrayHolder(SAFEARRAY* array) : m_array(array) {}
    // SafeArrayDestroy refuses an array that is still locked, so code that locks the held array
    // must unlock it before the holder goes out of scope.
    ~ArrayHolder() {
        if (m_array && FAILED(SafeArrayDestroy(m_array))) FR_ASSERT("SUCCEEDED(SafeArrayDestroy(psa))");
    }
    ArrayHolder(const ArrayHolder&) = delete;
    ArrayHolder& operator=(const ArrayHolder&) = delete;
    SAFEARRAY* get() const { return m_array; }
    // Ownership passes to the caller, and the destructor then finds null and does nothing.
    SAFEARRAY* release() {
        SAFEARRAY* a = m_array;
        m_array = nullptr;
        return a;
    }

  private:
    SAFEARRAY* m_array;
};

}  // namespace

bool ComStreamingSupport::Init(FileRepositoryMgr::ObjectPtr object, LCID locale) {
    m_FileRepObject = object;
    m_ObjectLocale = locale;
    m_endOfFile = false;
    return true;
}

HRESULT ComStreamingSupport::ReportFRException(const FRException& e) {
    return FRReportException(CLSID_StreamingSupport, IID_ISStreamingSupport, e);
}

// Allocates a full chunk, lets the library fill it in place, then trims it to the bytes delivered.
// With full reads, a file of 150000 bytes gives 65536, 65536 and 18928 bytes, then empty arrays. A
// file of exactly 131072 bytes gives two full chunks, and only the third call, delivering 0 bytes,
// finds the end.
STDMETHODIMP ComStreamingSupport::get_Next(VARIANT* pBytes) {
    SComMethodGuard guard(this);
    if (!m_FileRepObject) return FR_REPORT_NO_IMPLEMENTATION(m_FileRepObject);
    SDK_TRACE_IN(u"ComStreamingSupport::get_Next", TraceStringFromOutVariant(pBytes));
    if (!pBytes) return SDK_REPORT_INVALID_POINTER(pBytes);
    const uint32_t chunk = FileRepositoryObject::kChunk;
    // Read once, so that the array size and the branch below agree even if the flag changes in
    // between.
    const bool atEnd = m_endOfFile;
    ArrayHolder array(SafeArrayCreateVector(VT_UI1, 0, atEnd ? 0 : chunk));
    if (!array.get())
        return FRReport(CLSID_StreamingSupport, IID_ISStreamingSupport, kMsgFRNoMemory, E_OUTOFMEMORY);
    // Once the end has been seen the library is not asked again, and the zero-length array goes
    // out as it is.
    if (!atEnd) {
        void* data = nullptr;
        HRESULT hr = SafeArrayAccessData(array.get(), &data);
        if (FAILED(hr)) return FRReport(CLSID_StreamingSupport, IID_ISStreamingSupport, kMsgFROperationFailed, hr);
        // Goes in as the room in the buffer and comes back as the number of bytes delivered.
        uint32_t count = chunk;
        try {
            m_FileRepObject->copytoPartial(static_cast<uint8_t*>(data), count);
        } catch (const FRException& e) {
            // Unlocked first, because the holder destroys the array on return and cannot do so
            // while it is locked.
            SafeArrayUnaccessData(array.get());
            SDK_TRACE_OUT(u"ComStreamingSupport::get_Next", E_FAIL, SDK_TRACE_NOT_STORED);
            return ReportFRException(e);
        }
        // Keeps the new bound within the allocated chunk. A count cut down here equals the chunk
        // and so does not mark the end.
        if (count > chunk) count = chunk;
        if (count < chunk) m_endOfFile = true;
        // The lock must be gone before the resize, since SafeArrayRedim fails on a locked array.
        SafeArrayUnaccessData(array.get());
        SAFEARRAYBOUND bound{count, 0};
        hr = SafeArrayRedim(array.get(), &bound);
        if (FAILED(hr)) return FRReport(CLSID_StreamingSupport, IID_ISStreamingSupport, kMsgFROperationFailed, hr);
    }
    // The caller's VARIANT is touched only now, so every failure above leaves it as it was. Its
    // old value is freed here, which means it must have been initialised.
    VariantClear(pBytes);
    pBytes->vt = VT_ARRAY | VT_UI1;
    pBytes->parray = array.release();
    SDK_TRACE_OUT(u"ComStreamingSupport::get_Next", S_OK, TraceStringFromOutVariant(pBytes));
    return S_OK;
}

bool ComStreamingUploadSupport::Init(FileRepositoryMgr::ObjectPtr object, LCID locale,
                                     PLX_PLXftp_FileSeqWriter_ptr writer) {
    m_FileRepObject = object;
    m_ObjectLocale = locale;
    // Takes a reference of its own, which the _var member releases, so the caller keeps its own
    // reference.
    m_fileWriter = PLX_PLXftp_FileSeqWriter::_duplicate(writer);
    return true;
}

HRESULT ComStreamingUploadSupport::ReportFRException(const FRException& e) {
    return FRReportException(CLSID_StreamingUploadSupport, IID_ISStreamingUploadSupport, e);
}

// Library exceptions are not caught here; they pass to the FRLibraryCall in put_Next, which turns
// them into a result.
HRESULT ComStreamingUploadSupport::WriteChunk(const uint8_t* bytes, uint32_t count, bool commit,
                                              PLX_PLXftp_FileSeqWriter_ptr writer, FilePutInfo& info) {
    if (m_FileRepObject) m_FileRepObject->writeWithWriter(bytes, count, commit, writer, info);
    return S_OK;
}

STDMETHODIMP ComStreamingUploadSupport::put_Next(VARIANT bytes, LONG* count) {
    SComMethodGuard guard(this);
    if (!m_FileRepObject) return FR_REPORT_NO_IMPLEMENTATION(m_FileRepObject);
    SDK_TRACE_IN(u"ComStreamingUploadSupport::put_Next", TraceStringFromVariant(&bytes), 0);
    if (!count) return SDK_REPORT_INVALID_POINTER(count);
    // Must outlive the write: for a plain byte array Data() points straight into the caller's
    // array, which stays locked until this object is destroyed.
    FRByteContent content;
    switch (content.Take(bytes)) {
        case FRByteContent::Ok:
            break;
        case FRByteContent::NoMemory:
            return FRReport(CLSID_StreamingUploadSupport, IID_ISStreamingUploadSupport, kMsgFRNoMemory,
                            E_OUTOFMEMORY);
        case FRByteContent::LockFailed:
            return FRReport(CLSID_StreamingUploadSupport, IID_ISStreamingUploadSupport, kMsgFROperationFailed,
                            E_FAIL);
        // NotAnArray, NullArray, WrongShape and NotAByte end here, with a bare E_INVALIDARG and no
        // error report.
        default:
            SDK_TRACE_OUT(u"ComStreamingUploadSupport::put_Next", E_INVALIDARG, TraceStringFromVariant(&bytes), 0);
            return E_INVALIDARG;
    }
    FRLibraryCall call(CLSID_StreamingUploadSupport, IID_ISStreamingUploadSupport);
    // The throw for a nil writer takes the same route as a library error: Run reports it and
    // returns kFRError, while Traced makes the trace line show E_FAIL.
    const HRESULT hr = FR_RUN(call, [&]() -> HRESULT {
        // Without the writer of an open transfer there is nothing to write to.
        if (CORBA::is_nil(m_fileWriter.in())) throw FRException(7, 46604);
        FilePutInfo info;
        WriteChunk(content.Data(), content.Count(), false, PLX_PLXftp_FileSeqWriter::_duplicate(m_fileWriter.in()),
                   info);
        *count = static_cast<LONG>(content.Count());
        return S_OK;
    });
    // The count is read back only on success, because a failed write leaves *count unset by this
    // method.
    SDK_TRACE_OUT(u"ComStreamingUploadSupport::put_Next", call.Traced(hr), TraceStringFromVariant(&bytes),
                  static_cast<int32_t>(SUCCEEDED(hr) ? *count : 0));
    return hr;
}
