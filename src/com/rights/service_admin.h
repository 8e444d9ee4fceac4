// MdCOMServiceAdmin (ServiceAdmin, ISServiceAdmin): the administration of one
// service of one server process. Two roads run through it:
//
// - the parameters road: the service's parameters, read, changed and
//   committed through the session library's CInfoServiceAdmin (the worker),
//   and the service plug-in's administration object;
// - the repository road: the server's object in the repository (found by the
//   server's numeric id), the metrics of this service held in it, the
//   server's configured services and container, and their commit.
//
// The class is not creatable from outside. Its creator (the user session's
// AdminService) makes it with SComCreateObject and then, in this order:
//   SetSession(the session)               attach as a child of the session
//   m_ObjectLocale = the session's locale
//   SetNames(server name, service name)   the names it was asked for
//   SetWorkerObjects(worker or null, server, ProgID, ISMeridorSession,
//                    locale, true)
// After a reconnect the session re-binds it with the admin service fetched
// again from the server of the held names (GetNames):
//   SetWorkerObjects(new worker, new server, ProgID, session, locale, false)
// which keeps the first session and the repository-road state, and tells the
// old server not to free its remote administration objects.
//
// Of its session the object uses get_Rights (the right to administer the
// server, before every commit), get_PluginManager (the service plug-in's
// administration object, created for the ProgID and initialised through
// ISInternalAdminObject) and get_Service("", "PLXi.RuduZadar") (the
// repository service, reached through the interfaces of
// server_object_interfaces.h).
#pragma once

#include <map>
#include <vector>

// the wire names first: they keep the runtime's S_OK out of the broker's stubs
#include "session/server.h"
#include "session/service_admin.h"

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/swcharstring.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "server_object_interfaces.h"
#include "trace_formatters.h"

// The service administration object's reports.
inline constexpr unsigned int kMsgAdminObjectNotObtained = 42183;  // E_FAIL
inline constexpr unsigned int kMsgUnknownServerProperty = 42185;   // E_INVALIDARG
inline constexpr unsigned int kMsgServerPropertyRefused = 42186;   // E_INVALIDARG
inline constexpr unsigned int kMsgCommitNotGranted = 42242;
inline constexpr HRESULT kCommitNotGranted = static_cast<HRESULT>(0x80042A59u);
inline constexpr unsigned int kMsgNamesNotObtained = 50032;  // E_FAIL
// The right a commit needs, on the server's object "#<id>" of this kind.
inline constexpr LONG kRightAdministerServer = 6;
inline constexpr const char16_t* kServerObjectKind = u"VantixMeridor.Server";

// Metric names, shorter first, then by code units.
struct SMetricNameOrder {
    bool operator()(const Kestrel400::SWCharString& a, const Kestrel400::SWCharString& b) const {
        if (a.length() != b.length()) return a.length() < b.length();
        return a < b;
    }
};

