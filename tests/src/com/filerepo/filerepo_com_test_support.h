// Test support of the file repository's COM objects: a file repository
// service over the manager of a group of fake servers, byte arrays in and
// out of VARIANTs, the error text of the last report and calls by name
// through IDispatch.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "atl/com_variant.h"
#include "com_file_repository_object.h"
#include "file_store.h"
#include "filerepo_test_support.h"

namespace FileRepoComTest {

using FileRepoTest::Bytes;

// A user session that answers its locale and nothing else.
class FakeSession : public ISMeridorSession {
  public:
    explicit FakeSession(HRESULT localeResult = S_OK, VmLocale locale = static_cast<VmLocale>(1033))
        : m_localeResult(localeResult), m_locale(locale) {}
    virtual ~FakeSession() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
            !IsEqualIID(riid, IID_ISMeridorSession))
            return E_NOINTERFACE;
        *ppv = static_cast<ISMeridorSession*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_Locale(VmLocale* pLocale) override {
        if (SUCCEEDED(m_localeResult)) *pLocale = m_locale;
        return m_localeResult;
    }
    STDMETHODIMP get_APSName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ClusterName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ClusterMembers(ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_LogonTokenMgr(ISLogonTokenMgr**) override { return E_NOTIMPL; }
    STDMETHODIMP get_UserInfo(ISUserInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP put_Locale(VmLocale) override { return E_NOTIMPL; }
    STDMETHODIMP get_TimeZone(VmTimeZone*) override { return E_NOTIMPL; }
    STDMETHODIMP put_TimeZone(VmTimeZone) override { return E_NOTIMPL; }
    STDMETHODIMP get_PluginManager(ISPluginManager**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Service(BSTR, BSTR, IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SystemInfoProperties(ISSystemInfoProperties**) override { return E_NOTIMPL; }
    STDMETHODIMP SetSystemInfoDirty() override { return E_NOTIMPL; }
    STDMETHODIMP get_ServerNames(ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_ServiceNames(BSTR, VmServiceType, ISStringEnum**) override { return E_NOTIMPL; }
    STDMETHODIMP get_AdminService(BSTR, BSTR, ISServiceAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Rights(ISRights**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RightsAdmin(ISRightsAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SecCache(ISCacheController**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SecCacheAdmin(ISCacheControllerAdmin**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RightsAdmin2(ISRightsAdmin2**) override { return E_NOTIMPL; }
    STDMETHODIMP get_APSVersion(VmAPSVersion*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MeridorVersion(VmMeridorVersion*) override { return E_NOTIMPL; }
    STDMETHODIMP get_SessionID(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_CMSName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Logoff() override { return E_NOTIMPL; }
    STDMETHODIMP get_SerializedSession(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP IsServerLogonSession(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFileRepository(ISFileRepository**) override { return E_NOTIMPL; }
    STDMETHODIMP get_SessionURI(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_EffectivePreferredViewingLocale(VmLocale*) override { return E_NOTIMPL; }

  private:
    HRESULT m_localeResult;
    VmLocale m_locale;
    ULONG m_refs = 0;
};

// A new service over manager, set up as the session sets it up.
inline ATL::CComPtr<ISFileRepository> MakeStore(FileRepositoryMgr* manager, ISMeridorSession* session) {
    ATL::CComObject<CFileStore>* store = nullptr;
    EXPECT_EQ(S_OK, SComCreateObject(&store));
    ATL::CComPtr<ISFileRepository> held(store);
    if (manager) store->SetFileRepository(FileRepositoryMgr::Ptr::AddRef(manager));
    EXPECT_EQ(S_OK, store->SetCOMSession(session));
    return held;
}

// A one-dimensional byte array in a VARIANT.
inline ATL::CComVariant ByteArray(const Bytes& bytes) {
    ATL::CComVariant v;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    return v;
}

// An array of VARIANTs holding the given values.
inline ATL::CComVariant VariantArray(std::initializer_list<ATL::CComVariant> values) {
    ATL::CComVariant v;
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (const ATL::CComVariant& value : values) {
        SafeArrayPutElement(array, &i, const_cast<ATL::CComVariant*>(&value));
        ++i;
    }
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = array;
    return v;
}

// The bytes of a VT_ARRAY|VT_UI1 VARIANT (the test fails on another type).
inline Bytes BytesOf(const VARIANT& v) {
    EXPECT_EQ(VT_ARRAY | VT_UI1, v.vt);
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return Bytes();
    const ULONG n = v.parray->rgsabound[0].cElements;
    const uint8_t* data = static_cast<const uint8_t*>(v.parray->pvData);
    return Bytes(data, data + n);
}

// The description of the calling thread's error object ("" when none is set).
inline std::string LastError() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    const std::string result = Kestrel400::SWCharString::FromBSTR(text).toUTF8();
    SysFreeString(text);
    return result;
}

inline void ClearError() { SetErrorInfo(0, nullptr); }

// Calls a member by name as a script does; args in their declared order.
inline HRESULT CallByName(IDispatch* object, const char16_t* name, WORD flags, std::vector<ATL::CComVariant> args,
                          VARIANT* result, EXCEPINFO* excep = nullptr) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    EXCEPINFO local{};
    UINT argError = 0;
    hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, excep ? excep : &local, &argError);
    if (!excep) {
        SysFreeString(local.bstrSource);
        SysFreeString(local.bstrDescription);
        SysFreeString(local.bstrHelpFile);
    }
    return hr;
}

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A service over one fake server of the group "Input".
class StoreTest : public ::testing::Test {
  protected:
    ATL::CComPtr<ISFileRepositoryObject> Get(const char16_t* url, bool checkout = false) {
        ATL::CComPtr<ISFileRepositoryObject> object;
        ATL::CComBSTR path(url);
        EXPECT_EQ(S_OK, checkout ? store->Checkout(path, &object) : store->Get(path, &object)) << LastError();
        return object;
    }
    Bytes Stored(const std::u16string& path) {
        Bytes bytes;
        EXPECT_TRUE(farm.Content(0, path, bytes)) << Kestrel400::SWCharString(path).toUTF8();
        return bytes;
    }
    bool IsStored(const std::u16string& path) {
        Bytes bytes;
        return farm.Content(0, path, bytes);
    }

    FileRepoTest::FrsFarm farm{1};
    FileRepoTest::ManagerHolder mgr{farm.CmsName()};
    FakeSession session;
    ATL::CComPtr<ISFileRepository> store = MakeStore(mgr.get(), &session);
};

}  // namespace FileRepoComTest
