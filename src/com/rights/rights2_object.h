// CComRights2 (class Rights2): the rights-2 administration of a user session.
// Through ISRightsAdmin2 a caller sets and removes the rights, limits and
// roles of principals on objects and reads explicit entries, known rights,
// limits and roles and one principal's security, as snapshot collections;
// through ISBatch it opens, commits or rolls back a batch of changes. Every
// method forwards to the session library's rights-2 implementation
// (CRights2); after a communication failure the session reconnects and the
// method runs once more, a batch operation after restoring the batch.
//
// Only the user session creates the object, one per request:
//   ATL::CComObject<CComRights2>* p = nullptr;
//   SComCreateObject(&p);                 // free-threaded marshaler aggregated
//   p->SetSession(sessionUnknown);        // registers p's ISBatch with the session
//   p->m_ObjectLocale = sessionLocale;
//   p->SetRights2Impl(CreateRights2(batchChannel, clientSecurity));
//   p->QueryInterface(IID_ISRightsAdmin2, ...);
// Without an implementation every method fails with 0x80042A0B (message
// 42196, "Invalid internal rights2Implementation").
//
// A query never answers a half-filled or empty stand-in collection: a query
// inside an open batch, or one whose reply could not be read, fails with the
// library's error (0x80042A07, PLX_E_MARSHALLING).
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "kestrel/refcount.h"
#include "plxhelper/generic_client_exception.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "session/rights_interfaces.h"

class CComRights2
    : public SComObjectBase,
      public ATL::CComCoClass<CComRights2, &CLSID_Rights2>,
      public ATL::IDispatchImpl<ISRightsAdmin2, &IID_ISRightsAdmin2, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::IDispatchImpl<ISBatch, &IID_ISBatch, &LIBID_VantixMeridorLib, 1, 0>,
      public CCOMReconnect<CComRights2, ISBatch, IID_ISRightsAdmin2, CLSID_Rights2>,
      public ISupportErrorInfo {
  public:
    CComRights2() = default;
    ~CComRights2() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComRights2)
    COM_INTERFACE_ENTRY(ISRightsAdmin2)
    COM_INTERFACE_ENTRY2(IDispatch, ISRightsAdmin2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(ISBatch)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Unregisters from the session, then releases the marshaler.
    void FinalRelease();

    // The session's call when it creates the object: holds a reference to
    // rights2 (null detaches) in place of the one held before.
    void SetRights2Impl(CRights2* rights2);
    // A counted reference to the implementation; raises 0x80042A0B when none
    // is attached.
    Kestrel400::CSmartRefCountPtr<CRights2> GetRights2Impl();

    // --- ISRightsAdmin2 ---
    STDMETHOD(GetISBatch)(ISBatch** ibatch) override;
    STDMETHOD(SetRight)
    (LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope, BSTR ObjectType,
     VARIANT_BOOL Value) override;
    STDMETHOD(SetLimit)
    (LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope, BSTR ObjectType, LONG Value) override;
    STDMETHOD(SetRole)(LONG RoleID, LONG principalId, LONG ObjectID) override;
    STDMETHOD(RemoveRight)
    (LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope, BSTR ObjectType) override;
    STDMETHOD(RemoveRole)(LONG RoleID, LONG principalId, LONG ObjectID) override;
    STDMETHOD(get_ExplicitPrincipals)(LONG ObjectID, ISPrincipals2** principalsCollection) override;
    STDMETHOD(get_KnownRights)(LONG ObjectID, ISSecurityItems** ppSecItems) override;
    STDMETHOD(get_KnownLimits)(LONG ObjectID, ISSecurityItems** ppSecItems) override;
    STDMETHOD(get_KnownRoles)(ISRoleInfos** ppSecItems) override;
    STDMETHOD(RemoveLimit)
    (LONG rightID, LONG principalId, LONG ObjectID, BSTR RightScope, BSTR ObjectType) override;
    STDMETHOD(RemoveRights)(LONG principalId, LONG ObjectID) override;
    STDMETHOD(RemoveLimits)(LONG principalId, LONG ObjectID) override;
    STDMETHOD(RemoveRoles)(LONG principalId, LONG ObjectID) override;
    STDMETHOD(get_SecurityInfoForPrincipal)
    (LONG ObjectID, LONG principalId, ISPrincipal2** pCOMPrincipal) override;

    // --- ISBatch ---
    STDMETHOD(Batch)(VmSecStatus* status) override;
    STDMETHOD(Commit)(VmSecStatus* status) override;
    STDMETHOD(Rollback)(VmSecStatus* status) override;

    // --- ISupportErrorInfo: ISRights, ISRightsAdmin2 and ISBatch ---
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override;

  private:
    // How a call ended, for the exit lines: the work completed, or a
    // failure was reported after the retry or as an unknown exception.
    enum class Ending { Completed, ReportedFirst, ReportedLater };

    template <class Work>
    HRESULT RunWork(Work work, Ending* ending = nullptr);
    template <class Work>
    HRESULT Change(Work work);
    HRESULT KnownItems(const char16_t* traceName, LONG ObjectID, bool limits, ISSecurityItems** ppSecItems);
    HRESULT BatchOperation(int operation, VmSecStatus* status);
    // The implementation held now, or null (never raises).
    Kestrel400::CSmartRefCountPtr<CRights2> PeekRights2Impl();

    Kestrel400::CSmartRefCountPtr<CRights2> m_rights2;
};
