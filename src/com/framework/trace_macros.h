// The trace sites of the COM classes: entry, exit and destructor lines at
// level 3, progress lines, raise details and caught exceptions at level 0.
//
//   STDMETHODIMP CFoo::get_Name(BSTR* pVal) {
//       SComMethodGuard guard(this);
//       SDK_TRACE_IN(u"Foo::get_Name", SDK_TRACE_NOT_STORED);
//       HRESULT hr = ...;
//       SDK_TRACE_OUT(u"Foo::get_Name", hr, SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pVal)));
//       return hr;
//   }
//
// Entry and exit lines are built only when the source file is traced at level
// 3, and their parameters (the macro arguments after the name, or after the
// result) are evaluated only after the per-site test passed too: with tracing
// off a site costs one test and runs no formatter. Parameter 1 of a line is
// "-" on entry and the method's HRESULT on exit; up to six more follow.
#pragma once

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "plxhelper/generic_client_exception.h"
#include "trace_formatters.h"

namespace SdkTraceDetail {
// The number of its arguments, in an unevaluated context (sizeof).
template <class... T>
char (&CountArguments(const T&...))[sizeof...(T) + 1];
}  // namespace SdkTraceDetail

#define SDK_TRACE_ARGUMENT_COUNT(...) \
    (static_cast<int>(sizeof(::SdkTraceDetail::CountArguments(__VA_ARGS__))) - 1)

// A call line (level 3, kind 0) for object with prefix, name and the result
// text or number first; the remaining arguments are the method's parameters.
#define SDK_TRACE_CALL_LINE(prefix, object, name, first, ...)                                               \
    do {                                                                                                    \
        if (::Kestrel400::SLogger::ShouldTrace(3, __FILE__)) {                                              \
            const ::Kestrel400::SWCharString _sdkTraceText = ::TraceCallText(                               \
                prefix, name, static_cast<const void*>(object), 1 + SDK_TRACE_ARGUMENT_COUNT(__VA_ARGS__)); \
            if (!::Kestrel400::g_traceIsOff && ::Kestrel400::ShouldTrace_slowpath(3, __FILE__, __LINE__))   \
                ::Kestrel400::STraceObj(3, __FILE__, __LINE__, 0)(_sdkTraceText,                            \
                                                                  first __VA_OPT__(, ) __VA_ARGS__);        \
        }                                                                                                   \
    } while (0)

// Entry and exit lines of a method of object (SDK_TRACE_IN/OUT: of this).
#define SDK_TRACE_ENTRY(object, name, ...) SDK_TRACE_CALL_LINE(u"IN", object, name, u"-", __VA_ARGS__)
#define SDK_TRACE_EXIT(object, name, hr, ...) \
    SDK_TRACE_CALL_LINE(u"OUT", object, name, static_cast<int32_t>(hr), __VA_ARGS__)
#define SDK_TRACE_IN(name, ...) SDK_TRACE_ENTRY(this, name, __VA_ARGS__)
#define SDK_TRACE_OUT(name, hr, ...) SDK_TRACE_EXIT(this, name, hr, __VA_ARGS__)

// An out-parameter as the method stored it: the formatter's text after a
// successful call, "" after a failed one (the target was not written by the
// method and is not read). SDK_TRACE_NOT_STORED stands for an out-parameter in
// an entry line.
#define SDK_TRACE_STORED(hr, formatted) \
    (SUCCEEDED(hr) ? ::Kestrel400::SWCharString(formatted) : ::Kestrel400::SWCharString())
#define SDK_TRACE_NOT_STORED ::Kestrel400::SWCharString()
// A secret parameter (password, token, serialised session, SOCKS URI).
#define SDK_TRACE_SECRET ::Kestrel400::SWCharString(::kTraceSecretText)

// The destructor line: "" prefix, "~Destructor: " + class name, no parameters.
#define SDK_TRACE_DESTRUCTOR(object, className)                                                           \
    do {                                                                                                  \
        if (::Kestrel400::SLogger::ShouldTrace(3, __FILE__)) {                                            \
            const ::Kestrel400::SWCharString _sdkTraceText =                                              \
                ::TraceCallText(u"", ::Kestrel400::SWCharString(u"~Destructor: ") + (className),          \
                                static_cast<const void*>(object), 0);                                     \
            if (!::Kestrel400::g_traceIsOff && ::Kestrel400::ShouldTrace_slowpath(3, __FILE__, __LINE__)) \
                ::Kestrel400::STraceObj(3, __FILE__, __LINE__, 0)(_sdkTraceText);                         \
        }                                                                                                 \
    } while (0)

// A progress line (narrow text, level 0, kind 0) with its parameters, if any.
#define SDK_TRACE_PROGRESS(text, ...)                                                                 \
    do {                                                                                              \
        if (!::Kestrel400::g_traceIsOff && ::Kestrel400::ShouldTrace_slowpath(0, __FILE__, __LINE__)) \
            ::Kestrel400::STraceObj(0, __FILE__, __LINE__, 0)(text __VA_OPT__(, ) __VA_ARGS__);       \
    } while (0)

// A caught library exception (level 0, kind 2).
#define SDK_TRACE_CAUGHT(exception) ::SdkTraceCaughtException((exception), __FILE__, __LINE__)

// The line of a caught exception for a site of file and line.
void SdkTraceCaughtException(const Plxlibhelper400::GenericClientException& e, const char* file, int line);
