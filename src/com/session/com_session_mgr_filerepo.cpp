// The session manager's file repository objects for its user sessions: a
// file repository service over the file repository manager of the session's
// cluster (of its CMS when it has no cluster), bound to the session.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
#include "session/session_manager.h"
// (the COM layer's headers after it)

#include "atl/com_ptr.h"
#include "com_boundary.h"
#include "com_meridor_session.h"
#include "com_session_mgr.h"
#include "error_reporting.h"
#include "file_store.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

HRESULT MdCOMSessionMgr::CreateDefaultFileRepository(ISMeridorSession* session, ISFileRepository** ppFileStore) {
    ATL::CComPtr<ISMeridorSession> owned;
    owned.Attach(session);  // released on every path
    if (!ppFileStore) return SDK_REPORT_INVALID_POINTER(ppFileStore);
    *ppFileStore = nullptr;
    return SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        MdCOMMeridorSession* user = owned ? dynamic_cast<MdCOMMeridorSession*>(owned.p) : nullptr;
        CInfoSessionManager* manager = SessionManager();
        if (!user || !manager)
            return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgChildNotCreated, SIMessageParams(),
                                       E_FAIL);
        CSmartRefCountPtr<CInfoSession> info = user->ImplInfoSessionPtr();
        SWCharString name = info->GetClusterName();
        if (name.isEmpty()) name = info->GetAPSName();
        FileRepositoryMgr::Ptr repository = manager->GetFileRepositoryMgr(Kestrel400::SWCharStringCI(name));

        ATL::CComObject<CFileStore>* store = nullptr;
        HRESULT hr = SComCreateObject(&store);
        if (FAILED(hr)) return hr;
        ATL::CComPtr<ISFileRepository> held;
        hr = store->QueryInterface(IID_ISFileRepository, reinterpret_cast<void**>(&held));
        if (FAILED(hr)) {
            delete store;
            return hr;
        }
        store->SetFileRepository(repository);
        hr = store->SetCOMSession(owned);
        if (SUCCEEDED(hr)) hr = store->SetImplPointers(nullptr, nullptr);
        if (FAILED(hr)) return hr;
        *ppFileStore = held.Detach();
        return S_OK;
    });
}
