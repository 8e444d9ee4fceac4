// The user information object.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/user_info.h"
// (the COM layer's headers after it)

#include <limits>

#include "com_user_info.h"
#include "error_reporting.h"
#include "kestrel/sassert.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

HRESULT Report(unsigned int messageId, HRESULT hr) {
    return ReportPelloranError(CLSID_UserInfo, IID_ISUserInfo, messageId, SIMessageParams(), hr);
}

// A library status: 0 succeeds, anything else is message 42508 with E_FAIL.
HRESULT FromStatus(int32_t status) { return status == 0 ? S_OK : Report(kMsgOperationFailed, E_FAIL); }

// Status 3 (no such entry) where it has its own report.
HRESULT FromLookupStatus(int32_t status) {
    return status == 3 ? Report(kMsgNoSuchEntry, kUserInfoNoSuchEntry) : FromStatus(status);
}

// The decimal number of a user id text after its first character ("#12"
// gives 12); false for anything that is not a decimal number fitting a LONG.
bool ParseUserId(const SWCharString& text, LONG& id) {
    if (text.length() < 2) return false;
    size_t i = 1;
    const bool negative = text[i] == u'-';
    if (negative && ++i == text.length()) return false;
    long long value = 0;
    for (; i < text.length(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
        if (value > static_cast<long long>(std::numeric_limits<LONG>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<LONG>::max() || value < std::numeric_limits<LONG>::min()) return false;
    id = static_cast<LONG>(value);
    return true;
}

BSTR NewBSTR(const SWCharString& text) { return text.AllocSysString(); }

}  // namespace

CComUserInfo::CComUserInfo() = default;

CComUserInfo::~CComUserInfo() { SDK_TRACE_DESTRUCTOR(this, u"CComUserInfo"); }

void CComUserInfo::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

void CComUserInfo::SetImpl(CUserInfo* userInfo, LCID locale) {
    SObjectLock hold(this);
    IntUserInfo_impl* impl = dynamic_cast<IntUserInfo_impl*>(userInfo);
    if (userInfo && !impl && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, __LINE__, "m_userInfo");
    m_userInfo.Exchange(CSmartRefCountPtr<IntUserInfo_impl>::AddRef(impl)).reset();
    m_ObjectLocale = locale;
}

CSmartRefCountPtr<IntUserInfo_impl> CComUserInfo::GetImpl() const {
    CSmartRefCountPtr<IntUserInfo_impl> copy = m_userInfo.Get();
    if (!copy) SdkRaiseInvalidImplementation("m_userInfo", __FILE__, __LINE__, "Invalid internal m_userInfo");
    return copy;
}

template <class Body>
HRESULT CComUserInfo::Call(Body&& body) {
    return SDK_CALL_WITH_RECONNECT(IID_ISUserInfo, body);
}

template <class Read>
HRESULT CComUserInfo::ReadText(BSTR* value, Read read) {
    return Call([&]() -> HRESULT {
        SWCharString text;
        const int32_t status = read(*GetImpl(), text);
        if (status != 0) return FromStatus(status);
        *value = NewBSTR(text);
        return *value ? S_OK : E_OUTOFMEMORY;
    });
}

template <class Write>
HRESULT CComUserInfo::WriteText(BSTR name, BSTR value, Write write) {
    const SWCharString nameText = SWCharString::FromBSTR(name), valueText = SWCharString::FromBSTR(value);
    return Call(
        [&]() -> HRESULT { return FromStatus(write(*GetImpl(), nameText.c_str(), valueText.c_str())); });
}

HRESULT CComUserInfo::GetUserInfoField(int field, BSTR* buffer) {
    if (!buffer) return SDK_REPORT_INVALID_POINTER(buffer);
    return Call([&]() -> HRESULT {
        SWCharString strings[4];  // name, id text, description, method
        const int32_t status = GetImpl()->GetUserInfoStrings(strings[0], strings[2], strings[1], strings[3]);
        if (status != 0) return FromStatus(status);
        *buffer = NewBSTR(strings[field]);
        return *buffer ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CComUserInfo::get_UserName(BSTR* buffer) {
    SComMethodGuard guard(this);
    return GetUserInfoField(0, buffer);
}

STDMETHODIMP CComUserInfo::get_UserDesc(BSTR* buffer) {
    SComMethodGuard guard(this);
    return GetUserInfoField(2, buffer);
}

STDMETHODIMP CComUserInfo::get_AuthenMethod(BSTR* buffer) {
    SComMethodGuard guard(this);
    return GetUserInfoField(3, buffer);
}

STDMETHODIMP CComUserInfo::get_UserId(LONG* ID) {
    SComMethodGuard guard(this);
    if (!ID) return SDK_REPORT_INVALID_POINTER(ID);
    BSTR text = nullptr;
    const HRESULT hr = GetUserInfoField(1, &text);
    if (FAILED(hr)) return hr;
    LONG id = 0;
    const bool parsed = ParseUserId(SWCharString::FromBSTR(text), id);
    SysFreeString(text);
    // An id text that is not "#" and a decimal number gives no id.
    if (!parsed) return Report(kMsgOperationFailed, E_FAIL);
    *ID = id;
    return S_OK;
}

STDMETHODIMP CComUserInfo::get_SecondaryCredential(BSTR Name, BSTR* value) {
    SComMethodGuard guard(this);
    if (!value) return SDK_REPORT_INVALID_POINTER(value);
    return ReadText(value, [&](IntUserInfo_impl& impl, SWCharString& text) {
        return impl.GetSecondaryCredential(SWCharString::FromBSTR(Name), text);
    });
}

STDMETHODIMP CComUserInfo::put_SecondaryCredential(BSTR Name, BSTR value) {
    SComMethodGuard guard(this);
    if (!value) return SDK_REPORT_INVALID_PARAMETER(value);
    return WriteText(Name, value, [](IntUserInfo_impl& impl, const char16_t* name, const char16_t* text) {
        return impl.SetSecondaryCredential(name, text);
    });
}

STDMETHODIMP CComUserInfo::get_ProfileString(BSTR PropertyName, BSTR* value) {
    SComMethodGuard guard(this);
    if (!value) return SDK_REPORT_INVALID_POINTER(value);
    return ReadText(value, [&](IntUserInfo_impl& impl, SWCharString& text) {
        return impl.GetProfileString(SWCharString::FromBSTR(PropertyName), text);
    });
}

STDMETHODIMP CComUserInfo::put_ProfileString(BSTR PropertyName, BSTR value) {
    SComMethodGuard guard(this);
    if (!value) return SDK_REPORT_INVALID_PARAMETER(value);
    return WriteText(PropertyName, value,
                     [](IntUserInfo_impl& impl, const char16_t* name, const char16_t* text) {
                         return impl.SetProfileString(name, text);
                     });
}

STDMETHODIMP CComUserInfo::get_PasswordExpiry(LONG* passwordExpiry) {
    SComMethodGuard guard(this);
    if (!passwordExpiry) return SDK_REPORT_INVALID_POINTER(passwordExpiry);
    return Call([&]() -> HRESULT {
        uint32_t expiry = 0;
        const int32_t status = GetImpl()->GetPasswordExpiry(expiry);
        if (status != 0) return FromStatus(status);
        *passwordExpiry = static_cast<LONG>(expiry);
        return S_OK;
    });
}

STDMETHODIMP CComUserInfo::put_Password(BSTR oldPassword, BSTR newPassword) {
    SComMethodGuard guard(this);
    return Call([&]() -> HRESULT {
        const SWCharString oldText = SWCharString::FromBSTR(oldPassword),
                           newText = SWCharString::FromBSTR(newPassword);
        return FromStatus(GetImpl()->ChangePassword(oldText.c_str(), newText.c_str()));
    });
}

STDMETHODIMP CComUserInfo::SetProfileString(BSTR PropertyName, BSTR Value) {
    return static_cast<ISUserInfo*>(this)->put_ProfileString(PropertyName, Value);
}

STDMETHODIMP CComUserInfo::SetPassword(BSTR oldPassword, BSTR NewPassword) {
    return static_cast<ISUserInfo*>(this)->put_Password(oldPassword, NewPassword);
}

STDMETHODIMP CComUserInfo::SetSecondaryCredential(BSTR Name, BSTR Value) {
    return static_cast<ISUserInfo*>(this)->put_SecondaryCredential(Name, Value);
}

// The locale, time-zone and preferred-viewing-locale methods trace their
// entry and exit; like the others they report every library failure.

STDMETHODIMP CComUserInfo::get_Locale(VmLocale* pLocale) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComUserInfo::get_Locale", SDK_TRACE_NOT_STORED);
    if (!pLocale) return SDK_REPORT_INVALID_POINTER(pLocale);
    const HRESULT hr = Call([&]() -> HRESULT {
        int32_t lcid = -1;
        const int32_t status = GetImpl()->GetLocale(lcid);
        // Status 3: the user has no locale stored, as -1 says.
        if (status != 0 && status != 3) return FromStatus(status);
        *pLocale = static_cast<VmLocale>(status == 3 || lcid == -1 ? vmLocaleUserDefault : lcid);
        return S_OK;
    });
    SDK_TRACE_OUT(u"CComUserInfo::get_Locale", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromLong(static_cast<LONG>(*pLocale))));
    return hr;
}

STDMETHODIMP CComUserInfo::put_Locale(VmLocale locale) {
    SComMethodGuard guard(this);
    const LONG value = locale;
    SDK_TRACE_IN(u"CComUserInfo::put_Locale", TraceStringFromLong(value));
    const HRESULT hr = Call([&]() -> HRESULT {
        const HRESULT result = FromStatus(GetImpl()->SetLocale(value));
        if (SUCCEEDED(result)) GenericClientException::m_ExceptionLocale = static_cast<unsigned int>(value);
        return result;
    });
    SDK_TRACE_OUT(u"CComUserInfo::put_Locale", hr, TraceStringFromLong(value));
    return hr;
}

STDMETHODIMP CComUserInfo::get_TimeZone(VmTimeZone* pTimeZone) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComUserInfo::get_TimeZone", SDK_TRACE_NOT_STORED);
    if (!pTimeZone) return SDK_REPORT_INVALID_POINTER(pTimeZone);
    const HRESULT hr = Call([&]() -> HRESULT {
        int32_t zone = -1;
        const int32_t status = GetImpl()->GetTimeZone(zone);
        if (status != 0 && status != 3) return FromStatus(status);
        *pTimeZone = static_cast<VmTimeZone>(status == 3 || zone == -1 ? vmTimeZoneDefault : zone);
        return S_OK;
    });
    SDK_TRACE_OUT(u"CComUserInfo::get_TimeZone", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromLong(static_cast<LONG>(*pTimeZone))));
    return hr;
}

STDMETHODIMP CComUserInfo::put_TimeZone(VmTimeZone timeZone) {
    SComMethodGuard guard(this);
    const LONG value = timeZone;
    SDK_TRACE_IN(u"CComUserInfo::put_TimeZone", TraceStringFromLong(value));
    const HRESULT hr = Call([&]() -> HRESULT { return FromStatus(GetImpl()->SetTimeZone(value)); });
    SDK_TRACE_OUT(u"CComUserInfo::put_TimeZone", hr, TraceStringFromLong(value));
    return hr;
}

STDMETHODIMP CComUserInfo::get_PersonalObjectId(BSTR Kind, LONG* id) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComUserInfo::get_PersonalObjectId", TraceStringFromBSTR(Kind), SDK_TRACE_NOT_STORED);
    if (!id) return SDK_REPORT_INVALID_POINTER(id);
    const HRESULT hr = Call([&]() -> HRESULT {
        int32_t value = 0;
        const int32_t status = GetImpl()->GetPersonalObjectID(SWCharString::FromBSTR(Kind), value);
        if (status != 0) return FromLookupStatus(status);
        *id = value;
        return S_OK;
    });
    SDK_TRACE_OUT(u"CComUserInfo::get_PersonalObjectId", hr, TraceStringFromBSTR(Kind),
                  SDK_TRACE_STORED(hr, TraceStringFromLong(*id)));
    return hr;
}

