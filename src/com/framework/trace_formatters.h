// The parameter formatters of the call trace lines: each turns one kind of
// method parameter into the text of the line. They read only what they are
// given and never call the object being traced.
//
// Out-parameters: a method traces an out-parameter only where it stored it
// itself, that is in the exit line of a successful call; in the entry line and
// in the exit line of a failed call it traces the empty text
// (SDK_TRACE_STORED in trace_macros.h).
#pragma once

#include <typeinfo>

#include "comrt/types.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_conv.h"

// A BSTR in-parameter: its characters (up to the first NUL); null gives "".
Kestrel400::SWCharString TraceStringFromBSTR(BSTR value);
// "" for a null pointer, else the string it points to (a null BSTR gives "").
Kestrel400::SWCharString TraceStringFromOutBSTR(const BSTR* value);
// The value in decimal.
Kestrel400::SWCharString TraceStringFromLong(const LONG& value);
Kestrel400::SWCharString TraceStringFromLong(const long& value);
// "" for null, else the pointer-to-text conversion.
Kestrel400::SWCharString TraceStringFromPointer(const void* value);
// "" when the outer or the inner pointer is null, else the inner pointer's text.
template <class T>
Kestrel400::SWCharString TraceStringFromOutPointer(T* const* value) {
    if (!value || !*value) return Kestrel400::SWCharString();
    return TraceStringFromPointer(static_cast<const void*>(*value));
}
// "" for null, VT_EMPTY, VT_ERROR and every type but VT_I4 (decimal) and
// VT_BSTR (its characters); a by-reference VARIANT is first converted to the
// type it refers to.
Kestrel400::SWCharString TraceStringFromVariant(const VARIANT* value);
Kestrel400::SWCharString TraceStringFromOutVariant(const VARIANT* value);
// "" for null, "true" for VARIANT_TRUE, "false" for every other value.
Kestrel400::SWCharString TraceStringFromOutBool(const VARIANT_BOOL* value);

// Secrets (passwords, logon tokens, serialised sessions, SOCKS URIs): always
// eight asterisks, whatever they hold, the empty one included.
inline constexpr const char16_t* kTraceSecretText = u"********";
template <class T>
Kestrel400::SWCharString TraceStringFromSecret(const T&) {
    return Kestrel400::SWCharString(kTraceSecretText);
}

// The implementation object an interface out-parameter designates: "" when the
// outer or inner pointer is null or the object is not a TClass (found through
// the run-time type information only), "**sdktrace Exception**" when that
// look-up fails. Each interface has its named formatter built on it, e.g.
//   inline SWCharString TraceStringFromOutISUserInfo(ISUserInfo** p) {
//       return TraceStringFromOutObject<CComUserInfo>(p);
//   }
template <class TClass, class TInterface>
Kestrel400::SWCharString TraceStringFromOutObject(TInterface* const* value) {
    if (!value || !*value) return Kestrel400::SWCharString();
    try {
        const TClass* object = dynamic_cast<const TClass*>(*value);
        return object ? TraceStringFromPointer(static_cast<const void*>(object)) : Kestrel400::SWCharString();
    } catch (...) {
        return Kestrel400::SWCharString(u"**sdktrace Exception**");
    }
}

// Defines the named object formatter of an interface, TraceStringFromOut<Interface>,
// next to the implementing class (which must be complete there), e.g.
//   SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISMeridorSession, MdCOMMeridorSession)
#define SDK_DEFINE_TRACE_OBJECT_FORMATTER(Interface, Class)                                    \
    inline ::Kestrel400::SWCharString TraceStringFromOut##Interface(Interface* const* value) { \
        return ::TraceStringFromOutObject<Class>(value);                                       \
    }

// The text of a call line before its parameters: prefix ("IN", "OUT" or ""),
// ":\t[", name, "]\t[", the object's address, "]\t", then the parameter format
// "[%1]\t[%2] [%3] ..." for parameterCount parameters (none for 0).
Kestrel400::SWCharString TraceCallText(const char16_t* prefix, const Kestrel400::SWCharString& name,
                                       const void* object, int parameterCount);
