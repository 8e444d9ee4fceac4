// CComCacheController (class CacheController): preloads the security cache of
// a logged-on session so that later rights checks find their answers without
// a round trip (ISCacheController for the session's user,
// ISCacheControllerAdmin for any principal), groups preloads into one server
// batch (ISBatch) and clears the cache. Every method forwards to the
// session's cache controller.
//
// The user session creates the object, gives it the cache controller of its
// client security and its locale, and registers it as its child:
//
//   ATL::CComObject<CComCacheController>* cache = nullptr;
//   SComCreateObject(&cache);
//   cache->AttachImplementation(CSmartRefCountPtr<CCacheController>(security->GetCacheController()), locale);
//   cache->SetSession(static_cast<IUnknown*>(session));  // Initializing with its ISCacheController
//
// and attaches the new session's cache controller after each reconnect. A
// preload or batch operation that fails with a communication failure has the
// session reconnect and runs once more (a batch operation after handing the
// new controller the old one's batch situation).
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/refcount.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "session/rights_interfaces.h"

class CComCacheController
    : public SComObjectBase,
      public ATL::ISupportErrorInfoImpl<&IID_ISCacheController>,
      public ATL::IDispatchImpl<ISCacheController, &IID_ISCacheController, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::IDispatchImpl<ISCacheControllerAdmin, &IID_ISCacheControllerAdmin, &LIBID_VantixMeridorLib,
                                1, 0>,
      public ATL::IDispatchImpl<ISBatch, &IID_ISBatch, &LIBID_VantixMeridorLib, 1, 0>,
      public CCOMReconnect<CComCacheController, ISCacheController, IID_ISCacheController,
                           CLSID_CacheController> {
  public:
    // The operations of the cache worker.
    enum CacheOperation {
        kCacheBool = 0,
        kCacheLong = 1,
        kCacheString = 2,
        kCachePrincipals = 3,
        kCacheProgIds = 4,
        kCacheExplicitDeny = 5,
        kCacheExplicitBool = 6,
        kCacheExplicitLong = 7
    };

    CComCacheController() = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComCacheController)
    COM_INTERFACE_ENTRY(ISCacheController)
    COM_INTERFACE_ENTRY(ISCacheControllerAdmin)
    COM_INTERFACE_ENTRY(ISBatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY2(IDispatch, ISCacheController)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Detaches from the session, then releases the marshaler.
    void FinalRelease();

    // The session's cache controller (kept with a reference, the one it
    // replaces released) and the locale of the object's messages; under the
    // object lock.
    void AttachImplementation(const Kestrel400::CSmartRefCountPtr<CCacheController>& controller, LCID locale);
    // The current controller with a reference added; raises 0x80042A0B
    // (message 42196, "Invalid internal implementation") when none is attached.
    Kestrel400::CSmartRefCountPtr<CCacheController> GetImplementation();

    // ISCacheController; errors of both interfaces' preloads are reported
    // against ISCacheController.
    STDMETHODIMP CacheBool(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP CacheLong(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP CacheString(LONG dwRightID, BSTR szObjectID, BSTR szObjectType) override;
    // Both interfaces': the object's ISBatch.
    STDMETHODIMP GetISBatch(ISBatch** iBatch) override;
    STDMETHODIMP Clean() override;

    // ISCacheControllerAdmin. A null group id preloads what the user's own
    // preload does; any other (an empty one too) the principal's.
    STDMETHODIMP CacheBool(LONG dwRightID, BSTR szGroupID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP CacheLong(LONG dwRightID, BSTR szGroupID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP CacheString(LONG dwRightID, BSTR szGroupID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP CachePrincipals(BSTR ObjectID, BSTR ObjectType) override;
    STDMETHODIMP CacheProgIds(BSTR ObjectID, BSTR ObjectType) override;
    STDMETHODIMP CacheExplicitDeny(LONG dwRightID, BSTR ObjectID) override;
    STDMETHODIMP CacheExplicitBool(BSTR ObjectID) override;
    STDMETHODIMP CacheExplicitLong(BSTR ObjectID) override;

    // ISBatch. Batch accepts a null status pointer (then no status is asked
    // for); Commit and Rollback do not.
    STDMETHODIMP Batch(VmSecStatus* status) override;
    STDMETHODIMP Commit(VmSecStatus* status) override;
    STDMETHODIMP Rollback(VmSecStatus* status) override;

  private:
    HRESULT CacheWorker(CacheOperation operation, LONG rightId, BSTR groupId, BSTR objectId, BSTR objectType);
    template <class Op>
    HRESULT BatchWorker(VmSecStatus* status, const Op& op);

    Kestrel400::CSmartRefCountPtr<CCacheController> m_pImpl;
};
