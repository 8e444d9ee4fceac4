// CFileStore: the puts, copy, removal and commit.
#include "com_file_repository_object.h"
#include "error_reporting.h"
#include "file_store.h"
#include "filerepo/file_put_info.h"
#include "filerepo_com_support.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

namespace {
SWCharString Text(BSTR b) { return SWCharString::FromBSTR(b); }
}  // namespace

STDMETHODIMP CFileStore::Remove(BSTR Path) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::Remove", TraceStringFromBSTR(Path));
    if (!Path) return SDK_REPORT_INVALID_PARAMETER(Path);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = CheckedRun(Path, call, [&](const SWCharString&) -> HRESULT {
        m_FileRepository->remove(FRUrlFromText(Text(Path)));
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileStore::Remove", call.Traced(hr), TraceStringFromBSTR(Path));
    return hr;
}

STDMETHODIMP CFileStore::RemoveWithoutCommit(BSTR Path, BSTR* commitId) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::RemoveWithoutCommit", TraceStringFromBSTR(Path), SDK_TRACE_NOT_STORED);
    if (!commitId) return SDK_REPORT_INVALID_POINTER(commitid);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = CheckedRun(Path, call, [&](const SWCharString&) -> HRESULT {
        const FRSUrl url = m_FileRepository->removeWithoutCommit(FRUrlFromText(Text(Path)));
        *commitId = FRNewBSTR(MakeRemovalCommitId(url));
        return S_OK;
    });
    SDK_TRACE_OUT(u"CFileStore::RemoveWithoutCommit", call.Traced(hr), TraceStringFromBSTR(Path),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(commitId)));
    return hr;
}

template <class Upload>
HRESULT CFileStore::PutCore(BSTR FileRepository, VARIANT& vtData, BSTR* retUrl, bool withoutCommit, BSTR* commitId,
                            Upload&& upload) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    if (!retUrl) return SDK_REPORT_INVALID_POINTER(retUrl);
    if (withoutCommit && !commitId) return SDK_REPORT_INVALID_POINTER(commitId);
    SWCharString group;
    hr = ValidateRepository(FileRepository, &group);
    if (FAILED(hr)) return hr;
    FRPutData data;
    switch (data.Take(vtData)) {
        case FRByteContent::Ok:
            if (data.GetKind() != FRPutData::Integer) break;
            [[fallthrough]];
        case FRByteContent::NotAByte:
        case FRByteContent::NotAnArray:
        case FRByteContent::NullArray:
        case FRByteContent::WrongShape:
            FR_ASSERT("FALSE");
            return E_INVALIDARG;
        case FRByteContent::NoMemory:
            return Report(kMsgFRNoMemory, E_OUTOFMEMORY);
        case FRByteContent::LockFailed:
            return Report(kMsgFROperationFailed, E_FAIL);
    }
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    return FR_RUN(call, [&]() -> HRESULT {
        FRSUrl url;
        const FilePutInfo info = upload(group, data, url);
        BSTR id = withoutCommit ? FRNewBSTR(MakePutCommitId(info)) : nullptr;
        *retUrl = FRNewBSTR(url.MakeURL());
        if (withoutCommit) *commitId = id;
        return S_OK;
    });
}

HRESULT CFileStore::PutData(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl,
                            bool withoutCommit, BSTR* commitId) {
    const SWCharString destination = Text(DestinationPath);
    return PutCore(FileRepository, vtData, retUrl, withoutCommit, commitId,
                   [&](const SWCharString& group, const FRPutData& data, FRSUrl& url) {
                       FilePutInfo info;
                       if (data.GetKind() == FRPutData::LocalPath) {
                           if (withoutCommit) return m_FileRepository->putWithoutCommit(group, data.Path(), destination, url);
                           m_FileRepository->put(group, data.Path(), destination, url);
                       } else {
                           if (withoutCommit)
                               return m_FileRepository->putWithoutCommit(group, data.Data(), data.Count(), destination, url);
                           m_FileRepository->put(group, data.Data(), data.Count(), destination, url);
                       }
                       return info;
                   });
}

HRESULT CFileStore::PutUniqueData(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix, BSTR ext,
                                  BSTR* retUrl, bool withoutCommit, BSTR* commitId) {
    const SWCharString folder = Text(DestFolderPath), namePrefix = Text(prefix), extension = Text(ext);
    return PutCore(FileRepository, vtData, retUrl, withoutCommit, commitId,
                   [&](const SWCharString& group, const FRPutData& data, FRSUrl& url) {
                       FilePutInfo info;
                       if (data.GetKind() == FRPutData::LocalPath) {
                           if (withoutCommit)
                               return m_FileRepository->putUniqueWithoutCommit(group, data.Path(), folder, namePrefix,
                                                                               extension, url);
                           m_FileRepository->putUnique(group, data.Path(), folder, namePrefix, extension, url);
                       } else {
                           if (withoutCommit)
                               return m_FileRepository->putUniqueWithoutCommit(group, data.Data(), data.Count(), folder,
                                                                               namePrefix, extension, url);
                           m_FileRepository->putUnique(group, data.Data(), data.Count(), folder, namePrefix, extension,
                                                       url);
                       }
                       return info;
                   });
}

