// CComCacheController.
#include "com_cache_controller.h"

#include "batch_retry.h"
#include "error_reporting.h"
#include "implementation_fetch.h"
#include "tolv/jtc_adopt.h"

using Kestrel400::CSmartRefCountPtr;

// The session is let go before the base class cleans up, so the object is no longer the session's
// child when its base part goes. m_pImpl is not reset here; its reference goes when the member is
// destroyed.
void CComCacheController::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

// Pointer and locale change in one hold of the object lock, so no other holder of that lock sees a
// new controller paired with the old locale. A call already running goes on with the controller it
// fetched, since it has a reference of its own.
void CComCacheController::AttachImplementation(const CSmartRefCountPtr<CCacheController>& controller,
                                               LCID locale) {
    SObjectLock hold(this);
    m_pImpl = controller;
    m_ObjectLocale = locale;
}

// Callers fetch anew for each run instead of keeping the pointer: after a reconnect m_pImpl
// designates another controller, and only a fresh fetch finds it.
CSmartRefCountPtr<CCacheController> CComCacheController::GetImplementation() {
    return SdkFetchImplementation(this, m_pImpl, "m_pImpl", __FILE__, __LINE__);
}

// One body serves the preloads of both interfaces, so that the reconnect rule and the error
// reporting stand in one place. Arguments an operation has no use for arrive as 0 or null and are
// not passed on.
HRESULT CComCacheController::CacheWorker(CacheOperation operation, LONG rightId, BSTR groupId, BSTR objectId,
                                         BSTR objectType) {
    // Makes the calling thread, which the threading library did not start, known to it for the
    // length of the call. It stands outside the lambda so that it covers the reconnect and the
    // second run too.
    Tolv1001204::JTCAdoptCurrentThread adoption;
    return SDK_CALL_WITH_RECONNECT(IID_ISCacheController, [&]() -> HRESULT {
        // Fetched inside the lambda, so the second run works on the controller attached by the
        // reconnect and not on the one that failed.
        CSmartRefCountPtr<CCacheController> impl = GetImplementation();
        switch (operation) {
            case kCacheBool:
                // Only the pointer decides, not the text: a null groupId takes the user's own
                // load, while u"" goes to the Adm variant, although COM usually treats a null BSTR
                // and an empty one alike.
                if (groupId)
                    impl->AdmLoadCacheBool(rightId, groupId, objectId, objectType);
                else
                    impl->LoadCacheBool(rightId, objectId, objectType);
                break;
            case kCacheLong:
                if (groupId)
                    impl->AdmLoadCacheDWord(rightId, groupId, objectId, objectType);
                else
                    impl->LoadCacheDWord(rightId, objectId, objectType);
                break;
            case kCacheString:
                if (groupId)
                    impl->AdmLoadCacheString(rightId, groupId, objectId, objectType);
                else
                    impl->LoadCacheString(rightId, objectId, objectType);
                break;
            case kCachePrincipals:
                impl->LoadCachePrincipals(objectId, objectType);
                break;
            case kCacheProgIds:
                impl->LoadCacheProgIds(objectId, objectType);
                break;
            case kCacheExplicitDeny:
                impl->LoadCheckExplicitRightDeny(rightId, objectId);
                break;
            case kCacheExplicitBool:
                impl->LoadCacheExplicitBool(objectId);
                break;
            case kCacheExplicitLong:
                impl->LoadCacheExplicitDWord(objectId);
                break;
        }
        // S_OK means that no exception came out of the load; nothing the load may answer is passed
        // to the caller.
        return S_OK;
    });
}

