// The session manager's file repository objects for its user sessions.
//
// The file repository's COM class is not part of this module yet: no object
// can be made, and the session's reference is released on that path too.
#include "com_meridor_session.h"
#include "com_session_mgr.h"
#include "error_reporting.h"

HRESULT MdCOMSessionMgr::CreateDefaultFileRepository(ISMeridorSession* session, ISFileRepository** ppFileStore) {
    if (session) session->Release();
    if (!ppFileStore) return SDK_REPORT_INVALID_POINTER(ppFileStore);
    *ppFileStore = nullptr;
    return Plxlibhelper400::ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgChildNotCreated,
                                                Plxlibhelper400::SIMessageParams(), E_NOTIMPL);
}