STDMETHODIMP CFileStore::Put(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl) {
    SDK_TRACE_IN(u"CFileStore::Put", TraceStringFromBSTR(FileRepository), TraceStringFromVariant(&vtData),
                 TraceStringFromBSTR(DestinationPath), SDK_TRACE_NOT_STORED);
    const HRESULT hr = PutData(FileRepository, vtData, DestinationPath, retUrl, false, nullptr);
    SDK_TRACE_OUT(u"CFileStore::Put", hr, TraceStringFromBSTR(FileRepository), TraceStringFromVariant(&vtData),
                  TraceStringFromBSTR(DestinationPath), SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(retUrl)));
    return hr;
}

STDMETHODIMP CFileStore::PutWithoutCommit(BSTR FileRepository, VARIANT vtData, BSTR DestinationPath, BSTR* retUrl,
                                          BSTR* commitId) {
    SDK_TRACE_IN(u"CFileStore::PutWithoutCommit", TraceStringFromBSTR(FileRepository),
                 TraceStringFromVariant(&vtData), TraceStringFromBSTR(DestinationPath), SDK_TRACE_NOT_STORED,
                 SDK_TRACE_NOT_STORED);
    const HRESULT hr = PutData(FileRepository, vtData, DestinationPath, retUrl, true, commitId);
    SDK_TRACE_OUT(u"CFileStore::PutWithoutCommit", hr, TraceStringFromBSTR(FileRepository),
                  TraceStringFromVariant(&vtData), TraceStringFromBSTR(DestinationPath),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(retUrl)),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(commitId)));
    return hr;
}

STDMETHODIMP CFileStore::PutUnique(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix, BSTR ext,
                                   BSTR* retUrl) {
    SDK_TRACE_IN(u"CFileStore::PutUnique", TraceStringFromBSTR(FileRepository), TraceStringFromVariant(&vtData),
                 TraceStringFromBSTR(DestFolderPath), TraceStringFromBSTR(prefix), TraceStringFromBSTR(ext),
                 SDK_TRACE_NOT_STORED);
    const HRESULT hr = PutUniqueData(FileRepository, vtData, DestFolderPath, prefix, ext, retUrl, false, nullptr);
    SDK_TRACE_OUT(u"CFileStore::PutUnique", hr, TraceStringFromBSTR(FileRepository), TraceStringFromVariant(&vtData),
                  TraceStringFromBSTR(DestFolderPath), TraceStringFromBSTR(prefix), TraceStringFromBSTR(ext),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(retUrl)));
    return hr;
}

STDMETHODIMP CFileStore::PutUniqueWithoutCommit(BSTR FileRepository, VARIANT vtData, BSTR DestFolderPath, BSTR prefix,
                                                BSTR ext, BSTR* retUrl, BSTR* commitId) {
    SDK_TRACE_IN(u"CFileStore::PutUniqueWithoutCommit", TraceStringFromBSTR(FileRepository),
                 TraceStringFromVariant(&vtData), TraceStringFromBSTR(DestFolderPath), TraceStringFromBSTR(prefix),
                 TraceStringFromBSTR(ext), SDK_TRACE_NOT_STORED);
    const HRESULT hr = PutUniqueData(FileRepository, vtData, DestFolderPath, prefix, ext, retUrl, true, commitId);
    SDK_TRACE_OUT(u"CFileStore::PutUniqueWithoutCommit", hr, TraceStringFromBSTR(FileRepository),
                  TraceStringFromVariant(&vtData), TraceStringFromBSTR(DestFolderPath), TraceStringFromBSTR(prefix),
                  TraceStringFromBSTR(ext), SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(commitId)));
    return hr;
}

STDMETHODIMP CFileStore::Copy(BSTR FileRepository, BSTR srcPath, BSTR destPath, VARIANT_BOOL bReplace) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::Copy", TraceStringFromBSTR(FileRepository), TraceStringFromBSTR(srcPath),
                 TraceStringFromBSTR(destPath), TraceStringFromOutBool(&bReplace));
    SWCharString group;
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = ValidateRepository(FileRepository, &group);
    // A path given as an frs URL is its path part; the URL must name the
    // server group of the copy, as a copy never leaves it.
    SWCharString source = Text(srcPath), destination = Text(destPath);
    for (SWCharString* path : {&source, &destination}) {
        if (FAILED(hr) || !FRIsUrl(*path)) continue;
        const FRSUrl url(*path);
        if (url.GetServer().compareNoCase(group) != 0) {
            FR_ASSERT(path == &source ? "sFileServer.compareNoCase(sSrcUrl.GetServer()) == 0"
                                      : "sFileServer.compareNoCase(sDestUrl.GetServer()) == 0");
            hr = Report(kMsgFRInvalidArgument, E_INVALIDARG);
        }
        *path = url.GetPath();
    }
    if (SUCCEEDED(hr)) {
        hr = FR_RUN(call, [&]() -> HRESULT {
            m_FileRepository->copy(group, source, destination, bReplace == VARIANT_TRUE);
            return S_OK;
        });
    }
    SDK_TRACE_OUT(u"CFileStore::Copy", call.Traced(hr), TraceStringFromBSTR(FileRepository),
                  TraceStringFromBSTR(srcPath), TraceStringFromBSTR(destPath), TraceStringFromOutBool(&bReplace));
    return hr;
}