STDMETHODIMP CComUserInfo::get_PreferredViewingLocale(VmLocale* plocaleID) {
    SComMethodGuard guard(this);
    if (!plocaleID) return SDK_REPORT_INVALID_POINTER(plocaleID);
    const HRESULT hr = Call([&]() -> HRESULT {
        int32_t lcid = 0;
        const int32_t status = GetImpl()->GetPreferredViewingLocale(lcid);
        if (status != 0) return FromLookupStatus(status);
        *plocaleID = static_cast<VmLocale>(lcid);
        return S_OK;
    });
    SDK_TRACE_OUT(u"CComUserInfo::get_PreferredViewingLocale", hr,
                  SDK_TRACE_STORED(hr, TraceStringFromLong(static_cast<LONG>(*plocaleID))));
    return hr;
}

STDMETHODIMP CComUserInfo::put_PreferredViewingLocale(VmLocale localeID) {
    SComMethodGuard guard(this);
    const LONG value = localeID;
    const HRESULT hr =
        Call([&]() -> HRESULT { return FromStatus(GetImpl()->SetPreferredViewingLocale(value)); });
    SDK_TRACE_OUT(u"CComUserInfo::put_PreferredViewingLocale", hr, TraceStringFromLong(value));
    return hr;
}

STDMETHODIMP CComUserInfo::RemovePreferredViewingLocale() {
    SComMethodGuard guard(this);
    const HRESULT hr =
        Call([&]() -> HRESULT { return FromStatus(GetImpl()->RemovePreferredViewingLocale()); });
    SDK_TRACE_OUT(u"CComUserInfo::RemovePreferredViewingLocale", hr);
    return hr;
}

HRESULT CreateUserInfoObject(CUserInfo* userInfo, LCID locale, IUnknown* session, ISUserInfo** ppUserInfo) {
    if (!ppUserInfo) return E_POINTER;
    *ppUserInfo = nullptr;
    ATL::CComObject<CComUserInfo>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr)) return hr;
    p->SetImpl(userInfo, locale);
    hr = p->QueryInterface(IID_ISUserInfo, reinterpret_cast<void**>(ppUserInfo));
    if (FAILED(hr)) {
        *ppUserInfo = nullptr;
        delete p;
        return hr;
    }
    p->SetSession(session);
    return S_OK;
}
