// The logon token manager (LogonTokenMgr, ISLogonTokenMgr): logon tokens for
// the logged-on user from the CMS - by days or minutes of validity, as WCA
// tokens (marked "ONEOFF") - their release, and the session's default token.
// Every request lends the session library a result buffer of 1,024
// characters.
//
// A child of its user session: a communication failure makes the session
// reconnect, which hands the object the new session's token object and
// default token, and the request is sent once more. Tokens are never traced.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "trace_formatters.h"

class CLogonTokenMgr;

inline constexpr unsigned int kMsgNoTokenImplementation = 42500;  // E_UNEXPECTED
inline constexpr int kTokenBufferSize = 1024;                     // characters, terminator included

class CComLogonTokenMgr
    : public SComObjectBase,
      public ATL::CComCoClass<CComLogonTokenMgr, &CLSID_LogonTokenMgr>,
      public ATL::ISupportErrorInfoImpl<&IID_ISLogonTokenMgr>,
      public ATL::IDispatchImpl<ISLogonTokenMgr, &IID_ISLogonTokenMgr, &LIBID_VantixMeridorLib, 1, 0>,
      public CCOMReconnect<CComLogonTokenMgr, ISLogonTokenMgr, IID_ISLogonTokenMgr, CLSID_LogonTokenMgr> {
  public:
    CComLogonTokenMgr();
    ~CComLogonTokenMgr() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComLogonTokenMgr)
    COM_INTERFACE_ENTRY(ISLogonTokenMgr)
    COM_INTERFACE_ENTRY2(IDispatch, ISLogonTokenMgr)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // An older-format token for text (no reconnect).
    virtual HRESULT GetV7LogonToken(BSTR text, BSTR* logon_token);

    // Detaches from the session, then releases the marshaler.
    void FinalRelease();

    STDMETHOD(CreateLogonToken)
    (BSTR ClientComputerName, LONG ValidDays, LONG ValidNumOfLogons, BSTR* logon_token) override;
    STDMETHOD(ReleaseToken)(BSTR InToken) override;
    STDMETHOD(get_DefaultToken)(BSTR* pToken) override;
    STDMETHOD(CreateLogonTokenEx)
    (BSTR ClientComputerName, LONG ValidMinutes, LONG ValidNumOfLogons, BSTR* outToken) override;
    STDMETHOD(CreateWCAToken)
    (BSTR ClientComputerName, LONG ValidDays, LONG ValidNumOfLogons, BSTR* outToken) override;
    STDMETHOD(CreateWCATokenEx)
    (BSTR ClientComputerName, LONG ValidMinutes, LONG ValidNumOfLogons, BSTR* outToken) override;

    // The library's token object (a reference is taken), the locale of the
    // object's messages and the session's default token; again with the new
    // session's after a reconnect.
    void SetImpl(CLogonTokenMgr* tokenMgr, LCID locale, const Kestrel400::SWCharString& defaultToken);
    // A copy of the library object; 0x80042A0B (42196) when there is none.
    Kestrel400::CSmartRefCountPtr<CLogonTokenMgr> GetImpl() const;

  private:
    enum class Validity { Days, Minutes };
    HRESULT RequestToken(BSTR computer, LONG validity, LONG logons, BSTR* out, const char* outName,
                         Validity kind, bool wca, int line);
    // The refusal of a request made before any library object was set.
    HRESULT RefuseWithoutImpl(int line) const;
    bool HasImpl() const;

    Kestrel400::CSmartRefCountPtr<CLogonTokenMgr> m_LogonTokenMgr_impl;
    Kestrel400::SWCharString m_defaultToken;
};

// The trace text of an ISLogonTokenMgr out-parameter: the CComLogonTokenMgr behind it.
SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISLogonTokenMgr, CComLogonTokenMgr)

// A new token manager over tokenMgr, attached to session (may be null), in
// *ppTokenMgr with one reference.
HRESULT CreateLogonTokenMgrObject(CLogonTokenMgr* tokenMgr, LCID locale,
                                  const Kestrel400::SWCharString& defaultToken, IUnknown* session,
                                  ISLogonTokenMgr** ppTokenMgr);
