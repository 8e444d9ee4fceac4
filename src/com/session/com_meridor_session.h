// The user session (MeridorSession, ISMeridorSession): what a logon hands to
// the caller. It holds the library session, answers the session's properties
// from it (com_meridor_session_properties.cpp), hands out the session's child
// objects and keeps the registry of the children that depend on the library
// session; a child that meets a lost connection asks it to reconnect, which
// logs on again with fail-over, takes the new library session and re-binds
// every registered child (com_meridor_session_reconnect.cpp). Reconnects are
// throttled: within 3,000 ms of the previous attempt, or of the session's
// creation, the previous result is answered again.
//
// After Logoff every method reports "User has logged off". No library
// exception leaves a method. Serialised sessions are never traced.
//
// Locks: the object lock guards the children registry and every replacement
// of the library session (Reconnect and get_AdminService hold it for their
// whole run, get_Service too); calls read the library session without it,
// under the library session's own shared lock, which is always taken last.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/com_ptr.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "com_boundary.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "scomobjectbase.h"
#include "shared_impl.h"
#include "session_uri_text.h"
#include "trace_formatters.h"

class CInfoSession;
class IMdrSession;
namespace Plxlibhelper400 {
class GenericClientException;
}

inline constexpr unsigned int kMsgLoggedOff = 61207;           // kSessionLoggedOff
inline constexpr HRESULT kSessionLoggedOff = static_cast<HRESULT>(0x80042AA4u);
inline constexpr unsigned int kMsgChildNotCreated = 50034;     // the creation's result
inline constexpr unsigned int kMsgCacheNotCreated = 42180;     // the creation's result
inline constexpr unsigned int kMsgUserInfoNotCreated = 42190;  // the creation's result
inline constexpr unsigned int kMsgReconnectException = 46315;  // kSessionReconnectFailed
inline constexpr unsigned int kMsgReconnectFailed = 46316;     // kSessionReconnectFailed
inline constexpr HRESULT kSessionReconnectFailed = static_cast<HRESULT>(0x80042A70u);
inline constexpr unsigned int kMsgValueRefused = 42503;        // E_INVALIDARG
inline constexpr unsigned int kMsgNoViewingLocale = 61235;     // E_INVALIDARG
// Milliseconds within which a reconnect answers the previous attempt's result.
inline constexpr uint32_t kReconnectQuietMs = 3000;

