// The list of locale identifiers.
#include "com_lsids.h"

HRESULT COMLsids::Add(LONG value) {
    SComMethodGuard guard(this);
    SObjectLock hold(this);
    try {
        ATL::CComVariant v;
        v.vt = VT_I4;
        v.lVal = value;
        const int index = m_values.Add(v);
        AddIdKey(index, value);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
