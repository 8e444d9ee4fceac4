// An object that answers only IUnknown and counts its references without
// ever deleting itself: a test keeps it on the stack and reads refs to see
// what the code under test holds.
#pragma once

#include "comrt/interfaces.h"

namespace VmTest {

class CountingUnknown : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

}  // namespace VmTest
