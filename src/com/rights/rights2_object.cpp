#include "rights2_object.h"

#include <new>

#include "error_reporting.h"
#include "kestrel/containers.h"
#include "plxhelper/hresults.h"
#include "plxhelper/report_pelloran_error.h"
#include "principal2.h"
#include "rights/rights2_records.h"
#include "rights2_new_object.h"
#include "role_info.h"
#include "scommethodguard.h"
#include "security_item.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

constexpr unsigned int kMsgNoCollection = 42502;
constexpr HRESULT kFailedInFrame = E_FAIL;  // the exit lines' result after a reported library failure

// A query answers its lists only with status 0 (done): a queued query
// (status 4) or a rejected reply (any other status) has no answer to show.
void RequireAnswered(int32_t status) {
    if (status == 0) return;
    const bool batched = status == 4;
    const SWCharString text(batched
                                ? u"A rights query cannot be part of a batch: its answer would never be read."
                                : u"The server's reply to a rights query cannot be read.");
    SIMessageParams params;
    params.Add(text);
    SDK_THROW(batched ? static_cast<HRESULT>(vmErrorSessionBatchMode) : Plxlibhelper400::PLX_E_MARSHALLING,
              Plxlibhelper400::PLX_MSG_PASSTHROUGH, params, text);
}

HRESULT ReportNoCollection() {
    return ReportPelloranError(CLSID_Rights2, IID_ISRightsAdmin2, kMsgNoCollection, SIMessageParams(),
                               E_OUTOFMEMORY);
}

// A new collection or principal of class T as interface I in out, filled by
// fill(T&); a failure to make or fill it is reported (message 42502) and
// nothing is handed out.
template <class T, class I, class Fill>
HRESULT MakeResult(LCID locale, ATL::CComPtr<I>& out, Fill fill) {
    ATL::CComObject<T>* object = nullptr;
    ATL::CComPtr<I> held;
    HRESULT hr = Rights2NewObject(locale, &object, held);
    if (SUCCEEDED(hr)) hr = fill(*object);
    if (FAILED(hr)) return ReportNoCollection();
    out = held;
    return S_OK;
}

}  // namespace

CComRights2::~CComRights2() { SDK_TRACE_DESTRUCTOR(this, u"CComRights2"); }

void CComRights2::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

void CComRights2::SetRights2Impl(CRights2* rights2) {
    CSmartRefCountPtr<CRights2> added = CSmartRefCountPtr<CRights2>::AddRef(rights2);
    CSmartRefCountPtr<CRights2> previous;
    {
        SObjectLock hold(this);
        previous = std::move(m_rights2);
        m_rights2 = std::move(added);
    }
}

CSmartRefCountPtr<CRights2> CComRights2::PeekRights2Impl() {
    SObjectLock hold(this);
    return m_rights2;
}

CSmartRefCountPtr<CRights2> CComRights2::GetRights2Impl() {
    CSmartRefCountPtr<CRights2> rights2 = PeekRights2Impl();
    if (!rights2)
        SDK_THROW(SDK_E_INVALID_INTERNAL_OBJECT, SDK_MSG_INVALID_IMPLEMENTATION, SIMessageParams(),
                  SWCharString(u"Invalid internal rights2Implementation"));
    return rights2;
}

// The retry rule of the ISRightsAdmin2 methods: work() runs (making its
// lists anew each time) and answers S_OK or a failure it reported itself. A
// library failure is handed to the session (a communication failure makes it
// reconnect, and on success the work runs once more); a second one is
// reported as it is.
template <class Work>
HRESULT CComRights2::RunWork(Work work, Ending* ending) {
    bool retried = false;
    for (;;) {
        try {
            const HRESULT hr = work();
            if (ending) *ending = Ending::Completed;
            return hr;
        } catch (const GenericClientException& e) {
            SDK_TRACE_CAUGHT(e);
            if (!retried) {
                const HRESULT hr = HandleException(e, IID_ISRightsAdmin2);
                if (SUCCEEDED(hr)) {
                    retried = true;
                    continue;
                }
                if (ending) *ending = Ending::ReportedFirst;
                return hr;
            }
            if (ending) *ending = Ending::ReportedLater;
            return ReportPelloranError(CLSID_Rights2, IID_ISRightsAdmin2, e);
        } catch (...) {
            if (ending) *ending = Ending::ReportedLater;
            return SdkReportUnknownException(CLSID_Rights2, IID_ISRightsAdmin2, __FILE__, __LINE__);
        }
    }
}

template <class Work>
HRESULT CComRights2::Change(Work work) {
    SComMethodGuard guard(this);
    return RunWork([&]() -> HRESULT {
        work(*GetRights2Impl());
        return S_OK;
    });
}

STDMETHODIMP CComRights2::GetISBatch(ISBatch** ibatch) {
    if (!ibatch) return SDK_REPORT_INVALID_POINTER(ibatch);
    return static_cast<ISRightsAdmin2*>(this)->QueryInterface(IID_ISBatch, reinterpret_cast<void**>(ibatch));
}