class MdCOMServiceAdmin
    : public SComObjectBase,
      public ATL::CComCoClass<MdCOMServiceAdmin, &CLSID_ServiceAdmin>,
      public ATL::ISupportErrorInfoImpl<&IID_ISServiceAdmin>,
      public ATL::IDispatchImpl<ISServiceAdmin, &IID_ISServiceAdmin, &LIBID_VantixMeridorLib, 1, 0>,
      public CCOMReconnect<MdCOMServiceAdmin, ISServiceAdmin, IID_ISServiceAdmin, CLSID_ServiceAdmin> {
  public:
    typedef std::map<Kestrel400::SWCharString, Kestrel400::SWCharString, SMetricNameOrder> MetricsMap;

    MdCOMServiceAdmin();
    ~MdCOMServiceAdmin() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(MdCOMServiceAdmin)
    COM_INTERFACE_ENTRY(ISServiceAdmin)
    COM_INTERFACE_ENTRY2(IDispatch, ISServiceAdmin)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Detaches from the session, then releases the marshaler.
    void FinalRelease();

    // The parameters road (service_admin.cpp).
    STDMETHOD(get_ServerPropertyNames)(ISStringEnum** property_enum) override;
    STDMETHOD(get_ServerProperty)(BSTR Name, VARIANT* pValue) override;
    STDMETHOD(put_ServerProperty)(BSTR Name, VARIANT value) override;
    STDMETHOD(PlaceHolder1)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder2)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder3)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder4)() override { return E_NOTIMPL; }
    STDMETHOD(get_MetricNames)(ISStringEnum** property_enum) override;
    STDMETHOD(PlaceHolder5)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder6)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder7)() override { return E_NOTIMPL; }
    STDMETHOD(PlaceHolder8)() override { return E_NOTIMPL; }
    STDMETHOD(get_Metric)(BSTR Name, VARIANT* pValue) override;
    STDMETHOD(get_AdminObject)(ISAdministratable** pAdminObject) override;
    STDMETHOD(get_MeridorSession)(ISMeridorSession** pMdrSession) override;
    STDMETHOD(CommitChanges)() override;
    STDMETHOD(RefreshValues)() override;
    STDMETHOD(SetServerProperty)(BSTR Name, VARIANT Value) override;
    // The repository road (server_object.cpp).
    STDMETHOD(get_ServerKind)(BSTR* pKind) override;
    STDMETHOD(get_ServiceConfigProperties)(BSTR bstrCUID, IDispatch** ppIServiceConfigProperties) override;
    STDMETHOD(get_ServerObject)(IDispatch** ppISServer) override;
    STDMETHOD(put_ServerObject)(IDispatch* pIServer) override;
    STDMETHOD(get_Container)(IDispatch** ppIConfiguredContainer) override;
    STDMETHOD(get_ConfiguredServices)(IDispatch** ptrIDispConfiguredServices) override;
    STDMETHOD(put_ConfiguredServices)(IDispatch* ptrIDispConfiguredServices) override;

    // Binds the object (see above). itf may be null: such an object serves
    // the repository road only. A null server or session is refused
    // (E_POINTER, nothing changes).
    HRESULT SetWorkerObjects(CInfoServiceAdmin* itf, CServer* server_impl, const Kestrel400::SWCharString& prog_id,
                             ISMeridorSession* pSession, LCID locale, bool firstBinding);
    // The server name (empty for the session's own CMS) and service name the
    // object was made for; set once by its creator.
    void SetNames(const Kestrel400::SWCharString& serverName, const Kestrel400::SWCharString& serviceName);
    void GetNames(Kestrel400::SWCharString* serverName, Kestrel400::SWCharString* serviceName) const;

    // Counted copies of the bound worker and server; an empty one raises the
    // invalid-internal-implementation error.
    CInfoServiceAdminPtr ImplWorkerPtr() const;
    CServerPtr ImplServerPtr() const;

    // The session's repository service object, obtained once.
    HRESULT GetRuduZadar(ISRuduZadarService** pISRuduzadar);
    // Fills the metrics map from the held server object's entry of this service.
    HRESULT PopulateMetrics();
    HRESULT FillMetricsInfo(IDispatch** ptrMetricsBag);
    HRESULT GetIndividualMetricFromPropertyBag(IDispatch** entry, Kestrel400::SWCharString* name,
                                               Kestrel400::SWCharString* value);

    // The query that finds the server's object by its numeric id.
    static Kestrel400::SWCharString ServerObjectQuery(int32_t serverId);

  private:
    bool FetchServerProperty(const Kestrel400::SWCharString& name, VARIANT* value);
    bool StoreServerProperty(const Kestrel400::SWCharString& name, const VARIANT* value);
    ATL::CComPtr<ISMeridorSession> SessionPtr() const;
    ATL::CComBSTR ProgIdCopy() const;
    HRESULT CommitServerObject();

    CInfoServiceAdminPtr m_pWorker;
    CServerPtr m_pServer;
    ATL::CComPtr<ISMeridorSession> m_spSession;
    Kestrel400::SWCharString m_serviceProgId;
    Kestrel400::SWCharString m_serverName;
    Kestrel400::SWCharString m_serviceName;
    ATL::CComPtr<ISRuduZadarService> m_spRuduZadar;
    ATL::CComPtr<ISServerObject> m_spServerObject;
    ATL::CComPtr<ISInfoObjectCollection> m_spServerQueryResult;
    ATL::CComPtr<ISConfiguredServices> m_spConfiguredServices;
    ATL::CComPtr<IDispatch> m_spContainer;
    MetricsMap m_metrics;
};

SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISServiceAdmin, MdCOMServiceAdmin)

// Ids of a VARIANT array's first dimension, each element changed to VT_I4
// (elements that do not change are left out).
std::vector<LONG> SafeArrayToIds(SAFEARRAY* array);
