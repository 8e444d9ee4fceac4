// The user session's children registry and its reconnect.
//
// The registry takes no references: every child unregisters itself in its
// final release. A reconnect, which runs under the object lock, takes a
// reference to one of this library's children only while the child's count
// is above zero, so a child whose last release is under way (and waits for
// the lock to unregister) is never revived.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/info_session.h"
#include "session/logon_token.h"
#include "session/server.h"
#include "session/service_admin.h"
#include "session/user_info.h"
// (the COM layer's headers after it)

#include <vector>

#include "atl/com_bstr.h"
#include "com_cache_controller.h"
#include "com_logon_token_mgr.h"
#include "com_meridor_session.h"
#include "com_meridor_session_children.h"
#include "com_rights.h"
#include "rights2_object.h"
#include "service_admin.h"
#include "com_user_info.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// The line comes from the caller because __LINE__ in here would name this helper for every
// assertion.
void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// One reference to a registered child for the duration of a re-binding:
// for this library's objects only while their count is above zero; other
// objects keep their count themselves.
class ChildReference {
  public:
    // Raises the count only from a value above zero. Suppose it reads 2 and tries to store 3: if
    // another thread has meanwhile released one, the exchange fails and answers 1, and the loop
    // tries again from 1. Once it sees 0 it stops, and Held() stays false.
    explicit ChildReference(IUnknown* child) : m_child(child) {
        if (SComObjectBase* own = dynamic_cast<SComObjectBase*>(child)) {
            // Exchanging 0 for 0 changes nothing; it is an atomic read of the count.
            LONG count = InterlockedCompareExchange(&own->m_dwRef, 0, 0);
            while (count > 0) {
                const LONG seen = InterlockedCompareExchange(&own->m_dwRef, count + 1, count);
                if (seen == count) {
                    m_held = true;
                    break;
                }
                count = seen;
            }
        } else {
            child->AddRef();
            m_held = true;
        }
    }
    ~ChildReference() {
        // This can be the child's last reference, if its other owners let go during the
        // re-binding. The child then unregisters from within this call, on the thread that already
        // holds the object lock.
        if (m_held) m_child->Release();
    }
    // A copy would release the one reference twice.
    ChildReference(const ChildReference&) = delete;
    ChildReference& operator=(const ChildReference&) = delete;
    bool Held() const { return m_held; }

  private:
    IUnknown* m_child;
    bool m_held = false;
};

}  // namespace

STDMETHODIMP MdCOMMeridorSession::Initializing(IUnknown* pChild) {
    SObjectLock hold(this);
    SDK_TRACE_IN(u"MdCOMMeridorSession::Initializing", TraceStringFromPointer(pChild));
    // The raw address is the key, so a child must pass the same IUnknown pointer here, to
    // SetChildServer and to Terminating. A second registration changes nothing and keeps the
    // server name already stored; null is ignored, still with S_OK.
    if (pChild) m_children.emplace(pChild, ChildEntry());
    SDK_TRACE_OUT(u"MdCOMMeridorSession::Initializing", S_OK, TraceStringFromPointer(pChild));
    return S_OK;
}

STDMETHODIMP MdCOMMeridorSession::Terminating(IUnknown* pChild) {
    SObjectLock hold(this);
    SDK_TRACE_IN(u"MdCOMMeridorSession::Terminating", TraceStringFromPointer(pChild));
    // Erasing an unknown pointer does nothing. That matters for a child dropped after a failed
    // re-binding, which still calls this in its own final release.
    m_children.erase(pChild);
    SDK_TRACE_OUT(u"MdCOMMeridorSession::Terminating", S_OK, TraceStringFromPointer(pChild));
    return S_OK;
}

void MdCOMMeridorSession::SetChildServer(IUnknown* child, const SWCharString& serverName) {
    SObjectLock hold(this);
    auto found = m_children.find(child);
    // A child that is not registered is ignored without notice, so Initializing has to come first.
    // Without a stored name, a reconnect binds a service child to the CMS.
    if (found != m_children.end()) found->second.serverName = serverName;
}

size_t MdCOMMeridorSession::RegisteredChildren() {
    SObjectLock hold(this);
    return m_children.size();
}

