// Shared pieces of the tests of the rights COM objects: the library's rights
// implementations on an in-process batch channel, a user session as its
// children see it (ISInternalSession), the calling thread's error object and
// the assertions raised, and calls through IDispatch by name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../fake_internal_session.h"
#include "../../lib/rights/fake_batch_process.h"
#include "../../lib/rights/mirror_security_context.h"
#include "../session/session_test_support.h"
#include "VantixMeridorLib.h"
#include "comrt/comrt.h"
#include "kestrel/sassert.h"
#include "rights/cache_controller.h"
#include "rights/get_rights.h"
#include "rights/set_rights.h"
#include "test_support/temporary_registry.h"

namespace RightsComTest {

using Kestrel400::CSmartRefCountPtr;
using RightsTest::Batch;
namespace Out = RightsTest::Out;

constexpr LCID kLocale = 1033;
constexpr HRESULT kCommunicationFailure = static_cast<HRESULT>(0x80040801u);
constexpr HRESULT kBatchMode = static_cast<HRESULT>(0x80042A07u);
constexpr HRESULT kInvalidImplementation = static_cast<HRESULT>(0x80042A0Bu);
constexpr HRESULT kUnknownException = static_cast<HRESULT>(0x80042A71u);

// The user session of the children.
using FakeSession = ComTest::FakeInternalSession;

// The description of the calling thread's error object ("" when none), and
// the object cleared.
inline std::u16string TakeErrorDescription() {
    IErrorInfo* info = nullptr;
    std::u16string text;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR d = nullptr;
        info->GetDescription(&d);
        if (d) text = d;
        SysFreeString(d);
        info->Release();
    }
    return text;
}

// The messages of the assertions raised while it lives.
struct AssertRecorder {
    AssertRecorder() {
        previous = Kestrel400::SetAssertObserver(
            [this](const Kestrel400::SAssertReport& r) { messages.push_back(r.expression.toUTF8()); });
    }
    ~AssertRecorder() { Kestrel400::SetAssertObserver(previous); }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;
    std::vector<std::string> messages;  // the expressions reported
    Kestrel400::SAssertObserver previous;
};

// The library's implementations of one session on an in-process channel.
struct LibrarySession {
    LibrarySession() {
        security->Attach(new IntCacheController_impl(channel, security.get(), clock));
        controller = CSmartRefCountPtr<CCacheController>(security->GetCacheControllerForRights());
    }
    CSmartRefCountPtr<CGetRights> NewGetRights() {
        return CSmartRefCountPtr<CGetRights>(new IntGetRights_impl(security.get()));
    }
    CSmartRefCountPtr<CSetRights> NewSetRights() {
        return CSmartRefCountPtr<CSetRights>(new IntSetRights_impl(channel, security.get()));
    }

    CSmartRefCountPtr<RightsTest::FakeBatchProcess> channel{new RightsTest::FakeBatchProcess};
    std::shared_ptr<RightsTest::ManualClock> clock = std::make_shared<RightsTest::ManualClock>();
    CSmartRefCountPtr<RightsTest::MirrorSecurityContext> security{new RightsTest::MirrorSecurityContext};
    CSmartRefCountPtr<CCacheController> controller;
};

inline VARIANT RefTo(VARTYPE vt, void* target) {
    VARIANT r;
    VariantInit(&r);
    r.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    r.byref = target;
    return r;
}

// Calls the member name of object as a script does: its DISPID by name, then
// Invoke with the arguments in declaration order; the result in *result
// (cleared first) and the thrown error's description in *description.
inline HRESULT InvokeByName(IDispatch* object, const char16_t* name, std::vector<VARIANT> args,
                            VARIANT* result = nullptr, std::u16string* description = nullptr,
                            WORD flags = DISPATCH_METHOD) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    VARIANT ignored;
    VariantInit(&ignored);
    VARIANT* out = result ? result : &ignored;
    VariantClear(out);
    EXCEPINFO excep{};
    UINT argErr = 0;
    hr = object->Invoke(id, IID_NULL, 0, flags, &params, out, &excep, &argErr);
    if (description) *description = excep.bstrDescription ? excep.bstrDescription : u"";
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&ignored);
    for (VARIANT& v : args)
        if (!(v.vt & VT_BYREF)) VariantClear(&v);
    return hr;
}

}  // namespace RightsComTest
