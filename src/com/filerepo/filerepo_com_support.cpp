// What the file repository's COM classes share.
#include "filerepo_com_support.h"

#include <limits>
#include <stdexcept>

#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/report_pelloran_error.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

void FRAssert(const char* file, int line, const char* expression) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(file, line, expression);
}

HRESULT FRReport(REFCLSID clsid, REFIID iid, unsigned int messageId, HRESULT hr) {
    return ReportPelloranError(clsid, iid, messageId, SIMessageParams(), hr);
}

HRESULT FRReport(REFCLSID clsid, REFIID iid, unsigned int messageId, HRESULT hr, const SWCharString& parameter) {
    SIMessageParams params;
    params.Add(parameter);
    return ReportPelloranError(clsid, iid, messageId, params, hr);
}

HRESULT FRReportException(REFCLSID clsid, REFIID iid, const FRException& e) {
    return FRReport(clsid, iid, kMsgFRError, kFRError, e.GetMessage());
}

HRESULT FRReportNoImplementation(const char* file, int line, const char* member) {
    FRAssert(file, line, member);
    return FRReport(GUID_NULL, GUID_NULL, kMsgFRNoImplementation, E_UNEXPECTED);
}

// Zero and 2147483647 fit; -1 and 2147483648 do not.
bool FRFitsInLong(int64_t value) { return value >= 0 && value <= std::numeric_limits<int32_t>::max(); }

HRESULT FRReportTooLarge(REFCLSID clsid, IID iid, int64_t value) {
    return FRReport(clsid, iid, kMsgFRTooLarge, DISP_E_OVERFLOW, Kestrel400::SWCharStringConv::ToString(value));
}

// The constructor of FRSUrl is the test: std::invalid_argument means the text is no URL. Any other
// exception passes through to the caller, here and in the two functions below.
bool FRIsUrl(const SWCharString& text) {
    try {
        FRSUrl url(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

FRSUrl FRUrlFromText(const SWCharString& text) {
    try {
        return FRSUrl(text);
    } catch (const std::invalid_argument&) {
        return FRSUrl();
    }
}

SWCharString FRGroupOf(const SWCharString& text) {
    try {
        return FRSUrl(text).GetServer();
    } catch (const std::invalid_argument&) {
        return text;
    }
}

// The length is passed explicitly, so a null character inside the text does not cut it short. The
// caller owns the result and frees it with SysFreeString.
BSTR FRNewBSTR(const SWCharString& text) {
    BSTR b = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.length()));
    // A null BSTR counts as an empty string in COM, so a null result is an error only when there
    // was text to copy.
    if (!b && !text.isEmpty()) throw std::bad_alloc();
    return b;
}

FRByteContent::~FRByteContent() {
    if (m_locked) SafeArrayUnaccessData(m_locked);
}

// Call this once per object, since m_locked remembers a single array for the destructor to unlock.
// Use Data() and Count() only after Ok: a failed element conversion leaves the count set while the
// data pointer is still null.
FRByteContent::Result FRByteContent::Take(const VARIANT& v) {
    // The type must match exactly, so an array passed by reference (VT_BYREF also set) is
    // NotAnArray here. FRPutData resolves such a reference before it calls this.
    const bool bytes = v.vt == (VT_ARRAY | VT_UI1);
    if (!bytes && v.vt != (VT_ARRAY | VT_VARIANT)) return NotAnArray;
    SAFEARRAY* array = v.parray;
    if (!array) {
        FR_ASSERT("FALSE");
        return NullArray;
    }
    const ULONG elementSize = bytes ? 1u : static_cast<ULONG>(sizeof(VARIANT));
    // The element size is checked as well as the type because the data are read below through a
    // plain pointer with that stride.
    if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != elementSize) return WrongShape;
    const ULONG count = array->rgsabound[0].cElements;
    if (count > static_cast<ULONG>(std::numeric_limits<int32_t>::max())) return WrongShape;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return LockFailed;
    // Recorded before any further return, so that the destructor unlocks the array on the failure
    // paths too.
    m_locked = array;
    if (!data && count > 0) {
        FR_ASSERT("pData != NULL");
        return LockFailed;
    }
    m_count = count;
    if (bytes) {
        m_data = static_cast<const uint8_t*>(data);
        return Ok;
    }
    try {
        m_converted.resize(count);
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    const VARIANT* elements = static_cast<const VARIANT*>(data);
    for (ULONG i = 0; i < count; ++i) {
        ATL::CComVariant byte;
        // The conversion enforces the range of a byte: an element holding 200 or the text "200"
        // becomes 200, while 300 overflows and ends the whole read.
        if (FAILED(VariantChangeType(&byte, &elements[i], 0, VT_UI1)) || byte.vt != VT_UI1) {
            FR_ASSERT("FALSE");
            return NotAByte;
        }
        m_converted[i] = byte.bVal;
    }
    m_data = m_converted.data();
    return Ok;
}

FRByteContent::Result FRPutData::Take(const VARIANT& v) {
    // The copy holds an array of its own, so m_bytes locks that copy and not the caller's array.
    if (FAILED(VariantCopyInd(&m_copy, &v))) return FRByteContent::NotAnArray;
    switch (m_copy.vt) {
        case VT_BSTR:
            m_path = SWCharString::FromBSTR(m_copy.bstrVal);
            m_kind = LocalPath;
            return FRByteContent::Ok;
        case VT_I4:
            m_kind = Integer;
            return FRByteContent::Ok;
        default: {
            const FRByteContent::Result result = m_bytes.Take(m_copy);
            if (result == FRByteContent::Ok) m_kind = Bytes;
            return result;
        }
    }
}