STDMETHODIMP CComCacheController::CacheBool(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) {
    return CacheWorker(kCacheBool, dwRightID, nullptr, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CacheLong(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) {
    return CacheWorker(kCacheLong, dwRightID, nullptr, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CacheString(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) {
    return CacheWorker(kCacheString, dwRightID, nullptr, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CacheBool(LONG dwRightID, BSTR szGroupID, BSTR szObjectID,
                                            BSTR szObjectType) {
    return CacheWorker(kCacheBool, dwRightID, szGroupID, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CacheLong(LONG dwRightID, BSTR szGroupID, BSTR szObjectID,
                                            BSTR szObjectType) {
    return CacheWorker(kCacheLong, dwRightID, szGroupID, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CacheString(LONG dwRightID, BSTR szGroupID, BSTR szObjectID,
                                              BSTR szObjectType) {
    return CacheWorker(kCacheString, dwRightID, szGroupID, szObjectID, szObjectType);
}

STDMETHODIMP CComCacheController::CachePrincipals(BSTR ObjectID, BSTR ObjectType) {
    return CacheWorker(kCachePrincipals, 0, nullptr, ObjectID, ObjectType);
}

STDMETHODIMP CComCacheController::CacheProgIds(BSTR ObjectID, BSTR ObjectType) {
    return CacheWorker(kCacheProgIds, 0, nullptr, ObjectID, ObjectType);
}

// The null object type is only a filler, as this load takes just the right and the object.
STDMETHODIMP CComCacheController::CacheExplicitDeny(LONG dwRightID, BSTR ObjectID) {
    return CacheWorker(kCacheExplicitDeny, dwRightID, nullptr, ObjectID, nullptr);
}

STDMETHODIMP CComCacheController::CacheExplicitBool(BSTR ObjectID) {
    return CacheWorker(kCacheExplicitBool, 0, nullptr, ObjectID, nullptr);
}

STDMETHODIMP CComCacheController::CacheExplicitLong(BSTR ObjectID) {
    return CacheWorker(kCacheExplicitLong, 0, nullptr, ObjectID, nullptr);
}

// Asking the controlling unknown keeps COM identity right when the object is part of an aggregate.
// The caller owns the reference that QueryInterface adds.
STDMETHODIMP CComCacheController::GetISBatch(ISBatch** iBatch) {
    return GetControllingUnknown()->QueryInterface(IID_ISBatch, reinterpret_cast<void**>(iBatch));
}

// Runs once, without the reconnect helper. A missing controller and a failure of the call itself
// end in the same catch, so no C++ exception crosses the COM boundary.
STDMETHODIMP CComCacheController::Clean() {
    try {
        GetImplementation()->Clean();
        return S_OK;
    } catch (...) {
        return SdkReportUnknownException(CLSID_CacheController, IID_ISCacheController, __FILE__, __LINE__);
    }
}

template <class Op>
HRESULT CComCacheController::BatchWorker(VmSecStatus* status, const Op& op) {
    Tolv1001204::JTCAdoptCurrentThread adoption;
    // Set before the first attempt, so a caller who ignores a failed HRESULT still reads
    // vmSecUnknown and not an old value.
    if (status) *status = vmSecUnknown;
    // If a commit loses its connection, the first run ends in the exception, the session attaches
    // a new controller, that one takes over the old batch situation, and op then runs again on it.
    // Errors are reported against ISBatch, unlike those of the preloads.
    return SDK_BATCH_WITH_RESTORE(
        CCacheController, CLSID_CacheController, IID_ISBatch, [this] { return GetImplementation(); },
        [&](CCacheController& impl) -> HRESULT {
            const int32_t result = op(impl);
            if (status) *status = ToVmSecStatus(static_cast<unsigned>(result));
            return S_OK;
        });
}

STDMETHODIMP CComCacheController::Batch(VmSecStatus* status) {
    // BeginBatch is given true when the caller passed no status pointer, and false when a status
    // is wanted.
    return BatchWorker(status,
                       [status](CCacheController& impl) { return impl.BeginBatch(status == nullptr); });
}

STDMETHODIMP CComCacheController::Commit(VmSecStatus* status) {
    // The check has to be made here because BatchWorker accepts a null status for the sake of
    // Batch.
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    return BatchWorker(status, [](CCacheController& impl) { return impl.CommitBatch(); });
}

STDMETHODIMP CComCacheController::Rollback(VmSecStatus* status) {
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    return BatchWorker(status, [](CCacheController& impl) { return impl.RollbackBatch(); });
}
