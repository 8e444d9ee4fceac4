// The user session's rights, rights-2, cache controller and service
// administration children: each a new object of its subsystem, given the
// session-library objects it forwards to and the session's locale, and
// registered as a child of the session (a reconnect re-binds it).
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
#include "session/server.h"
#include "session/service_admin.h"
// (the COM layer's headers after it)

#include <utility>

#include "com_boundary.h"
#include "com_cache_controller.h"
#include "com_meridor_session.h"
#include "com_meridor_session_children.h"
#include "com_meridor_session_frame.h"
#include "com_rights.h"
#include "com_session_access.h"
#include "error_reporting.h"
#include "plxhelper/communication_error.h"
#include "rights2_object.h"
#include "scommethodguard.h"
#include "service_admin.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// Report-processing servers: their administration objects get no worker.
constexpr const char16_t* kWorkerlessServerKinds[] = {u"VantixReportsProcessingServer",
                                                      u"VantixReportsCacheServer"};

// A new child of class T, count held while setup(child) gives it what it
// needs; then its interface iid in *out. A failure or an exception of the
// set-up releases the child; a failed creation is answered by
// notCreated(its result).
template <class T, class Setup, class NotCreated>
HRESULT MakeChild(REFIID iid, void** out, Setup&& setup, NotCreated&& notCreated) {
    ATL::CComObject<T>* child = nullptr;
    const HRESULT created = SComCreateObject(&child);
    if (FAILED(created)) return notCreated(created);
    struct Hold {
        ATL::CComObject<T>* p;
        ~Hold() { p->Release(); }
    } hold{child};
    child->AddRef();
    const HRESULT ready = setup(*child);
    if (FAILED(ready)) return ready;
    return child->QueryInterface(iid, out);
}

template <class T, class Setup>
HRESULT MakeChild(REFIID iid, void** out, Setup&& setup) {
    return MakeChild<T>(iid, out, std::forward<Setup>(setup), [](HRESULT created) { return created; });
}

}  // namespace

unsigned int FindAdminService(CInfoSession& session, const SWCharString& serverName, const SWCharString& serviceName,
                              bool refresh, SAdminServiceBinding* binding) {
    binding->server = serverName.isEmpty() ? CServerPtr(session.GetAPSServer())  // with a reference for us
                                           : session.GetServerFromName(serverName, refresh);
    if (!binding->server) return kMsgNoServerChosen;
    const SWCharString kind = binding->server->GetServerKind();
    for (const char16_t* workerless : kWorkerlessServerKinds) {
        if (Kestrel400::CompareNoCase(kind.c_str(), workerless) == 0) {
            binding->progId = SWCharString(u"VantixMeridor.") + serviceName;
            binding->worker = CInfoServiceAdminPtr();
            return 0;
        }
    }
    if (!binding->server->GetAdminService(serviceName, binding->progId, binding->worker))
        return kMsgAdminServiceUnknown;
    return 0;
}

template <class T, class Setup>
HRESULT MdCOMMeridorSession::MakeSessionChild(const char16_t* traceName, unsigned int messageId,
                                              const char* assertion, REFIID iid, void** out, Setup&& setup) {
    HRESULT hr = Boundary([&]() -> HRESULT {
        CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
        const HRESULT made = MakeChild<T>(iid, out, [&](T& child) { return setup(child, *session); });
        if (FAILED(made)) return ReportNotCreated(traceName, messageId, made, assertion, __LINE__);
        return S_OK;
    });
    SDK_TRACE_OUT(traceName, hr, TraceStringFromOutPointer(out));
    return hr;
}

HRESULT MdCOMMeridorSession::MakeRightsChild(const char16_t* traceName, REFIID iid, void** out) {
    return MakeSessionChild<CComRights>(
        traceName, kMsgChildNotCreated, "Failed to aquire internal rights object", iid, out,
        [&](CComRights& rights, CInfoSession& session) -> HRESULT {
            CSmartRefCountPtr<CSetRights> setRights(session.CreateSetRights());
            CSmartRefCountPtr<CGetRights> getRights(session.CreateGetRights());
            if (!setRights || !getRights) return E_FAIL;
            rights.AttachImplementations(setRights, getRights, m_ObjectLocale);
            rights.SetSession(static_cast<ISMeridorSession*>(this));
            return S_OK;
        });
}

STDMETHODIMP MdCOMMeridorSession::get_Rights(ISRights** pRights) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_Rights", pRights);
    return MakeRightsChild(u"MdCOMMeridorSession::get_Rights", IID_ISRights, reinterpret_cast<void**>(pRights));
}

STDMETHODIMP MdCOMMeridorSession::get_RightsAdmin(ISRightsAdmin** pRightsAdmin) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_RightsAdmin", pRightsAdmin);
    return MakeRightsChild(u"MdCOMMeridorSession::get_RightsAdmin", IID_ISRightsAdmin,
                           reinterpret_cast<void**>(pRightsAdmin));
}

