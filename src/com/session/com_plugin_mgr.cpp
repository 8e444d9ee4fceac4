#include "com_plugin_mgr.h"

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "com_service_object.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "session_uri_text.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

HRESULT CComPluginManagerFactory::GetPluginManager(ISPluginManager** pPluginMgr) {
    if (!pPluginMgr) return SDK_REPORT_INVALID_POINTER(pPluginMgr);
    *pPluginMgr = nullptr;
    try {
        CInfoSessionPtr session = m_access.infoSession();
        ATL::CComPtr<ISPluginManager> manager;
        HRESULT hr = CreateObjectFromProgId(SWCharString(kPluginManagerName), IID_ISPluginManager,
                                            reinterpret_cast<void**>(&manager));
        if (FAILED(hr) || !manager) {
            if (Kestrel400::ShouldAssert())
                Kestrel400::SAssert(__FILE__, __LINE__, "Could not create the Plugin manager object!");
            SEnumMessageParams params;
            params.Add(SWCharString(kPluginManagerName));
            return ReportSessionError(kMsgServiceNotCreated, FAILED(hr) ? hr : E_NOINTERFACE, params);
        }
        ATL::CComPtr<ISInternalService> internal;
        hr = manager->QueryInterface(IID_ISInternalService, reinterpret_cast<void**>(&internal));
        if (FAILED(hr) || !internal) return FAILED(hr) ? hr : E_NOINTERFACE;
        ATL::CComBSTR reference;
        reference.Attach(session->GetAPSFactoryString().AllocSysString());
        ATL::CComBSTR uri(SessionURIText(*session).c_str());
        // Only a manager bound to the session is handed out.
        hr = internal->SetCOMSession(m_access.comSession);
        if (SUCCEEDED(hr)) hr = internal->SetImplPointers(reference, uri);
        if (FAILED(hr)) return hr;
        *pPluginMgr = manager.Detach();
        return S_OK;
    } catch (const Plxlibhelper400::GenericClientException& e) {
        return ReportSessionException(e, __FILE__, __LINE__);
    } catch (...) {
        return SdkReportUnknownException(CLSID_MeridorSession, IID_ISMeridorSession, __FILE__, __LINE__);
    }
}