STDMETHODIMP CFileStore::Commit(BSTR commitId) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(u"CFileStore::Commit", TraceStringFromBSTR(commitId));
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    hr = FR_RUN(call, [&]() -> HRESULT {
        const SWCharString id = Text(commitId);
        FRSUrl url;
        FilePutInfo info;
        if (ParseRemovalCommitId(id, url)) {
            m_FileRepository->remove(url);
        } else if (ParsePutCommitId(id, info) && m_FileRepository->IsWriterOfTrackedServer(info)) {
            // an identifier may come from anywhere: one whose writer is on no
            // server tracked for its group is no identifier, and nothing is contacted
            m_FileRepository->commit(info);
        } else {
            SDK_TRACE_OUT(u"CFileStore::Commit", kFRBadCommitId, TraceStringFromBSTR(commitId));
            return Report(kMsgFRBadCommitId, kFRBadCommitId);
        }
        return S_OK;
    });
    if (hr != kFRBadCommitId) SDK_TRACE_OUT(u"CFileStore::Commit", call.Traced(hr), TraceStringFromBSTR(commitId));
    return hr;
}

template <class Open>
HRESULT CFileStore::PutNonExists(const char16_t* name, BSTR FileRepository, LONG lSize, BSTR* retUrl, BSTR* commitId,
                                 ISFileRepositoryObject** fileObj, Open&& open) {
    SComMethodGuard guard(this);
    HRESULT hr = CheckManager();
    if (FAILED(hr)) return hr;
    SDK_TRACE_IN(name, TraceStringFromBSTR(FileRepository), static_cast<int32_t>(lSize), SDK_TRACE_NOT_STORED,
                 SDK_TRACE_NOT_STORED);
    if (!retUrl) return SDK_REPORT_INVALID_POINTER(retUrl);
    if (!commitId) return SDK_REPORT_INVALID_POINTER(commitId);
    FRLibraryCall call(CLSID_FileRepository, IID_ISFileRepository);
    if (lSize < 0) {
        // a negative size would be announced as a size of almost 4 GB
        hr = Report(kMsgFRInvalidArgument, E_INVALIDARG);
    } else {
        hr = FR_RUN(call, [&]() -> HRESULT {
            PLX_PLXftp_FileSeqWriter_var writer;
            FRSUrl url;
            const FilePutInfo info = open(FRGroupOf(Text(FileRepository)), static_cast<uint32_t>(lSize), url, writer);
            *commitId = FRNewBSTR(MakePutCommitId(info));
            *retUrl = FRNewBSTR(url.MakeURL());
            SWCharString group;
            const HRESULT checked = ValidateRepository(*retUrl, &group);
            if (FAILED(checked)) return checked;
            return HandOut(m_FileRepository->get(FRUrlFromText(Text(*retUrl))), writer.in(), fileObj);
        });
    }
    SDK_TRACE_OUT(name, call.Traced(hr), TraceStringFromBSTR(FileRepository), static_cast<int32_t>(lSize),
                  TraceStringFromOutBSTR(retUrl), TraceStringFromOutBSTR(commitId));
    return hr;
}

STDMETHODIMP CFileStore::PutNonExistsWithoutCommit(BSTR FileRepository, LONG lSize, BSTR DestinationPath, BSTR* retUrl,
                                                   BSTR* commitId, ISFileRepositoryObject** fileObj) {
    const SWCharString destination = Text(DestinationPath);
    return PutNonExists(u"CFileStore::PutNonExistsWithoutCommit", FileRepository, lSize, retUrl, commitId, fileObj,
                        [&](const SWCharString& group, uint32_t size, FRSUrl& url, PLX_PLXftp_FileSeqWriter_var& w) {
                            return m_FileRepository->putNonExistsWithoutCommit(group, size, destination, url, w);
                        });
}

STDMETHODIMP CFileStore::PutUniqueNonExistsWithoutCommit(BSTR FileRepository, LONG lSize, BSTR DestinationPath,
                                                         BSTR prefix, BSTR ext, BSTR* retUrl, BSTR* commitId,
                                                         ISFileRepositoryObject** fileObj) {
    const SWCharString folder = Text(DestinationPath), namePrefix = Text(prefix), extension = Text(ext);
    return PutNonExists(u"CFileStore::PutUniqueNonExistsWithoutCommit", FileRepository, lSize, retUrl, commitId,
                        fileObj,
                        [&](const SWCharString& group, uint32_t size, FRSUrl& url, PLX_PLXftp_FileSeqWriter_var& w) {
                            return m_FileRepository->putUniqueNonExistsWithoutCommit(group, size, folder, namePrefix,
                                                                                     extension, url, w);
                        });
}