STDMETHODIMP MdCOMMeridorSession::Reconnect(IUnknown* pChild) {
    SDK_TRACE_IN(u"MdCOMMeridorSession::Reconnect");
    SObjectLock hold(this);
    // Tested under the lock, so a Logoff that finished while this call waited for the lock is
    // seen.
    if (m_pImplSession.IsEmpty()) {
        SDK_TRACE_OUT(u"MdCOMMeridorSession::Reconnect", kSessionLoggedOff, TraceStringFromPointer(pChild));
        return ReportLoggedOff();
    }
    // Quiet time after the previous attempt (a wrapped tick count ends it).
    const uint32_t now = Ticks();
    // With a last attempt at 10,000, a call at 12,999 gets the stored result and one at 13,000
    // logs on again. The signed comparison ends the quiet time when the count passes 0x7FFFFFFF:
    // from 0x7FFFFF00 to 0x80000010 only 272 ms have gone by, yet a new attempt runs.
    if (static_cast<int32_t>(now) >= static_cast<int32_t>(m_lastReconnectTime) &&
        now - m_lastReconnectTime < kReconnectQuietMs)
        return m_lastReconnectResult;
    return RunReconnect(pChild);
}

// Exceptions end here as reports. The result covers the new logon, not the children: a child that
// cannot be re-bound is dropped, and the reconnect still succeeds.
HRESULT MdCOMMeridorSession::RunReconnect(IUnknown* pChild) {
    HRESULT hr = S_OK;
    try {
        SComMethodGuard adopt;
        CSmartRefCountPtr<CInfoSession> current = m_pImplSession.Get();
        CSmartRefCountPtr<CInfoSession> successor(current ? current->ReconnectWithFailover() : nullptr);
        if (!successor) {
            Assert("ReconnectWithFailover", __LINE__);
            hr = ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgReconnectFailed,
                                     SIMessageParams(), kSessionReconnectFailed);
        } else {
            // Cleared while the old session is still held, so that the releases that follow, by
            // reset() and by current at the end of the block, happen with the flag already off.
            current->SetLogoffOnRelease(false);
            m_pImplSession.Exchange(successor).reset();
            RebindChildren(*successor);
        }
    } catch (const GenericClientException& e) {
        SDK_TRACE_CAUGHT(e);
        SIMessageParams params;
        params.push_back(e.get_Reason());
        hr = ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgReconnectException, params,
                                 kSessionReconnectFailed);
    } catch (...) {
        Assert("Unknown exception on ReConnect", __LINE__);
        hr = ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, kMsgReconnectFailed,
                                 SIMessageParams(), kSessionReconnectFailed);
    }
    // Whatever the report returned, callers and the throttle see one single failure code.
    if (FAILED(hr)) hr = kSessionReconnectFailed;
    // Read after the attempt, so the quiet time counts from its end. Children that waited for the
    // lock during a long logon then get this result instead of starting another one each.
    m_lastReconnectTime = Ticks();
    m_lastReconnectResult = hr;
    SDK_TRACE_OUT(u"MdCOMMeridorSession::Reconnect", hr, TraceStringFromPointer(pChild));
    return hr;
}

void MdCOMMeridorSession::RebindChildren(CInfoSession& session) {
    // Works on a copy because releasing a reference in the loop can run a child's final release,
    // which erases its entry from m_children and would invalidate an iterator over it.
    std::vector<std::pair<IUnknown*, ChildEntry>> children(m_children.begin(), m_children.end());
    std::vector<IUnknown*> failed;
    for (const auto& [child, entry] : children) {
        ChildReference reference(child);
        if (!reference.Held()) continue;  // its last release is under way
        bool rebound = false;
        // Each child has its own try block, so one that throws is only marked as failed and the
        // rest are still re-bound.
        try {
            ATL::CComQIPtr<ISInternalService> service(child);
            ATL::CComQIPtr<ISInternalAdminObject> admin(child);
            // Asked before the class tests: a child with either interface is bound by server
            // reference and session URI, whoever implements it.
            if (service || admin) {
                rebound = ReinitialiseService(child, entry, session);
            } else {
                rebound = ReconnectIntegratedService(child, session);
                if (!rebound) SDK_TRACE_PROGRESS("ReconnectIntegratedService failed");
            }
        } catch (const GenericClientException& e) {
            SDK_TRACE_PROGRESS("ReconnectIntegratedService exception: Reason: %1. Detail: %2", e.get_Reason(),
                               e.get_Detail());
        } catch (...) {
            Assert("Unknown exception re-binding a child", __LINE__);
        }
        if (!rebound) failed.push_back(child);
    }
    // Some of these objects may be gone by now, so the pointers may serve only as registry keys
    // and trace text and must not be dereferenced.
    for (IUnknown* child : failed) Terminating(child);
}

