// Error reporting of the COM classes: the framework's own failures, raising
// the library's exception with its source position, and the small mappings
// the classes share.
//
// Every report goes through the wire helper's error reporter, which sets the
// calling thread's COM error object from the message text in the thread's
// locale (the per-call frame installs the object's) and answers the HRESULT
// the method returns.
#pragma once

#include "VantixMeridorLib.h"
#include "comrt/types.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/report_pelloran_error.h"

// The framework's failures.
inline constexpr unsigned int SDK_MSG_INVALID_POINTER = 42505;         // E_POINTER, GUID_NULL for both ids
inline constexpr unsigned int SDK_MSG_UNKNOWN_EXCEPTION = 42253;       // SDK_E_UNKNOWN_EXCEPTION
inline constexpr unsigned int SDK_MSG_INVALID_IMPLEMENTATION = 42196;  // SDK_E_INVALID_INTERNAL_OBJECT
inline constexpr HRESULT SDK_E_UNKNOWN_EXCEPTION =
    static_cast<HRESULT>(0x80042A71u);  // vmErrorSessionUnknownException
inline constexpr HRESULT SDK_E_INVALID_INTERNAL_OBJECT =
    static_cast<HRESULT>(0x80042A0Bu);  // vmErrorSessionInvalidInternalObject

// A null out-pointer or required interface argument: the assertion "Invalid
// pointer " (or "Invalid parameter ") followed by the argument's name, then
// message 42505 with E_POINTER for no class and no interface.
HRESULT SdkReportInvalidPointer(const char* argumentName, const char* file, int line);
HRESULT SdkReportInvalidParameter(const char* argumentName, const char* file, int line);
#define SDK_REPORT_INVALID_POINTER(argument) ::SdkReportInvalidPointer(#argument, __FILE__, __LINE__)
#define SDK_REPORT_INVALID_PARAMETER(argument) ::SdkReportInvalidParameter(#argument, __FILE__, __LINE__)

// An exception other than the library's at the boundary: the assertion "an
// unknown exception has occurred " (followed by text, if given), then message
// 42253 with 0x80042A71 for the class and interface.
HRESULT SdkReportUnknownException(REFCLSID clsid, REFIID iid, const char* file, int line,
                                  const char* text = nullptr);

// Raises e with "file(line) " appended to its detail; the detail is traced at
// level 0 when that site is traced.
[[noreturn]] void SdkRaise(Plxlibhelper400::GenericClientException e, const char* file, int line);
[[noreturn]] void SdkRaise(HRESULT code, unsigned int messageId,
                           const Plxlibhelper400::SIMessageParams& params,
                           const Kestrel400::SWCharString& text, const char* file, int line);
#define SDK_THROW(code, messageId, params, text) \
    ::SdkRaise((code), (messageId), (params), (text), __FILE__, __LINE__)

// A COM object without its library implementation: the assertion naming the
// member, then 0x80042A0B with message 42196 and text ("Invalid internal
// implementation" unless the class names the member in it).
[[noreturn]] void SdkRaiseInvalidImplementation(const char* memberName, const char* file, int line,
                                                const char* text = "Invalid internal implementation");
#define SDK_THROW_INVALID_IMPLEMENTATION(member) ::SdkRaiseInvalidImplementation(#member, __FILE__, __LINE__)

// A rights-check status of the library as the type library's VmSecStatus:
// 0 OK, 1 granted, 2 denied, 3 not there (4), 4 batched (3); any other value
// is reported as an assertion and gives vmSecUnknown.
VmSecStatus ToVmSecStatus(unsigned int status);

// The logon information's reports: message id messageId, or (hr & 0xFFFF) +
// 41170 when it is 0; the text, when not empty, as the one parameter.
HRESULT ReportLogonInfoError(HRESULT hr, unsigned long messageId, const Kestrel400::SWCharString& text,
                             REFIID iid);