STDMETHODIMP CComRights2::SetRight(LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope,
                                   BSTR ObjectType, VARIANT_BOOL Value) {
    return Change([&](CRights2& rights2) {
        rights2.SetRight(rightID, principalId, ObjectID, RightScope, ObjectType, Value != 0);
    });
}

STDMETHODIMP CComRights2::SetLimit(LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope,
                                   BSTR ObjectType, LONG Value) {
    return Change([&](CRights2& rights2) {
        rights2.SetLimit(rightID, principalId, ObjectID, RightScope, ObjectType, Value);
    });
}

STDMETHODIMP CComRights2::SetRole(LONG RoleID, LONG principalId, LONG ObjectID) {
    return Change([&](CRights2& rights2) { rights2.SetRole(RoleID, principalId, ObjectID); });
}

STDMETHODIMP CComRights2::RemoveRight(LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope,
                                      BSTR ObjectType) {
    return Change([&](CRights2& rights2) {
        ToVmSecStatus(rights2.RemoveRight(rightID, principalId, ObjectID, RightScope, ObjectType));
    });
}

STDMETHODIMP CComRights2::RemoveRole(LONG RoleID, LONG principalId, LONG ObjectID) {
    return Change(
        [&](CRights2& rights2) { ToVmSecStatus(rights2.RemoveRole(RoleID, principalId, ObjectID)); });
}

STDMETHODIMP CComRights2::RemoveLimit(LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope,
                                      BSTR ObjectType) {
    return Change([&](CRights2& rights2) {
        ToVmSecStatus(rights2.RemoveLimit(rightID, principalId, ObjectID, RightScope, ObjectType));
    });
}

STDMETHODIMP CComRights2::RemoveRights(LONG principalId, LONG ObjectID) {
    return Change([&](CRights2& rights2) { ToVmSecStatus(rights2.RemoveRights(principalId, ObjectID)); });
}

STDMETHODIMP CComRights2::RemoveLimits(LONG principalId, LONG ObjectID) {
    return Change([&](CRights2& rights2) { ToVmSecStatus(rights2.RemoveLimits(principalId, ObjectID)); });
}

STDMETHODIMP CComRights2::RemoveRoles(LONG principalId, LONG ObjectID) {
    return Change([&](CRights2& rights2) { ToVmSecStatus(rights2.RemoveRoles(principalId, ObjectID)); });
}

STDMETHODIMP CComRights2::get_ExplicitPrincipals(LONG ObjectID, ISPrincipals2** principalsCollection) {
    SComMethodGuard guard(this);
    if (!principalsCollection) return SDK_REPORT_INVALID_POINTER(principalsCollection);
    ATL::CComPtr<ISPrincipals2> result;
    const HRESULT hr = RunWork([&]() -> HRESULT {
        CRights2::Entries rights, limits, roles;
        RequireAnswered(GetRights2Impl()->GetExplicitRights(ObjectID, rights));
        RequireAnswered(GetRights2Impl()->GetExplicitLimits(ObjectID, limits));
        RequireAnswered(GetRights2Impl()->GetExplicitRoles(ObjectID, roles));
        return MakeResult<CEnumPrincipals2>(GetObjectLocale(), result, [&](CEnumPrincipals2& principals) {
            return principals.FillFromExplicitEntries(rights, limits, roles, GetObjectLocale());
        });
    });
    if (SUCCEEDED(hr)) *principalsCollection = result.Detach();
    return hr;
}

HRESULT CComRights2::KnownItems(const char16_t* traceName, LONG ObjectID, bool limits,
                                ISSecurityItems** ppSecItems) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(traceName, TraceStringFromLong(ObjectID));
    if (!ppSecItems) return SDK_REPORT_INVALID_POINTER(ppSecItems);
    ATL::CComPtr<ISSecurityItems> result;
    Ending ending = Ending::Completed;
    const HRESULT hr = RunWork(
        [&]() -> HRESULT {
            // One round trip answers both lists; the other one is dropped.
            CRights2::Ids a, b;
            if (limits)
                RequireAnswered(GetRights2Impl()->GetKnownRightsAndLimits(ObjectID, b, a));
            else
                RequireAnswered(GetRights2Impl()->GetKnownRightsAndLimits(ObjectID, a, b));
            return MakeResult<CEnumSecurityItems>(GetObjectLocale(), result, [&](CEnumSecurityItems& items) {
                return items.FillFromIds(a, GetObjectLocale());
            });
        },
        &ending);
    SDK_TRACE_OUT(traceName, ending == Ending::ReportedLater ? kFailedInFrame : hr,
                  TraceStringFromLong(ObjectID));
    if (SUCCEEDED(hr)) *ppSecItems = result.Detach();
    return hr;
}

STDMETHODIMP CComRights2::get_KnownRights(LONG ObjectID, ISSecurityItems** ppSecItems) {
    return KnownItems(u"CComRights2::get_KnownRights", ObjectID, false, ppSecItems);
}

