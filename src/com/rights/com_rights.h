// CComRights (class Rights): rights checks of the logged-on user (ISRights);
// checks, changes and lists of the rights of any principal (ISRightsAdmin);
// rights changes grouped into one server batch (ISBatch). Checks and queries
// go to the session's get-rights implementation, changes and the batch to its
// set-rights implementation.
//
// The user session creates the object, gives it its implementations and
// locale, and registers it as its child:
//
//   ATL::CComObject<CComRights>* rights = nullptr;
//   SComCreateObject(&rights);
//   rights->AttachImplementations(security->CreateSetRights(), security->CreateGetRights(), locale);
//   rights->SetSession(static_cast<IUnknown*>(session));  // Initializing with its ISBatch
//
// and after each reconnect attaches new implementations (AttachSetRights,
// AttachGetRights). A method whose library call fails with a communication
// failure has the session reconnect and runs once more; the batch methods
// first hand the batch situation of the replaced set-rights implementation to
// the new one.
//
// Every method but ISRights::CheckBool installs the object's locale for its
// call; errors are reported against the interface the method belongs to.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "kestrel/refcount.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "session/rights_interfaces.h"

class CComRights
    : public SComObjectBase,
      public ATL::IDispatchImpl<ISRights, &IID_ISRights, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::IDispatchImpl<ISRightsAdmin, &IID_ISRightsAdmin, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::IDispatchImpl<ISBatch, &IID_ISBatch, &LIBID_VantixMeridorLib, 1, 0>,
      public ISupportErrorInfo,
      public CCOMReconnect<CComRights, ISBatch, IID_ISBatch, CLSID_Rights> {
  public:
    CComRights() = default;
    ~CComRights() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComRights)
    COM_INTERFACE_ENTRY(ISRights)
    COM_INTERFACE_ENTRY2(IDispatch, ISRights)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(ISRightsAdmin)
    COM_INTERFACE_ENTRY(ISBatch)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Detaches from the session, then releases the marshaler.
    void FinalRelease();

    // The library implementations, kept with a reference each (the one
    // replaced is released); under the object lock.
    void AttachSetRights(const Kestrel400::CSmartRefCountPtr<CSetRights>& setRights);
    void AttachGetRights(const Kestrel400::CSmartRefCountPtr<CGetRights>& getRights);
    // Both, and the locale of the object's messages: the user session's call
    // when it creates the object.
    void AttachImplementations(const Kestrel400::CSmartRefCountPtr<CSetRights>& setRights,
                               const Kestrel400::CSmartRefCountPtr<CGetRights>& getRights, LCID locale);

    // The current implementations with a reference added; raise 0x80042A0B
    // (message 42196) when none is attached.
    Kestrel400::CSmartRefCountPtr<CGetRights> GetGetRightsImpl();
    Kestrel400::CSmartRefCountPtr<CSetRights> GetSetRightsImpl();

    // ISupportErrorInfo: S_OK for ISRights, ISRightsAdmin and ISBatch.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

    // ISRights
    STDMETHODIMP CheckBool(LONG rightID, BSTR szObjectID, BSTR szObjectType, VmSecStatus* status) override;
    // The minimum and the maximum, each asked for on its own; the status is
    // the worse of the two answers' statuses.
    STDMETHODIMP CheckLong(LONG rightID, BSTR szObjectID, BSTR szObjectType, LONG* lMinValue, LONG* lMaxValue,
                           VmSecStatus* status) override;
    STDMETHODIMP CheckString(LONG rightID, BSTR szObjectID, BSTR szObjectType, ISStringEnum** sValue,
                             VmSecStatus* status) override;

    // ISRightsAdmin. The checks accept aggregations 1 to 31 (E_INVALIDARG,
    // message 42503, otherwise); the changes answer S_OK whatever the status.
    STDMETHODIMP GetISBatch(ISBatch** iBatch) override;
    STDMETHODIMP SetRightBool(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                              VARIANT_BOOL Value) override;
    STDMETHODIMP SetRightLong(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                              LONG Value) override;
    STDMETHODIMP SetRightString(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                BSTR Value) override;
    STDMETHODIMP CheckBool(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                           VmRightAggregation RightAggregation, VmSecStatus* status) override;
    STDMETHODIMP CheckLong(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                           VmRightAggregation RightAggregation, LONG* min, LONG* max,
                           VmSecStatus* status) override;
    STDMETHODIMP CheckString(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                             VmRightAggregation RightAggregation, ISStringEnum** stringEnum,
                             VmSecStatus* status) override;
    STDMETHODIMP Remove(LONG dwRightID, BSTR szGroupID, BSTR szObjectID, BSTR szObjectType) override;
    STDMETHODIMP get_Principals(BSTR ObjectID, BSTR ObjectType, ISPrincipals** principalsCollection) override;
    // The ProgIDs whose security affects the object; an object without any
    // gives an empty collection, a query that fails a failure (0x80042A01,
    // message 42171).
    STDMETHODIMP get_ProgIds(BSTR ObjectID, BSTR ObjectType, ISStringEnum** progIdsCollection) override;
    STDMETHODIMP get_ExplicitDeny(LONG dwRightID, BSTR szObjectID, VARIANT_BOOL* bDenied) override;
    STDMETHODIMP get_ExplicitPrincipals(BSTR ObjectID, ISPrincipals** principalsCollection) override;

    // ISBatch
    STDMETHODIMP Batch(VmSecStatus* status) override;
    STDMETHODIMP Commit(VmSecStatus* status) override;
    STDMETHODIMP Rollback(VmSecStatus* status) override;

  private:
    template <class Change>
    HRESULT ChangeWith(const Change& change);
    template <class Op>
    HRESULT BatchWorker(VmSecStatus* status, const Op& op);
    template <class Query>
    HRESULT CheckStringWith(REFIID iid, ISStringEnum** strings, VmSecStatus* status, const Query& query);
    template <class Build>
    HRESULT PrincipalsWith(ISPrincipals** principalsCollection, const Build& build);

    Kestrel400::CSmartRefCountPtr<CSetRights> m_pSetRights;
    Kestrel400::CSmartRefCountPtr<CGetRights> m_pGetRights;
};
