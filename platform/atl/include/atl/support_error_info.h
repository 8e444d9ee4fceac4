// ISupportErrorInfo for a class whose one interface piid reports error objects.
#pragma once

#include "comrt/interfaces.h"

namespace ATL {

template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
  public:
    // S_OK for piid, S_FALSE for any other interface.
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override {
        return IsEqualIID(riid, *piid) ? S_OK : S_FALSE;
    }
};

}  // namespace ATL