bool MdCOMMeridorSession::ReinitialiseService(IUnknown* child, const ChildEntry& entry, CInfoSession& session) {
    CServerPtr server;
    if (entry.serverName.isEmpty())
        server = CServerPtr(session.GetAPSServer());  // with a reference for this caller
    else
        server = session.GetServerFromName(entry.serverName, false);
    if (!server) return false;
    ATL::CComBSTR reference(server->GetServerIOR().c_str());
    ATL::CComBSTR uri(SessionURIText(session).c_str());
    // Stays the result when the child offers neither interface, which makes the re-binding fail.
    HRESULT hr = E_NOINTERFACE;
    ATL::CComQIPtr<ISInternalService> service(child);
    if (service) {
        hr = service->SetImplPointers(reference, uri);
    } else {
        ATL::CComQIPtr<ISInternalAdminObject> admin(child);
        if (admin) hr = admin->InitAdminObject(reference, uri, nullptr);
    }
    // Stricter than the return value: S_FALSE raises the assertion but still counts as re-bound.
    if (hr != S_OK) Assert("hr==S_OK", __LINE__);
    return SUCCEEDED(hr);
}

// Finds the child's class by casts and gives it a counterpart made by the new session. The new
// implementation is fetched and tested before the child is touched, so a missing one leaves the
// child as it was.
bool MdCOMMeridorSession::ReconnectIntegratedService(IUnknown* child, CInfoSession& session) {
    const LCID locale = session.GetLocale();
    if (CComUserInfo* info = dynamic_cast<CComUserInfo*>(child)) {
        CSmartRefCountPtr<CUserInfo> impl(session.GetUserInfo());
        if (!impl) return false;
        info->SetImpl(impl.get(), locale);
        return true;
    }
    if (CComLogonTokenMgr* tokens = dynamic_cast<CComLogonTokenMgr*>(child)) {
        CSmartRefCountPtr<CLogonTokenMgr> impl(session.CreateLogonTokenMgr());
        if (!impl) return false;
        // The default token is read from the new session too, so the manager does not go on with
        // the one of the replaced session.
        tokens->SetImpl(impl.get(), locale, session.GetDefaultToken());
        return true;
    }
    // The rights, cache and rights-2 objects hand their batch over to the new
    // implementation themselves, on their next batch operation.
    if (CComRights* rights = dynamic_cast<CComRights*>(child)) {
        CSmartRefCountPtr<CSetRights> setRights(session.CreateSetRights());
        CSmartRefCountPtr<CGetRights> getRights(session.CreateGetRights());
        // Both halves must exist before either is attached; otherwise the object would set rights
        // through one session and read them through another.
        if (!setRights || !getRights) return false;
        rights->AttachSetRights(setRights);
        rights->AttachGetRights(getRights);
        return true;
    }
    if (CComCacheController* cache = dynamic_cast<CComCacheController*>(child)) {
        CSmartRefCountPtr<CCacheController> controller(session.GetCacheController());
        if (!controller) return false;
        cache->AttachImplementation(controller, locale);
        return true;
    }
    if (CComRights2* rights2 = dynamic_cast<CComRights2*>(child)) {
        CSmartRefCountPtr<CRights2> impl(session.CreateRights2());
        if (!impl) return false;
        rights2->SetRights2Impl(impl.get());
        return true;
    }
    if (MdCOMServiceAdmin* admin = dynamic_cast<MdCOMServiceAdmin*>(child)) {
        SWCharString serverName, serviceName;
        // The names come from the object itself, not from its ChildEntry.
        admin->GetNames(&serverName, &serviceName);
        SAdminServiceBinding binding;
        // The message id is dropped: no error is reported for the child, it just leaves the
        // registry. A server unknown to the library raises an exception instead, which
        // RebindChildren catches with the same outcome.
        if (FindAdminService(session, serverName, serviceName, false, &binding) != 0) return false;
        return SUCCEEDED(admin->SetWorkerObjects(binding.worker.get(), binding.server.get(), binding.progId,
                                                 static_cast<ISMeridorSession*>(this), locale, false));
    }
    // A class without a branch above is dropped from the registry at the first reconnect, so a new
    // kind of registered child needs its own branch here.
    return false;
}
