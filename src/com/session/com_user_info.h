// The logged-on user's information (UserInfo, ISUserInfo): name,
// description, id and authentication method, profile strings and secondary
// credentials, password expiry and change, locale, time zone, preferred
// viewing locale and personal objects - all answered by the session
// library's user information of the session, which this object holds.
//
// A child of its user session: a communication failure makes the session
// reconnect, which hands the object the new session's user information, and
// the call runs once more. No library exception leaves a method. Passwords
// and credential values are never traced.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "reconnect.h"
#include "scomobjectbase.h"
#include "shared_impl.h"
#include "trace_formatters.h"

class CUserInfo;
class IntUserInfo_impl;

inline constexpr unsigned int kMsgOperationFailed = 42508;  // E_FAIL
inline constexpr unsigned int kMsgNoSuchEntry = 42198;      // kUserInfoNoSuchEntry
inline constexpr HRESULT kUserInfoNoSuchEntry = static_cast<HRESULT>(0x80042A2Du);

class CComUserInfo : public SComObjectBase,
                     public ATL::ISupportErrorInfoImpl<&IID_ISUserInfo>,
                     public ATL::IDispatchImpl<ISUserInfo, &IID_ISUserInfo, &LIBID_VantixMeridorLib, 1, 0>,
                     public CCOMReconnect<CComUserInfo, ISUserInfo, IID_ISUserInfo, CLSID_UserInfo> {
  public:
    CComUserInfo();
    ~CComUserInfo() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComUserInfo)
    COM_INTERFACE_ENTRY(ISUserInfo)
    COM_INTERFACE_ENTRY2(IDispatch, ISUserInfo)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // Detaches from the session, then releases the marshaler.
    void FinalRelease();

    STDMETHOD(get_UserName)(BSTR* buffer) override;
    STDMETHOD(get_UserDesc)(BSTR* buffer) override;
    STDMETHOD(get_UserId)(LONG* ID) override;
    STDMETHOD(get_AuthenMethod)(BSTR* buffer) override;
    STDMETHOD(get_SecondaryCredential)(BSTR Name, BSTR* value) override;
    STDMETHOD(put_SecondaryCredential)(BSTR Name, BSTR value) override;
    STDMETHOD(get_ProfileString)(BSTR PropertyName, BSTR* value) override;
    STDMETHOD(put_ProfileString)(BSTR PropertyName, BSTR value) override;
    STDMETHOD(get_PasswordExpiry)(LONG* passwordExpiry) override;
    STDMETHOD(put_Password)(BSTR oldPassword, BSTR newPassword) override;
    STDMETHOD(SetProfileString)(BSTR PropertyName, BSTR Value) override;
    STDMETHOD(SetPassword)(BSTR oldPassword, BSTR NewPassword) override;
    STDMETHOD(SetSecondaryCredential)(BSTR Name, BSTR Value) override;
    STDMETHOD(get_Locale)(VmLocale* pLocale) override;
    STDMETHOD(put_Locale)(VmLocale locale) override;
    STDMETHOD(get_TimeZone)(VmTimeZone* pTimeZone) override;
    STDMETHOD(put_TimeZone)(VmTimeZone timeZone) override;
    STDMETHOD(get_PersonalObjectId)(BSTR Kind, LONG* id) override;
    STDMETHOD(get_PreferredViewingLocale)(VmLocale* plocaleID) override;
    STDMETHOD(put_PreferredViewingLocale)(VmLocale localeID) override;
    STDMETHOD(RemovePreferredViewingLocale)() override;

    // The library's user information (a reference is taken) and the locale
    // of the object's messages; again with the new session's after a
    // reconnect.
    void SetImpl(CUserInfo* userInfo, LCID locale);
    // A copy of the library object; 0x80042A0B (42196) when there is none.
    Kestrel400::CSmartRefCountPtr<IntUserInfo_impl> GetImpl() const;

  private:
    // One of the four user strings (0 name, 1 id text, 2 description, 3
    // authentication method) as a new BSTR.
    HRESULT GetUserInfoField(int field, BSTR* buffer);
    // The body under the retry rule of a session's child.
    template <class Body>
    HRESULT Call(Body&& body);
    // A text the library reads (read(impl, text) gives its status) as a new
    // BSTR in *value; a named text the library stores (write(impl, name,
    // value)). Both under the retry rule.
    template <class Read>
    HRESULT ReadText(BSTR* value, Read read);
    template <class Write>
    HRESULT WriteText(BSTR name, BSTR value, Write write);

    // Read by every call without the object lock; replaced by SetImpl.
    SSharedImpl<IntUserInfo_impl> m_userInfo;
};

// The trace text of an ISUserInfo out-parameter: the CComUserInfo behind it.
SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISUserInfo, CComUserInfo)

// A new user information object over userInfo with the locale, attached to
// session (may be null), in *ppUserInfo with one reference.
HRESULT CreateUserInfoObject(CUserInfo* userInfo, LCID locale, IUnknown* session, ISUserInfo** ppUserInfo);