STDMETHODIMP CComRights2::get_KnownLimits(LONG ObjectID, ISSecurityItems** ppSecItems) {
    return KnownItems(u"CComRights2::get_KnownLimits", ObjectID, true, ppSecItems);
}

STDMETHODIMP CComRights2::get_KnownRoles(ISRoleInfos** ppSecItems) {
    static constexpr const char16_t* kName = u"CComRights2::get_KnownRoles";
    SComMethodGuard guard(this);
    SDK_TRACE_IN(kName);
    if (!ppSecItems) return SDK_REPORT_INVALID_POINTER(ppSecItems);
    ATL::CComPtr<ISRoleInfos> result;
    Ending ending = Ending::Completed;
    const HRESULT hr = RunWork(
        [&]() -> HRESULT {
            SIArray<SecurityRoleItem> roles;
            RequireAnswered(GetRights2Impl()->GetKnownRoles(roles));
            return MakeResult<CEnumRoleInfos>(GetObjectLocale(), result, [&](CEnumRoleInfos& infos) {
                return infos.FillFromRoleItems(roles, GetObjectLocale());
            });
        },
        &ending);
    SDK_TRACE_OUT(kName, ending == Ending::ReportedLater ? kFailedInFrame : hr);
    if (SUCCEEDED(hr)) *ppSecItems = result.Detach();
    return hr;
}

STDMETHODIMP CComRights2::get_SecurityInfoForPrincipal(LONG ObjectID, LONG principalId,
                                                       ISPrincipal2** pCOMPrincipal) {
    SComMethodGuard guard(this);
    if (!pCOMPrincipal) return SDK_REPORT_INVALID_POINTER(pCOMPrincipal);
    ATL::CComPtr<ISPrincipal2> result;
    const HRESULT hr = RunWork([&]() -> HRESULT {
        CRights2::Entries rights, limits, roles;
        RequireAnswered(
            GetRights2Impl()->GetSecurityInfoForPrincipal(ObjectID, principalId, rights, limits, roles));
        return MakeResult<CPrincipal2>(GetObjectLocale(), result, [&](CPrincipal2& principal) {
            principal.Init(principalId, rights, limits, roles, GetObjectLocale());
            return S_OK;
        });
    });
    if (SUCCEEDED(hr)) *pCOMPrincipal = result.Detach();
    return hr;
}

STDMETHODIMP CComRights2::Batch(VmSecStatus* status) { return BatchOperation(0, status); }
STDMETHODIMP CComRights2::Commit(VmSecStatus* status) { return BatchOperation(1, status); }
STDMETHODIMP CComRights2::Rollback(VmSecStatus* status) { return BatchOperation(2, status); }

// Begin (0), commit (1) or roll back (2) the implementation's batch. After a
// communication failure and a successful reconnect the implementation
// restores the batch the failed operation left (RestoreBatchInfo) before the
// operation runs once more: a failed commit keeps its queued changes, so the
// retry sends them.
HRESULT CComRights2::BatchOperation(int operation, VmSecStatus* status) {
    SComMethodGuard guard(this);
    if (!status) return SDK_REPORT_INVALID_POINTER(status);
    *status = vmSecUnknown;
    bool retried = false;
    CSmartRefCountPtr<CRights2> restoreFrom;
    for (;;) {
        try {
            CSmartRefCountPtr<CRights2> rights2 = GetRights2Impl();
            if (restoreFrom) {
                rights2->RestoreBatchInfo(restoreFrom);
                restoreFrom = nullptr;
            }
            const int32_t result = operation == 0   ? rights2->BeginBatch()
                                   : operation == 1 ? rights2->CommitBatch()
                                                    : rights2->RollbackBatch();
            *status = ToVmSecStatus(result);
            return S_OK;
        } catch (const GenericClientException& e) {
            SDK_TRACE_CAUGHT(e);
            if (!retried) {
                CSmartRefCountPtr<CRights2> previous = PeekRights2Impl();
                const HRESULT hr = HandleException(e, IID_ISBatch);
                if (FAILED(hr)) return hr;
                restoreFrom = previous;
                retried = true;
                continue;
            }
            return ReportPelloranError(CLSID_Rights2, IID_ISRights, e);
        } catch (...) {
            return SdkReportUnknownException(CLSID_Rights2, IID_ISBatch, __FILE__, __LINE__);
        }
    }
}

STDMETHODIMP CComRights2::InterfaceSupportsErrorInfo(REFIID riid) {
    static constexpr const char16_t* kName = u"CComRights2::InterfaceSupportsErrorInfo";
    SDK_TRACE_IN(kName);
    const HRESULT hr = IsEqualIID(riid, IID_ISRights) || IsEqualIID(riid, IID_ISRightsAdmin2) ||
                               IsEqualIID(riid, IID_ISBatch)
                           ? S_OK
                           : S_FALSE;
    SDK_TRACE_OUT(kName, hr);
    return hr;
}
