// The session manager (SessionMgr, ISSessionMgr): the root object a caller
// creates first. It is a thin face over the process's one session manager of
// the session library, which the first SessionMgr of a process creates and
// initialises (broker, cluster machinery, SOCKS servers of the registry) and
// the last one releases; it hands out logon information, trusted principals,
// the language manager and the installed authentication methods, and logs
// users on (com_session_mgr_logon.cpp).
//
// Unlike the other objects it has no object locale, aggregates no
// free-threaded marshaler and opens no per-call frame: the session library
// adopts the calling thread itself.
#pragma once

#include <string>

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/object_root.h"
#include "atl/support_error_info.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "session/session_manager_interface.h"

class CInfoSessionManager;

// Message ids and results of the session manager's reports.
inline constexpr unsigned int kMsgNoSessionManager = 42181;     // E_UNEXPECTED
inline constexpr unsigned int kMsgUnexpectedSession = 42182;    // E_UNEXPECTED
inline constexpr unsigned int kMsgAuthNotInstalled = 42192;     // E_INVALIDARG
inline constexpr unsigned int kMsgAuthListUnavailable = 49997;  // E_FAIL
inline constexpr unsigned int kMsgLogonNotGranted = 33112;      // E_ACCESSDENIED

class MdCOMSessionMgr
    : public ATL::ISupportErrorInfoImpl<&IID_ISSessionMgr>,
      public ATL::IDispatchImpl<ISSessionMgr, &IID_ISSessionMgr, &LIBID_VantixMeridorLib, 1, 0>,
      public ISSessionMgrBackwardCompatible,
      public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<MdCOMSessionMgr, &CLSID_SessionMgr> {
  public:
    // Takes (and, first in the process, creates and initialises) the shared
    // session manager; without one the object still exists and its methods
    // that need the manager refuse.
    MdCOMSessionMgr();
    // Releases the shared manager, and destroys it when no other SessionMgr
    // holds it.
    virtual ~MdCOMSessionMgr();
    MdCOMSessionMgr(const MdCOMSessionMgr&) = delete;
    MdCOMSessionMgr& operator=(const MdCOMSessionMgr&) = delete;

    BEGIN_COM_MAP(MdCOMSessionMgr)
    COM_INTERFACE_ENTRY(ISSessionMgr)
    COM_INTERFACE_ENTRY2(IDispatch, ISSessionMgr)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(ISSessionMgrBackwardCompatible)
    END_COM_MAP()

    // ISSessionMgr (the logons: com_session_mgr_logon.cpp)
    STDMETHOD(Logon)
    (BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
     ISMeridorSession** meridorSession) override;
    STDMETHOD(LogonWithToken)(BSTR token, ISMeridorSession** meridorSession) override;
    STDMETHOD(putref_ConnectionInfo)(IUnknown* connectionInfo) override;
    STDMETHOD(put_SOCKSURI)(BSTR uri) override;
    STDMETHOD(get_InstalledAuthProgIds)(ISStringEnum** auth_names) override;
    STDMETHOD(NameFromProgId)(BSTR progid, BSTR* pName) override;
    STDMETHOD(GetSession)(BSTR serializedMeridorSession, ISMeridorSession** meridorSession) override;
    STDMETHOD(CreateTrustedPrincipal)
    (BSTR Name, BSTR CMSName, ISTrustedPrincipal** trustedPrincipal) override;
    STDMETHOD(LogonTrustedPrincipal)
    (ISTrustedPrincipal* TrustedPrincipal, ISMeridorSession** meridorSession) override;
    STDMETHOD(LogonEx)
    (BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication, ISMeridorLogonInformation* logonInfo,
     ISMeridorSession** meridorSession) override;
    STDMETHOD(LogonWithTokenEx)
    (BSTR token, ISMeridorLogonInformation* logonInfo, ISMeridorSession** meridorSession) override;
    STDMETHOD(CreateLogonInfo)(ISMeridorLogonInformation** logonInfo) override;
    STDMETHOD(get_LanguageMgr)(ISLanguageMgr** ppLanguageMgr) override;

    // ISSessionMgrBackwardCompatible: a password logon that may reach a CMS
    // older than version 12 when TargetId names the target-id property.
    STDMETHOD(GetSession)
    (BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication, BSTR TargetId,
     ISMeridorSession** meridorSession) override;

    // The shared session manager this object holds (null without one).
    CInfoSessionManager* SessionManager() const;

    // The file repository object of a user session of this manager; session
    // carries one reference, which the call takes over on every path.
    // Reported failures only.
    HRESULT CreateDefaultFileRepository(ISMeridorSession* session, ISFileRepository** ppFileStore);

  protected:
    // The password logon, the token logon and the take-up of a serialised
    // session (com_session_mgr_logon.cpp).
    HRESULT LogonCommon(const Kestrel400::SWCharString& user, const Kestrel400::SWCharString& password,
                        const Kestrel400::SWCharString& cmsName,
                        const Kestrel400::SWCharString& authentication, bool allowOlderServer,
                        ISMeridorLogonInformation* logonInfo, bool useLocalHost,
                        ISMeridorSession** meridorSession);
    HRESULT LogonWithTokenCommon(const Kestrel400::SWCharString& token, ISMeridorLogonInformation* logonInfo,
                                 bool useLocalHost, ISMeridorSession** meridorSession);
    // Logon and LogonEx: their trace lines around LogonCommon.
    HRESULT PasswordLogon(BSTR UserName, BSTR Password, BSTR CMSName, BSTR Authentication,
                          ISMeridorLogonInformation* logonInfo, bool useLocalHost,
                          ISMeridorSession** meridorSession);
    // The client's logon information text for a logon: empty without a
    // session manager; from the local host, or from logonInfo when it is one
    // of ours (any other object counts as none).
    std::string PrepareLogonInfo(ISMeridorLogonInformation* logonInfo, bool useLocalHost) const;
    // A new user session over a library session of a logon (whose reference
    // is released on every path), with this object as its session manager;
    // applyLocale: the session's locale is set to the library session's.
    HRESULT WrapLibrarySession(IMdrSession* library, bool applyLocale, ISMeridorSession** meridorSession);
    // The refusal without a session manager (message 42181, E_UNEXPECTED).
    HRESULT RefuseWithoutSessionManager(int line) const;

  private:
    // Loads a support library from the installation's shared binaries
    // directory ("BINDIR" of the company key "Shared").
    void LoadDLL(const Kestrel400::SWCharString& fileName);

    Kestrel400::CSmartRefCountPtr<IMdrSessionManager> m_sessionManager;
    HMODULE m_hSupportModule;
};

// The module's creator of SessionMgr objects (aggregation is refused by the
// caller): E_OUTOFMEMORY when the construction throws.
HRESULT CreateSessionMgrObject(REFIID riid, void** ppv);
