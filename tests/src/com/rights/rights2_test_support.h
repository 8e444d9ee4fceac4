// Shared pieces of the rights-2 COM tests: a user session as its children see
// it, calls through IDispatch by member name as a script makes them, the
// calling thread's error object, and recorded assertions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../fake_internal_session.h"
#include "../session/session_test_support.h"
#include "VantixMeridorLib.h"
#include "atl/com_ptr.h"
#include "comrt/comrt.h"
#include "kestrel/sassert.h"

namespace Rights2Test {

// The user session of the children.
using FakeSession = ComTest::FakeInternalSession;

// The calling thread's error object, taken.
struct ErrorObject {
    bool present = false;
    GUID guid{};
    std::u16string description;
};
inline ErrorObject TakeErrorObject() {
    ErrorObject e;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return e;
    e.present = true;
    info->GetGUID(&e.guid);
    BSTR d = nullptr;
    info->GetDescription(&d);
    if (d) e.description = d;
    SysFreeString(d);
    info->Release();
    return e;
}

// Records assertion messages for the life of the recorder.
struct AssertRecorder {
    AssertRecorder() {
        previous = Kestrel400::SetAssertObserver([this](const Kestrel400::SAssertReport& r) {
            messages.push_back(r.expression.toUTF8() + " " + r.message.toUTF8());
        });
    }
    ~AssertRecorder() { Kestrel400::SetAssertObserver(previous); }
    bool Saw(const std::string& text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> messages;
    Kestrel400::SAssertObserver previous;
};

// Argument VARIANTs (freed by Script): MakeI4 and MakeText of the session
// objects' tests, and a boolean.
inline VARIANT Long(LONG n) { return MakeI4(n); }
inline VARIANT Text(const char16_t* s) { return MakeText(s); }
inline VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Calls members by name through IDispatch, arguments in declaration order. A
// failing member answers DISP_E_EXCEPTION with its own HRESULT in scode.
class Script {
  public:
    ~Script() { VariantClear(&result); }
    HRESULT Call(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args = {}) {
        VariantClear(&result);
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (SUCCEEDED(hr)) {
            std::vector<VARIANT> reversed(args.rbegin(), args.rend());
            DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                              static_cast<UINT>(reversed.size()), 0};
            EXCEPINFO excep{};
            UINT argErr = 0;
            hr = object->Invoke(id, IID_NULL, 0, flags, &params, &result, &excep, &argErr);
            description = excep.bstrDescription ? excep.bstrDescription : u"";
            scode = hr == DISP_E_EXCEPTION ? excep.scode : S_OK;
            SysFreeString(excep.bstrSource);
            SysFreeString(excep.bstrDescription);
            SysFreeString(excep.bstrHelpFile);
        }
        for (VARIANT& v : args) VariantClear(&v);
        return hr;
    }
    HRESULT Method(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        return Call(object, name, DISPATCH_METHOD, std::move(args));
    }
    HRESULT Get(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        return Call(object, name, DISPATCH_PROPERTYGET, std::move(args));
    }
    // A property that hands its value out through its last parameter (the
    // collections declared [out] or without a direction): a script passes a
    // variable, which then holds the value; here it becomes the result.
    HRESULT GetInto(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
        VARIANT value;
        VariantInit(&value);
        VARIANT ref;
        VariantInit(&ref);
        ref.vt = VT_BYREF | VT_VARIANT;
        ref.pvarVal = &value;
        args.push_back(ref);
        const HRESULT hr = Get(object, name, std::move(args));
        VariantClear(&result);
        result = value;  // taken over
        return hr;
    }
    // The result as an object (a new reference) or a number.
    ATL::CComPtr<IDispatch> Object() const {
        ATL::CComPtr<IDispatch> p;
        if (result.vt == VT_DISPATCH) p = result.pdispVal;
        return p;
    }
    LONG Number() const { return result.vt == VT_I4 ? result.lVal : -9999; }

    VARIANT result{};
    // After DISP_E_EXCEPTION: the method's failure and its description.
    HRESULT scode = S_OK;
    std::u16string description;
};

}  // namespace Rights2Test