STDMETHODIMP MdCOMMeridorSession::get_RightsAdmin2(ISRightsAdmin2** pRightsAdmin) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_RightsAdmin2", pRightsAdmin);
    return MakeSessionChild<CComRights2>(
        u"MdCOMMeridorSession::get_RightsAdmin2", kMsgChildNotCreated, "Failed to aquire internal rights object",
        IID_ISRightsAdmin2, reinterpret_cast<void**>(pRightsAdmin),
        [&](CComRights2& rights2, CInfoSession& session) -> HRESULT {
            CSmartRefCountPtr<CRights2> impl(session.CreateRights2());
            if (!impl) return E_FAIL;
            rights2.SetSession(static_cast<ISMeridorSession*>(this));
            rights2.m_ObjectLocale = m_ObjectLocale;
            rights2.SetRights2Impl(impl.get());
            return S_OK;
        });
}

STDMETHODIMP MdCOMMeridorSession::get_SecCache(ISCacheController** pCacheController) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_SecCache", pCacheController);
    return MakeSessionChild<CComCacheController>(
        u"MdCOMMeridorSession::get_SecCache", kMsgCacheNotCreated, "Failed to aquire internal cache controller object",
        IID_ISCacheController, reinterpret_cast<void**>(pCacheController),
        [&](CComCacheController& cache, CInfoSession& session) -> HRESULT {
            CSmartRefCountPtr<CCacheController> controller(session.GetCacheController());
            if (!controller) return E_FAIL;
            cache.AttachImplementation(controller, m_ObjectLocale);
            cache.SetSession(static_cast<ISMeridorSession*>(this));
            return S_OK;
        });
}

STDMETHODIMP MdCOMMeridorSession::get_SecCacheAdmin(ISCacheControllerAdmin** pCacheController) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_SecCacheAdmin", pCacheController);
    ISCacheController* controller = nullptr;
    HRESULT hr = get_SecCache(&controller);
    if (SUCCEEDED(hr)) {
        hr = controller->QueryInterface(IID_ISCacheControllerAdmin, reinterpret_cast<void**>(pCacheController));
        controller->Release();
    }
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_SecCacheAdmin", hr, TraceStringFromOutPointer(pCacheController));
    return hr;
}

HRESULT MdCOMMeridorSession::MakeAdminService(const SWCharString& serverName, const SWCharString& serviceName,
                                              bool refresh, ISServiceAdmin** admin_service) {
    CSmartRefCountPtr<CInfoSession> session = ImplInfoSessionPtr();
    SAdminServiceBinding binding;
    const unsigned int missing = FindAdminService(*session, serverName, serviceName, refresh, &binding);
    if (missing)
        return ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, missing, SIMessageParams(),
                                   E_INVALIDARG);
    return MakeChild<MdCOMServiceAdmin>(
        IID_ISServiceAdmin, reinterpret_cast<void**>(admin_service),
        [&](MdCOMServiceAdmin& admin) {
            admin.SetSession(static_cast<ISMeridorSession*>(this));
            admin.m_ObjectLocale = m_ObjectLocale;
            admin.SetNames(serverName, serviceName);
            return admin.SetWorkerObjects(binding.worker.get(), binding.server.get(), binding.progId,
                                          static_cast<ISMeridorSession*>(this), m_ObjectLocale, true);
        },
        [&](HRESULT) {
            const SWCharString assertion =
                u"Could not create admin service: " + serviceName + u" for server: " + serverName;
            return ReportNotCreated(u"MdCOMMeridorSession::get_AdminService", kMsgAdminServiceNotCreated, E_FAIL,
                                    assertion.toUTF8().c_str(), __LINE__);
        });
}

STDMETHODIMP MdCOMMeridorSession::get_AdminService(BSTR ServerName, BSTR ServiceName, ISServiceAdmin** admin_service) {
    SESSION_METHOD_FRAME(u"MdCOMMeridorSession::get_AdminService", admin_service);
    const SWCharString serverName = SWCharString::FromBSTR(ServerName);
    const SWCharString serviceName = SWCharString::FromBSTR(ServiceName);
    // Held for the whole run: the reconnect and the new child's registration
    // take it again on this thread.
    SObjectLock hold(this);
    HRESULT hr = Boundary([&]() -> HRESULT {
        for (bool retried = false;; retried = true) {
            try {
                return MakeAdminService(serverName, serviceName, retried, admin_service);
            } catch (const Plxlibhelper400::GenericClientException& e) {
                // Once: for the CMS the session logs on again; for a named
                // server its list is read afresh.
                const bool again = !retried && (serverName.isEmpty() ? TryReconnect(e)
                                                                     : Plxlibhelper400::IsCommunicationError(e));
                if (!again) throw;
            }
        }
    });
    SDK_TRACE_OUT(u"MdCOMMeridorSession::get_AdminService", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromOutISServiceAdmin(admin_service)));
    return hr;
}
