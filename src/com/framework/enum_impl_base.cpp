// The key map and the error report of the collection templates.
#include "enum_impl_base.h"

#include <mutex>

#include "kestrel/swcharstring_conv.h"
#if __has_include("plxhelper/report_pelloran_error.h")
#include "plxhelper/report_pelloran_error.h"
#define ENUM_HAS_ERROR_REPORTER 1
#endif

namespace {
struct ObserverState {
    std::mutex mutex;
    SEnumErrorObserver observer;
};
ObserverState& Observer() {
    static ObserverState* state = new ObserverState;
    return *state;
}

#ifndef ENUM_HAS_ERROR_REPORTER
// The error object: the message id and its parameters, the class as source.
HRESULT SetErrorObject(REFCLSID clsid, REFIID iid, unsigned long messageId,
                       const SEnumMessageParams& params) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return E_FAIL;
    Kestrel400::SWCharString description(u"message ");
    description += Kestrel400::SWCharStringConv::ToString(messageId);
    for (int i = 0; i < params.GetSize(); ++i) {
        description += i == 0 ? u": " : u", ";
        description += params[i];
    }
    OLECHAR source[64] = {};
    StringFromGUID2(clsid, source, 64);
    create->SetGUID(iid);
    create->SetSource(source);
    create->SetDescription(const_cast<OLECHAR*>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return S_OK;
}
#endif
}  // namespace

SEnumErrorObserver SEnumSetErrorObserver(SEnumErrorObserver observer) {
    ObserverState& state = Observer();
    std::lock_guard<std::mutex> lock(state.mutex);
    SEnumErrorObserver previous = std::move(state.observer);
    state.observer = std::move(observer);
    return previous;
}

HRESULT SEnumReportError(REFCLSID clsid, REFIID iid, unsigned long messageId,
                         const SEnumMessageParams& params, HRESULT hr) {
    SEnumErrorObserver observer;
    {
        ObserverState& state = Observer();
        std::lock_guard<std::mutex> lock(state.mutex);
        observer = state.observer;
    }
    if (observer) observer(SEnumErrorReport{clsid, iid, messageId, params, hr});
#ifdef ENUM_HAS_ERROR_REPORTER
    return Plxlibhelper400::ReportPelloranError(clsid, iid, static_cast<unsigned int>(messageId), params, hr);
#else
    SetErrorObject(clsid, iid, messageId, params);
    return hr;
#endif
}

Kestrel400::SWCharString EnumImplBase::MakeIdKey(long id) {
    return Kestrel400::SWCharString(u"#") + Kestrel400::SWCharStringConv::ToString(id);
}

void EnumImplBase::AddNameKey(int index, const Kestrel400::SWCharStringCI& name) {
    SObjectLock hold(this);
    m_keys.SetAt(name, index);
}

void EnumImplBase::AddIdKey(int index, long id) {
    SObjectLock hold(this);
    m_keys.SetAt(Kestrel400::SWCharStringCI(MakeIdKey(id)), index);
}

int EnumImplBase::FindKey(const Kestrel400::SWCharStringCI& key) {
    SObjectLock hold(this);
    const int* index = m_keys.Lookup(key);
    return index ? *index : -1;
}
