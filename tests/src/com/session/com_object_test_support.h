// Shared pieces of the tests of the session's COM objects: the calling
// thread's error object, calls through IDispatch by member name as a script
// makes them, and a user session as its children see it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../fake_internal_session.h"
#include "VantixMeridorLib.h"
#include "atl/com_bstr.h"
#include "comrt/comrt.h"

namespace ComTest {

struct ErrorObject {
    bool present = false;
    GUID guid = GUID_NULL;
    std::u16string description;
};

// Takes the thread's error object (none afterwards).
inline ErrorObject TakeError() {
    ErrorObject result;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return result;
    result.present = true;
    info->GetGUID(&result.guid);
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text)
        result.description = std::u16string(text, SysStringLen(text));
    SysFreeString(text);
    info->Release();
    return result;
}

// The failure's HRESULT and the description of the error object it left
// ("<none>" without one).
struct Failure {
    HRESULT hr;
    std::u16string description;
};
inline Failure Failed(HRESULT hr) {
    const ErrorObject error = TakeError();
    return {hr, error.present ? error.description : u"<none>"};
}

inline std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u"<null>"; }
inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A VARIANT argument (the caller clears it).
inline VARIANT Arg(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
inline VARIANT Arg(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// What a failing call through IDispatch reported (DISP_E_EXCEPTION).
struct DispatchError {
    HRESULT scode = S_OK;
    std::u16string description;
};

// Calls member name of object through IDispatch, as a script would: the
// arguments in their natural order; flags DISPATCH_METHOD, _PROPERTYGET or
// _PROPERTYPUT (the last argument is then the value). The result goes to
// *result when given.
inline HRESULT Invoke(IUnknown* object, const char16_t* name, WORD flags, std::vector<VARIANT> args,
                      VARIANT* result = nullptr, DispatchError* error = nullptr) {
    IDispatch* dispatch = nullptr;
    HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) return hr;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (SUCCEEDED(hr)) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                             static_cast<UINT>(reversed.size()), 0};
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        VARIANT ignored;
        VariantInit(&ignored);
        EXCEPINFO excep{};
        hr = dispatch->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &ignored, &excep, nullptr);
        VariantClear(&ignored);
        if (error) {
            error->scode = excep.scode;
            error->description = excep.bstrDescription ? Text(excep.bstrDescription) : u"";
        }
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
    for (VARIANT& v : args) VariantClear(&v);
    dispatch->Release();
    return hr;
}


}  // namespace ComTest
