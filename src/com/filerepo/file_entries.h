// The entries of a file repository listing: CFileEntry (ISFileEntry), one
// listed file or directory with its name, directory flag and size, and
// CFileEntries (ISFileEntries), the collection of a listing in listing order.
// Entries are snapshots and never call a server.
//
// The service creates the collection (SComCreateObject) and fills it once
// with InitFromListing before it hands it out.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/com_bstr.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "enum_impl.h"
#include "filerepo/file_repository_mgr.h"
#include "kestrel/containers.h"
#include "scomobjectbase.h"

class CFileEntry : public SComObjectBase,
                   public ATL::CComCoClass<CFileEntry, &CLSID_FileEntry>,
                   public ATL::ISupportErrorInfoImpl<&IID_ISFileEntry>,
                   public ATL::IDispatchImpl<ISFileEntry, &IID_ISFileEntry, &LIBID_VantixMeridorLib, 1, 0> {
  public:
    CFileEntry() = default;
    ~CFileEntry() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CFileEntry)
    COM_INTERFACE_ENTRY(ISFileEntry)
    COM_INTERFACE_ENTRY2(IDispatch, ISFileEntry)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Copies the listed name, directory flag (bit 0 of the attributes) and
    // size; throws std::bad_alloc when the name cannot be copied.
    void Init(const FileProp& record, LCID locale);

    STDMETHOD(get_Filename)(BSTR* pVal) override;
    STDMETHOD(get_IsDirectory)(VARIANT_BOOL* pVal) override;
    STDMETHOD(get_Size)(LONG* pVal) override;

  private:
    ATL::CComBSTR m_fileName;
    VARIANT_BOOL m_isDirectory = VARIANT_FALSE;
    LONG m_fileSize = 0;
};

class CFileEntries : public IEnumImpl<CFileEntries, ISFileEntries, ISFileEntry, &CLSID_FileEntries,
                                      &IID_ISFileEntries, &LIBID_VantixMeridorLib> {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CFileEntries)
    COM_INTERFACE_ENTRY(ISFileEntries)
    COM_INTERFACE_ENTRY2(IDispatch, ISFileEntries)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Fills the new, empty collection with one entry per record; a failure
    // is reported (42200) and returned, and the collection must then not
    // reach a caller.
    HRESULT InitFromListing(const Kestrel400::SIArray<FileProp>& listing, LCID locale);
    CFileEntries* GetThis() { return this; }
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISFileEntries, CFileEntries)
