// The trace lines of the collection templates and the session objects built
// on them: call lines at level 3 ("IN"/"OUT", the name, the object's address,
// the parameters "[%1]\t[%2] [%3] ...", %1 being "-" on entry and the result
// on exit) and progress lines at level 0. A line is built only when its
// source file is traced at its level.
#pragma once

#include <cstdint>

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_conv.h"

// prefix ":\t[" name "]\t[" address "]\t" and count parameter places.
inline Kestrel400::SWCharString SEnumTraceCallText(const char16_t* prefix, const char16_t* name,
                                                   const void* object, int count) {
    Kestrel400::SWCharString text(prefix);
    text += u":\t[";
    text += name;
    text += u"]\t[";
    text += Kestrel400::SWCharStringConv::ToString(object);
    text += u"]\t";
    for (int i = 1; i <= count; ++i) {
        if (i == 2) text += u"\t";
        if (i > 2) text += u" ";
        text += u"[%";
        text += Kestrel400::SWCharStringConv::ToString(i);
        text += u"]";
    }
    return text;
}

namespace SEnumTraceDetail {
template <class... T>
constexpr int Count(const T&...) {
    return static_cast<int>(sizeof...(T));
}
}  // namespace SEnumTraceDetail

// A call line of object; the arguments after the name are the parameters.
#define SENUM_TRACE_CALL(prefix, object, name, ...)                                \
    do {                                                                           \
        if (::Kestrel400::SLogger::ShouldTrace(3, __FILE__) &&                     \
            ::Kestrel400::ShouldTrace_slowpath(3, __FILE__, __LINE__))             \
            ::Kestrel400::STraceObj(3, __FILE__, __LINE__, 0)(                     \
                SEnumTraceCallText(prefix, name, static_cast<const void*>(object), \
                                   ::SEnumTraceDetail::Count(__VA_ARGS__)),        \
                __VA_ARGS__);                                                      \
    } while (0)
#define SENUM_TRACE_IN(name, ...) SENUM_TRACE_CALL(u"IN", this, name, u"-" __VA_OPT__(, ) __VA_ARGS__)
#define SENUM_TRACE_OUT(name, hr, ...) \
    SENUM_TRACE_CALL(u"OUT", this, name, static_cast<int32_t>(hr) __VA_OPT__(, ) __VA_ARGS__)

// A progress line at level 0 (a format with %1... and its parameters).
#define SENUM_TRACE_PROGRESS(text, ...)                                                         \
    do {                                                                                        \
        if (::Kestrel400::SLogger::ShouldTrace(0, __FILE__) &&                                  \
            ::Kestrel400::ShouldTrace_slowpath(0, __FILE__, __LINE__))                          \
            ::Kestrel400::STraceObj(0, __FILE__, __LINE__, 0)(text __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

// A pointer as trace text ("" for null).
inline Kestrel400::SWCharString SEnumTracePointer(const void* p) {
    return p ? Kestrel400::SWCharStringConv::ToString(p) : Kestrel400::SWCharString();
}
