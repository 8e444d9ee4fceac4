// CFileEntry and CFileEntries.
#include "file_entries.h"

#include "error_reporting.h"
#include "filerepo_com_support.h"
#include "scommethodguard.h"
#include "trace_macros.h"

void CFileEntry::Init(const FileProp& record, LCID locale) {
    m_fileName = ATL::CComBSTR(record.name.c_str());
    if (!m_fileName && !record.name.isEmpty()) throw std::bad_alloc();
    m_isDirectory = record.IsDir() ? VARIANT_TRUE : VARIANT_FALSE;
    m_fileSize = record.size;
    m_ObjectLocale = locale;
}

STDMETHODIMP CFileEntry::get_Filename(BSTR* pVal) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CFileEntry::get_Filename", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    *pVal = m_fileName.Copy();
    SDK_TRACE_OUT(u"CFileEntry::get_Filename", S_OK, TraceStringFromOutBSTR(pVal));
    return S_OK;
}

STDMETHODIMP CFileEntry::get_IsDirectory(VARIANT_BOOL* pVal) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CFileEntry::get_IsDirectory", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    *pVal = m_isDirectory;
    SDK_TRACE_OUT(u"CFileEntry::get_IsDirectory", S_OK, TraceStringFromOutBool(pVal));
    return S_OK;
}

STDMETHODIMP CFileEntry::get_Size(LONG* pVal) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CFileEntry::get_Size", SDK_TRACE_NOT_STORED);
    if (!pVal) return SDK_REPORT_INVALID_POINTER(pVal);
    *pVal = m_fileSize;
    SDK_TRACE_OUT(u"CFileEntry::get_Size", S_OK, TraceStringFromLong(*pVal));
    return S_OK;
}

HRESULT CFileEntries::InitFromListing(const Kestrel400::SIArray<FileProp>& listing, LCID locale) {
    m_ObjectLocale = locale;
    SComMethodGuard guard(this);
    for (const FileProp& record : listing) {
        ATL::CComObject<CFileEntry>* entry = nullptr;
        HRESULT hr = SComCreateObject(&entry);
        if (SUCCEEDED(hr)) {
            ATL::CComPtr<ISFileEntry> held(entry);
            try {
                entry->Init(record, locale);
            } catch (const std::bad_alloc&) {
                hr = E_OUTOFMEMORY;
            }
            if (SUCCEEDED(hr)) {
                AddElement(held);
                continue;
            }
        }
        return FRReport(CLSID_FileEntries, IID_ISFileEntries, kMsgFRObjectNotCreated, kFRObjectNotCreated);
    }
    return S_OK;
}
