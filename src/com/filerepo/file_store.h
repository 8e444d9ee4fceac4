// CFileStore: the file repository service of a user session
// (ISFileRepository): the door to the file repository servers of the CMS the
// session is logged on to. Every method checks its arguments, checks the
// named server group against the manager's server tracking, runs one
// operation of the CMS's FileRepositoryMgr and turns its result into COM
// values, COM objects or an error report.
//
// The session creates it (SComCreateObject) and, before it hands it out,
//   SetFileRepository(the manager of the session's CMS);
//   SetCOMSession(the session);            // takes the session's locale
//   SetImplPointers(nullptr, nullptr);
// The object keeps no session pointer and takes no part in reconnects.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/fr_exception.h"
#include "filerepo_com_support.h"
#include "scomobjectbase.h"

class CFileStore : public SComObjectBase,
                   public ATL::CComCoClass<CFileStore, &CLSID_FileRepository>,
                   public ATL::ISupportErrorInfoImpl<&IID_ISFileRepository>,
                   public ATL::IDispatchImpl<ISFileRepository, &IID_ISFileRepository, &LIBID_VantixMeridorLib, 1, 0>,
                   public ISInternalService {
  public:
    CFileStore() = default;
    // Releases the manager on an adopted thread (its end may stop the
    // server tracking).
    ~CFileStore() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CFileStore)
    COM_INTERFACE_ENTRY(ISFileRepository)
    COM_INTERFACE_ENTRY(ISInternalService)
    COM_INTERFACE_ENTRY2(IDispatch, ISFileRepository)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    void SetFileRepository(FileRepositoryMgr::Ptr manager);

    // ISInternalService
    STDMETHOD(SetImplPointers)(BSTR serverReference, BSTR sessionURI) override;
    STDMETHOD(SetCOMSession)(ISMeridorSession* pSession) override;

    // ISFileRepository: reading (file_store.cpp)
    STDMETHOD(get_TotalSize)(BSTR FileRepository, LONG* pVal) override;
    STDMETHOD(get_Count)(BSTR FileRepository, LONG* pVal) override;
    STDMETHOD(Exists)(BSTR Path, VARIANT_BOOL* bVal) override;
    STDMETHOD(Get)(BSTR Path, ISFileRepositoryObject** fileObj) override;
    STDMETHOD(Checkout)(BSTR Path, ISFileRepositoryObject** fileObj) override;
    STDMETHOD(Listing)(BSTR FileRepository, BSTR Filter, ISFileEntries** FileEntries) override;

    // ISFileRepository: writing, copy, removal and commit (file_store_writing.cpp)
    STDMETHOD(Remove)(BSTR Path) override;
    STDMETHOD(RemoveWithoutCommit)(BSTR Path, BSTR* commitId) override;
    STDMETHOD(Put)(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl) override;
    STDMETHOD(PutWithoutCommit)(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl,
                                BSTR* commitId) override;
    STDMETHOD(PutUnique)(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix, BSTR ext,
                         BSTR* retUrl) override;
    STDMETHOD(PutUniqueWithoutCommit)(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix,
                                      BSTR ext, BSTR* retUrl, BSTR* commitId) override;
    STDMETHOD(Copy)(BSTR FileRepository, BSTR srcPath, BSTR destPath, VARIANT_BOOL bReplace) override;
    STDMETHOD(Commit)(BSTR commitId) override;
    STDMETHOD(PutNonExistsWithoutCommit)(BSTR FileRepository, LONG lSize, BSTR DestinationPath, BSTR* retUrl,
                                         BSTR* commitId, ISFileRepositoryObject** fileObj) override;
    STDMETHOD(PutUniqueNonExistsWithoutCommit)(BSTR FileRepository, LONG lSize, BSTR DestinationPath, BSTR prefix,
                                               BSTR ext, BSTR* retUrl, BSTR* commitId,
                                               ISFileRepositoryObject** fileObj) override;

  private:
    // The server check: the group the text names (an frs URL's server part,
    // else the text) must have a server that is up; *group receives it.
    HRESULT ValidateRepository(BSTR text, Kestrel400::SWCharString* group);
    HRESULT ReportFRException(const FRException& e);
    // The server check of text, then body (given the checked group) as a
    // library call.
    template <class Body>
    HRESULT CheckedRun(BSTR text, FRLibraryCall& call, Body&& body) {
        Kestrel400::SWCharString group;
        const HRESULT hr = ValidateRepository(text, &group);
        if (FAILED(hr)) return hr;
        return call.Run(__FILE__, __LINE__, [&]() -> HRESULT { return body(group); });
    }
    HRESULT Report(unsigned int messageId, HRESULT hr);
    // 42500 when no manager is set.
    HRESULT CheckManager();
    // A new, unlocked file repository object over impl in *fileObj.
    HRESULT HandOut(FileRepositoryMgr::ObjectPtr impl, PLX_PLXftp_FileSeqWriter_ptr writer,
                    ISFileRepositoryObject** fileObj);
    // TotalSize and Count: a number of the checked group, which must fit a long.
    template <class Fetch>
    HRESULT GroupNumber(const char16_t* name, BSTR FileRepository, LONG* pVal, Fetch&& fetch);
    HRESULT GetOrCheckout(const char16_t* name, BSTR Path, ISFileRepositoryObject** fileObj, bool checkout);
    HRESULT PutData(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl, bool withoutCommit,
                    BSTR* commitId);
    HRESULT PutUniqueData(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix, BSTR ext,
                          BSTR* retUrl, bool withoutCommit, BSTR* commitId);
    // The shared part of the four puts: the uploader gets the checked group
    // and the converted data, and answers the put record (without commit).
    template <class Upload>
    HRESULT PutCore(BSTR FileRepository, VARIANT& vtData, BSTR* retUrl, bool withoutCommit, BSTR* commitId,
                    Upload&& upload);
    template <class Open>
    HRESULT PutNonExists(const char16_t* name, BSTR FileRepository, LONG lSize, BSTR* retUrl, BSTR* commitId,
                         ISFileRepositoryObject** fileObj, Open&& open);

    FileRepositoryMgr::Ptr m_FileRepository;
};
