// A user session as its children see it: it records the children that
// register, unregister and ask to reconnect, and answers Reconnect with
// reconnectResult after running onReconnect (which hands the child its new
// library object). Its references are counted, never freed: the test owns it.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"

namespace ComTest {

class FakeInternalSession : public ISInternalSession {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISInternalSession)) return E_NOINTERFACE;
        *ppv = static_cast<ISInternalSession*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Reconnect(IUnknown* child) override {
        reconnects.push_back(child);
        if (SUCCEEDED(reconnectResult) && onReconnect) onReconnect();
        return reconnectResult;
    }
    STDMETHODIMP Initializing(IUnknown* child) override {
        initializing.push_back(child);
        return S_OK;
    }
    STDMETHODIMP Terminating(IUnknown* child) override {
        terminating.push_back(child);
        return S_OK;
    }

    // How many reconnects were asked for, and how many children are
    // registered now.
    int ReconnectCount() const { return static_cast<int>(reconnects.size()); }
    int ChildCount() const { return static_cast<int>(initializing.size() - terminating.size()); }

    std::atomic<ULONG> refs{0};
    HRESULT reconnectResult = S_OK;
    std::function<void()> onReconnect;
    std::vector<IUnknown*> reconnects, initializing, terminating;
};

}  // namespace ComTest
