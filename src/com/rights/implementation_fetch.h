// The library implementation of a COM object, fetched for one call: a copy of
// the member with a reference, taken under the object lock. An object holding
// none raises 0x80042A0B (message 42196) with text, after the assertion that
// names the member.
#pragma once

#include "error_reporting.h"
#include "kestrel/refcount.h"

template <class TObject, class T>
Kestrel400::CSmartRefCountPtr<T> SdkFetchImplementation(
    TObject* object, const Kestrel400::CSmartRefCountPtr<T>& member, const char* memberName, const char* file,
    int line, const char* text = "Invalid internal implementation") {
    Kestrel400::CSmartRefCountPtr<T> impl;
    {
        typename TObject::SObjectLock hold(object);
        impl = member;
    }
    if (!impl) SdkRaiseInvalidImplementation(memberName, file, line, text);
    return impl;
}
