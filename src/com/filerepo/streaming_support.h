// The streaming objects of a file repository object: ComStreamingSupport
// reads the file in chunks of 64 KB (each Next a byte array; a shorter one
// ends the file), ComStreamingUploadSupport writes byte arrays through the
// open writer of an uncommitted transfer (committed later through the file
// repository service with its put commit identifier).
//
// Only the file repository object creates them (SComCreateObject, then Init).
#pragma once

#include <atomic>

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/fr_exception.h"
#include "filerepo/file_repository_object.h"
#include "scomobjectbase.h"

class ComStreamingSupport
    : public SComObjectBase,
      public ATL::CComCoClass<ComStreamingSupport, &CLSID_StreamingSupport>,
      public ATL::ISupportErrorInfoImpl<&IID_ISStreamingSupport>,
      public ATL::IDispatchImpl<ISStreamingSupport, &IID_ISStreamingSupport, &LIBID_VantixMeridorLib, 1, 0> {
  public:
    ComStreamingSupport() = default;
    ~ComStreamingSupport() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(ComStreamingSupport)
    COM_INTERFACE_ENTRY(ISStreamingSupport)
    COM_INTERFACE_ENTRY2(IDispatch, ISStreamingSupport)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The library object to read and the locale of the messages; true.
    bool Init(FileRepositoryMgr::ObjectPtr object, LCID locale);

    // The next chunk (VT_ARRAY|VT_UI1, at most 64 KB); empty after the end.
    STDMETHOD(get_Next)(VARIANT* pBytes) override;

  private:
    HRESULT ReportFRException(const FRException& e);

    FileRepositoryMgr::ObjectPtr m_FileRepObject;
    std::atomic<bool> m_endOfFile{false};
};

class ComStreamingUploadSupport
    : public SComObjectBase,
      public ATL::CComCoClass<ComStreamingUploadSupport, &CLSID_StreamingUploadSupport>,
      public ATL::ISupportErrorInfoImpl<&IID_ISStreamingUploadSupport>,
      public ATL::IDispatchImpl<ISStreamingUploadSupport, &IID_ISStreamingUploadSupport, &LIBID_VantixMeridorLib,
                                1, 0> {
  public:
    ComStreamingUploadSupport() = default;
    ~ComStreamingUploadSupport() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(ComStreamingUploadSupport)
    COM_INTERFACE_ENTRY(ISStreamingUploadSupport)
    COM_INTERFACE_ENTRY2(IDispatch, ISStreamingUploadSupport)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The library object, the locale and the open writer of its transfer (a
    // reference of its own; nil when there is none); true.
    bool Init(FileRepositoryMgr::ObjectPtr object, LCID locale, PLX_PLXftp_FileSeqWriter_ptr writer);

    // Writes a byte array (or an array of VARIANTs holding byte values)
    // through the writer without committing; *count receives the bytes
    // written. Without a writer it fails and writes nothing.
    STDMETHOD(put_Next)(VARIANT bytes, LONG* count) override;

  private:
    HRESULT ReportFRException(const FRException& e);
    HRESULT WriteChunk(const uint8_t* bytes, uint32_t count, bool commit, PLX_PLXftp_FileSeqWriter_ptr writer,
                       FilePutInfo& info);

    FileRepositoryMgr::ObjectPtr m_FileRepObject;
    PLX_PLXftp_FileSeqWriter_var m_fileWriter;  // set once by Init
};
