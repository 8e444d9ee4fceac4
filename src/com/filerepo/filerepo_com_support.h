// What the file repository's COM classes share: their message ids and codes,
// the reports of their failures, the reading of frs URLs, 32-bit results and
// the byte content of a VARIANT.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "atl/com_variant.h"
#include "comrt/comrt.h"
#include "error_reporting.h"
#include "filerepo/fr_exception.h"
#include "filerepo/frs_url.h"
#include "kestrel/swcharstring.h"

inline constexpr unsigned int kMsgFRObjectNotCreated = 42200;  // kFRObjectNotCreated
inline constexpr unsigned int kMsgFRError = 42227;             // kFRError, the library's message as %1
inline constexpr unsigned int kMsgFRLocked = 42242;            // kFRLocked
inline constexpr unsigned int kMsgFRNoImplementation = 42500;  // E_UNEXPECTED, GUID_NULL for both ids
inline constexpr unsigned int kMsgFRNoMemory = 42502;          // E_OUTOFMEMORY
inline constexpr unsigned int kMsgFRInvalidArgument = 42503;   // E_INVALIDARG
inline constexpr unsigned int kMsgFROperationFailed = 42508;
inline constexpr unsigned int kMsgFRTooLarge = 42509;          // DISP_E_OVERFLOW, the value as %1
inline constexpr unsigned int kMsgFRServerNotUp = 46642;       // kFRError, the group as %1
inline constexpr unsigned int kMsgFRBadCommitId = 48129;       // kFRBadCommitId

inline constexpr HRESULT kFRError = static_cast<HRESULT>(0x80042A4Au);
inline constexpr HRESULT kFRObjectNotCreated = static_cast<HRESULT>(0x80042A2Fu);
inline constexpr HRESULT kFRLocked = static_cast<HRESULT>(0x80042A3Bu);
inline constexpr HRESULT kFRBadCommitId = static_cast<HRESULT>(0x80042A80u);

// A broken expectation, reported when assertions are on.
void FRAssert(const char* file, int line, const char* expression);
#define FR_ASSERT(expression) ::FRAssert(__FILE__, __LINE__, expression)

// A report with no parameter or with the one text given; answers hr.
HRESULT FRReport(REFCLSID clsid, REFIID iid, unsigned int messageId, HRESULT hr);
HRESULT FRReport(REFCLSID clsid, REFIID iid, unsigned int messageId, HRESULT hr,
                 const Kestrel400::SWCharString& parameter);
// A file repository error: message 42227 with the exception's message, kFRError.
HRESULT FRReportException(REFCLSID clsid, REFIID iid, const FRException& e);
// An object without its library object: the assertion naming the member,
// then message 42500 with E_UNEXPECTED for no class and no interface.
HRESULT FRReportNoImplementation(const char* file, int line, const char* member);
#define FR_REPORT_NO_IMPLEMENTATION(member) \
    ::FRReportNoImplementation(__FILE__, __LINE__, "Invalid implementation object " #member)

// A 64-bit value as the 32-bit long of a COM result: false when it does not
// fit (negative or above 2^31 - 1), which the caller reports with
// FRReportTooLarge rather than answering a wrong number.
bool FRFitsInLong(int64_t value);
HRESULT FRReportTooLarge(REFCLSID clsid, IID iid, int64_t value);

// Runs a library call: an FRException is reported for the class and
// interface (42227), a failed allocation as 42502, anything else as an
// unknown exception. LibraryFailed() tells the exit trace line to show E_FAIL.
class FRLibraryCall {
  public:
    FRLibraryCall(REFCLSID clsid, REFIID iid) : m_clsid(clsid), m_iid(iid) {}
    template <class Body>
    HRESULT Run(const char* file, int line, Body&& body) {
        try {
            return body();
        } catch (const FRException& e) {
            m_failed = true;
            return FRReportException(m_clsid, m_iid, e);
        } catch (const std::bad_alloc&) {
            return FRReport(m_clsid, m_iid, kMsgFRNoMemory, E_OUTOFMEMORY);
        } catch (...) {
            return SdkReportUnknownException(m_clsid, m_iid, file, line);
        }
    }
    // The result the exit trace line shows.
    HRESULT Traced(HRESULT hr) const { return m_failed ? E_FAIL : hr; }

  private:
    const CLSID& m_clsid;
    const IID& m_iid;
    bool m_failed = false;
};
#define FR_RUN(call, body) (call).Run(__FILE__, __LINE__, body)

// frs URLs given as text.
bool FRIsUrl(const Kestrel400::SWCharString& text);
// The URL of a text; an empty URL for a text that is no frs URL (the manager
// then refuses it with its own error).
FRSUrl FRUrlFromText(const Kestrel400::SWCharString& text);
// The server group a text names: an frs URL's server part, else the text.
Kestrel400::SWCharString FRGroupOf(const Kestrel400::SWCharString& text);

// A new BSTR of a text; throws std::bad_alloc when none can be allocated for
// a text that is not empty.
BSTR FRNewBSTR(const Kestrel400::SWCharString& text);

// The bytes of a one-dimensional VT_ARRAY|VT_UI1 array (its locked data) or
// of a VT_ARRAY|VT_VARIANT array (each element made a byte, into a buffer of
// its own). The data stay locked for the life of the object.
class FRByteContent {
  public:
    enum Result { Ok, NotAnArray, NullArray, WrongShape, NotAByte, NoMemory, LockFailed };

    FRByteContent() = default;
    ~FRByteContent();
    FRByteContent(const FRByteContent&) = delete;
    FRByteContent& operator=(const FRByteContent&) = delete;

    // Reads v (the caller keeps it unchanged and alive while the bytes are
    // used). An array of another element size or dimension count, or of more
    // than 2^31 - 1 elements, is WrongShape.
    Result Take(const VARIANT& v);
    const uint8_t* Data() const { return m_data; }
    uint32_t Count() const { return m_count; }

  private:
    SAFEARRAY* m_locked = nullptr;
    const uint8_t* m_data = nullptr;
    uint32_t m_count = 0;
    std::vector<uint8_t> m_converted;
};

// The data of a put or an overwrite, read from a copy of the caller's VARIANT
// with a by-reference value read through: a local file path (VT_BSTR), an
// integer (VT_I4, the streamed overwrite) or bytes (byte arrays as above).
class FRPutData {
  public:
    enum Kind { None, LocalPath, Integer, Bytes };

    // Ok with Kind() set, or why the data cannot be used (NotAnArray for a
    // value of another type).
    FRByteContent::Result Take(const VARIANT& v);
    Kind GetKind() const { return m_kind; }
    const Kestrel400::SWCharString& Path() const { return m_path; }
    const uint8_t* Data() const { return m_bytes.Data(); }
    uint32_t Count() const { return m_bytes.Count(); }

  private:
    ATL::CComVariant m_copy;  // declared before m_bytes: the bytes are unlocked first
    FRByteContent m_bytes;
    Kind m_kind = None;
    Kestrel400::SWCharString m_path;
};
