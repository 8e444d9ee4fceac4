// The list of locale identifiers.
#include "com_lsids.h"

HRESULT COMLsids::Add(LONG value) {
    SComMethodGuard guard(this);
    SObjectLock hold(this);
    SDK_TRACE_IN(u"COMLsids::Add", static_cast<int32_t>(value));
    try {
        ATL::CComVariant v;
        v.vt = VT_I4;
        v.lVal = value;
        const int index = m_values.Add(v);
        AddIdKey(index, value);
    } catch (const std::bad_alloc&) {
        SDK_TRACE_OUT(u"COMLsids::Add", E_OUTOFMEMORY, static_cast<int32_t>(value));
        return E_OUTOFMEMORY;
    }
    SDK_TRACE_OUT(u"COMLsids::Add", S_OK, static_cast<int32_t>(value));
    return S_OK;
}
