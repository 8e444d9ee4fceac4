// CFileRepositoryObject: one file or directory of a file repository server
// as a COM object (ISFileRepositoryObject): its properties, a copy of its
// content to a local file or into a byte array, an overwrite from a local
// file or from bytes (committed, or left open behind a put commit
// identifier), its removal (at once or deferred) and its streaming objects.
//
// The file repository service creates it and, before it hands it out, calls
//   Init(library object, locale[, open writer]);  then  UnlockInternal();
// A new object is locked: every COM method but SetInternal fails with
// 0x80042A3B until UnlockInternal. SetInternal is kept for callers that still
// present a marker; it unlocks nothing and reads nothing behind the VARIANT.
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
#include "trace_formatters.h"

class CFileRepositoryObject
    : public SComObjectBase,
      public ATL::CComCoClass<CFileRepositoryObject, &CLSID_FileRepositoryObject>,
      public ATL::ISupportErrorInfoImpl<&IID_ISFileRepositoryObject>,
      public ATL::IDispatchImpl<ISFileRepositoryObject, &IID_ISFileRepositoryObject, &LIBID_VantixMeridorLib, 1,
                                0> {
  public:
    CFileRepositoryObject() = default;
    ~CFileRepositoryObject() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CFileRepositoryObject)
    COM_INTERFACE_ENTRY(ISFileRepositoryObject)
    COM_INTERFACE_ENTRY2(IDispatch, ISFileRepositoryObject)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // The library object and the locale, no writer (after Get and Checkout).
    void Init(FileRepositoryMgr::ObjectPtr object, LCID locale);
    // The same with the open writer of a new file (a reference of its own).
    void Init(FileRepositoryMgr::ObjectPtr object, LCID locale, PLX_PLXftp_FileSeqWriter_ptr writer);
    // Opens the object to its COM callers; for good.
    void UnlockInternal() { m_internal = true; }
    bool IsInternal() const { return m_internal; }

    STDMETHOD(get_Readable)(VARIANT_BOOL* pVal) override;
    STDMETHOD(get_Writable)(VARIANT_BOOL* pVal) override;
    STDMETHOD(get_IsDirectory)(VARIANT_BOOL* pVal) override;
    STDMETHOD(get_RootPath)(BSTR* pVal) override;
    STDMETHOD(get_LocalFilePath)(BSTR* pVal) override;
    STDMETHOD(get_Size)(LONG* pVal) override;
    STDMETHOD(CopyTo)(VARIANT* vtData) override;
    STDMETHOD(Overwrite)(VARIANT vtData) override;
    STDMETHOD(OverwriteWithoutCommit)(VARIANT vtData, BSTR* commitId) override;
    STDMETHOD(Remove)() override;
    STDMETHOD(RemoveWithoutCommit)(BSTR* commitId) override;
    STDMETHOD(get_StreamingSupport)(ISStreamingSupport** ppStream) override;
    STDMETHOD(SetInternal)(VARIANT vtMarker) override;
    STDMETHOD(get_StreamingUploadSupport)(ISStreamingUploadSupport** ppUploadStream) override;

  private:
    // The frame's checks: the library object is there and the object unlocked.
    HRESULT CheckCallable();
    HRESULT ReportFRException(const FRException& e);
    HRESULT Report(unsigned int messageId, HRESULT hr);
    template <class Body>
    HRESULT Flag(const char16_t* name, VARIANT_BOOL* pVal, Body&& body);
    HRESULT OverwriteData(VARIANT vtData, bool withoutCommit, BSTR* commitId);
    HRESULT CopyToBytes(VARIANT* vtData);
    PLX_PLXftp_FileSeqWriter_ptr Writer();  // a new reference to the writer held

    FileRepositoryMgr::ObjectPtr m_FileRepObject;
    PLX_PLXftp_FileSeqWriter_var m_fileWriter;  // under the object lock
    std::atomic<bool> m_internal{false};
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISFileRepositoryObject, CFileRepositoryObject)