class MdCOMMeridorSession
    : public SComObjectBase,
      public ATL::CComCoClass<MdCOMMeridorSession, &CLSID_MeridorSession>,
      public ATL::ISupportErrorInfoImpl<&IID_ISMeridorSession>,
      public ATL::IDispatchImpl<ISMeridorSession, &IID_ISMeridorSession, &LIBID_VantixMeridorLib, 1, 0>,
      public ISInternalSession {
  public:
    // The millisecond tick count the reconnect throttle reads; tests replace
    // it (null restores the steady clock). Answers the one used before.
    typedef std::function<uint32_t()> TickSource;
    static TickSource SetTickSource(TickSource ticks);

    MdCOMMeridorSession();
    ~MdCOMMeridorSession() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(MdCOMMeridorSession)
    COM_INTERFACE_ENTRY(ISMeridorSession)
    COM_INTERFACE_ENTRY2(IDispatch, ISMeridorSession)
    COM_INTERFACE_ENTRY(ISInternalSession)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Set-up by the logon: the library session (a reference is taken; the
    // object's locale becomes the session's) and the session manager object
    // that made it (counted).
    void SetImplInfoSession(IMdrSession* session);
    void SetSessionManager(ISSessionMgr* sessionMgr);
    // The library session; raises "User has logged off" (0x80042AA4, 61207)
    // after Logoff.
    Kestrel400::CSmartRefCountPtr<CInfoSession> ImplInfoSessionPtr();
    // A communication failure: the session's own Reconnect, and whether it
    // succeeded. False for any other failure.
    bool TryReconnect(const Plxlibhelper400::GenericClientException& e);
    // The server a registered service child serves (empty: the CMS); a
    // reconnect re-binds the child to that server again.
    void SetChildServer(IUnknown* child, const Kestrel400::SWCharString& serverName);

    // ISMeridorSession: properties (com_meridor_session_properties.cpp)
    STDMETHOD(get_APSName)(BSTR* apsName) override;
    STDMETHOD(get_ClusterName)(BSTR* clusterName) override;
    STDMETHOD(get_Locale)(VmLocale* pLocale) override;
    STDMETHOD(put_Locale)(VmLocale locale) override;
    STDMETHOD(get_TimeZone)(VmTimeZone* pTimeZone) override;
    STDMETHOD(put_TimeZone)(VmTimeZone timeZone) override;
    STDMETHOD(SetSystemInfoDirty)() override;
    STDMETHOD(get_APSVersion)(VmAPSVersion* pVersion) override;
    STDMETHOD(get_MeridorVersion)(VmMeridorVersion* pVersion) override;
    STDMETHOD(get_SessionID)(BSTR* sessionID) override;
    STDMETHOD(get_CMSName)(BSTR* cmsName) override;
    STDMETHOD(get_SerializedSession)(BSTR* pSerializedMeridorSession) override;
    STDMETHOD(IsServerLogonSession)(VARIANT_BOOL* val) override;
    STDMETHOD(get_SessionURI)(BSTR* sessionURI) override;
    STDMETHOD(get_EffectivePreferredViewingLocale)(VmLocale* pLocale) override;

    // ISMeridorSession: children, file repository, logoff (com_meridor_session.cpp)
    STDMETHOD(get_LogonTokenMgr)(ISLogonTokenMgr** pTokenMgr) override;
    STDMETHOD(get_UserInfo)(ISUserInfo** pUserInfo) override;
    STDMETHOD(GetFileRepository)(ISFileRepository** ppFileStore) override;
    STDMETHOD(Logoff)() override;

    // ISMeridorSession: the rights, rights-2, cache controller and service
    // administration children (com_meridor_session_rights.cpp)
    STDMETHOD(get_Rights)(ISRights** pRights) override;
    STDMETHOD(get_RightsAdmin)(ISRightsAdmin** pRightsAdmin) override;
    STDMETHOD(get_SecCache)(ISCacheController** pCacheController) override;
    STDMETHOD(get_SecCacheAdmin)(ISCacheControllerAdmin** pCacheController) override;
    STDMETHOD(get_RightsAdmin2)(ISRightsAdmin2** pRightsAdmin) override;
    STDMETHOD(get_AdminService)(BSTR ServerName, BSTR ServiceName, ISServiceAdmin** admin_service) override;

    // ISMeridorSession: listings, services and system information, made by
    // other parts of the library (com_meridor_session_listings.cpp).
    STDMETHOD(get_ClusterMembers)(ISStringEnum** members_enum) override;
    STDMETHOD(get_PluginManager)(ISPluginManager** pPluginManager) override;
    STDMETHOD(get_Service)(BSTR ServerName, BSTR ServiceName, IDispatch** Service) override;
    STDMETHOD(get_SystemInfoProperties)(ISSystemInfoProperties** pSystemInfoProperties) override;
    STDMETHOD(get_ServerNames)(ISStringEnum** property_names) override;
    STDMETHOD(get_ServiceNames)(BSTR ServerName, VmServiceType type, ISStringEnum** service_names) override;

    // ISInternalSession (com_meridor_session_reconnect.cpp)
    STDMETHOD(Reconnect)(IUnknown* pChild) override;
    STDMETHOD(Initializing)(IUnknown* pChild) override;
    STDMETHOD(Terminating)(IUnknown* pChild) override;

    // For tests: the registered children.
    size_t RegisteredChildren();

  private:
    struct ChildEntry {
        Kestrel400::SWCharString serverName;  // of a service child; empty: the CMS
    };

    // The logged-off report (61207, 0x80042AA4) for the session's class and
    // interface.
    HRESULT ReportLoggedOff() const;
    bool IsLoggedOff();
    // body() under the session's class and interface: library exceptions and
    // every other exception reported, never thrown on.
    template <class Body>
    HRESULT Boundary(Body&& body);
    // A child object that cannot be made: the assertion, the exit line and
    // the report of messageId with hr.
    HRESULT ReportNotCreated(const char16_t* traceName, unsigned int messageId, HRESULT hr, const char* assertion,
                             int line);

    // A new child of class T for the getter traceName, its interface iid in
    // *out after setup(child, library session) succeeded; otherwise the
    // report of messageId (com_meridor_session_rights.cpp).
    template <class T, class Setup>
    HRESULT MakeSessionChild(const char16_t* traceName, unsigned int messageId, const char* assertion, REFIID iid,
                             void** out, Setup&& setup);
    // A new rights object for the getter traceName, its interface iid in *out.
    HRESULT MakeRightsChild(const char16_t* traceName, REFIID iid, void** out);
    // One attempt of get_AdminService: the binding (a named server looked up
    // in a fresh list when refresh is true), then the new registered child;
    // the library's exceptions are left to the caller's retry.
    HRESULT MakeAdminService(const Kestrel400::SWCharString& serverName, const Kestrel400::SWCharString& serviceName,
                             bool refresh, ISServiceAdmin** admin_service);

    // Reconnect's steps after the throttle (the object lock held).
    HRESULT RunReconnect(IUnknown* pChild);
    // Re-binds every registered child to the current library session; the
    // children that cannot be re-bound are dropped from the registry.
    void RebindChildren(CInfoSession& session);
    // One of this library's own children: re-bound; false when it is not one
    // or its new implementation did not come back.
    bool ReconnectIntegratedService(IUnknown* child, CInfoSession& session);
    // A service or admin child: re-initialised for its own server.
    bool ReinitialiseService(IUnknown* child, const ChildEntry& entry, CInfoSession& session);
    static uint32_t Ticks();

    // The library session: read by every call without the object lock,
    // replaced (Logoff, Reconnect, the set-up) only under it.
    SSharedImpl<CInfoSession> m_pImplSession;
    ATL::CComPtr<ISSessionMgr> m_pSessionMgr;
    std::map<IUnknown*, ChildEntry> m_children;
    uint32_t m_lastReconnectTime;
    HRESULT m_lastReconnectResult;
};

template <class Body>
HRESULT MdCOMMeridorSession::Boundary(Body&& body) {
    return SDK_COM_BOUNDARY(CLSID_MeridorSession, IID_ISMeridorSession, body);
}

// The trace text of an ISMeridorSession out-parameter: the MdCOMMeridorSession behind it.
SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISMeridorSession, MdCOMMeridorSession)

