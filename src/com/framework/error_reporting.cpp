// Error reporting of the COM classes.
#include "error_reporting.h"

#include "kestrel/sassert.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring_conv.h"
#include "string_conversion.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {
void AssertText(const char* file, int line, const SWCharString& text) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(AnsiToSWCharString(file), line, text);
}
}  // namespace

HRESULT SdkReportInvalidPointer(const char* argumentName, const char* file, int line) {
    AssertText(file, line, SWCharString(u"Invalid pointer ") + AnsiToSWCharString(argumentName));
    return ReportPelloranError(GUID_NULL, GUID_NULL, SDK_MSG_INVALID_POINTER, SIMessageParams(), E_POINTER);
}

HRESULT SdkReportInvalidParameter(const char* argumentName, const char* file, int line) {
    AssertText(file, line, SWCharString(u"Invalid parameter ") + AnsiToSWCharString(argumentName));
    return ReportPelloranError(GUID_NULL, GUID_NULL, SDK_MSG_INVALID_POINTER, SIMessageParams(), E_POINTER);
}

HRESULT SdkReportUnknownException(REFCLSID clsid, REFIID iid, const char* file, int line, const char* text) {
    SWCharString assertion(u"an unknown exception has occurred ");
    if (text) assertion += AnsiToSWCharString(text);
    AssertText(file, line, assertion);
    return ReportPelloranError(clsid, iid, SDK_MSG_UNKNOWN_EXCEPTION, SIMessageParams(),
                               SDK_E_UNKNOWN_EXCEPTION);
}

void SdkRaise(GenericClientException e, const char* file, int line) {
    e.add_Detail(AnsiToSWCharString(file));
    e.add_Detail(SWCharString(u"("));
    e.add_Detail(Kestrel400::SWCharStringConv::ToString(line));
    e.add_Detail(SWCharString(u") "));
    if (!Kestrel400::g_traceIsOff && Kestrel400::ShouldTrace_slowpath(0, file, line))
        Kestrel400::STraceObj(0, file, line, 0)(e.get_Detail());
    throw e;
}

void SdkRaise(HRESULT code, unsigned int messageId, const SIMessageParams& params, const SWCharString& text,
              const char* file, int line) {
    SdkRaise(GenericClientException(code, messageId, params, text), file, line);
}

void SdkRaiseInvalidImplementation(const char* memberName, const char* file, int line, const char* text) {
    AssertText(file, line, AnsiToSWCharString(memberName));
    SdkRaise(SDK_E_INVALID_INTERNAL_OBJECT, SDK_MSG_INVALID_IMPLEMENTATION, SIMessageParams(),
             AnsiToSWCharString(text), file, line);
}

VmSecStatus ToVmSecStatus(unsigned int status) {
    switch (status) {
        case 0:
            return vmSecOK;
        case 1:
            return vmSecGranted;
        case 2:
            return vmSecDenied;
        case 3:
            return vmSecNotExist;
        case 4:
            return vmSecBatched;
        default:
            if (Kestrel400::ShouldAssert()) Kestrel400::SAssert("comexception", 104, "false");
            return vmSecUnknown;
    }
}

HRESULT ReportLogonInfoError(HRESULT hr, unsigned long messageId, const SWCharString& text, REFIID iid) {
    const unsigned int id = messageId != 0 ? static_cast<unsigned int>(messageId)
                                           : (static_cast<unsigned int>(hr) & 0xFFFFu) + 41170u;
    SIMessageParams params;
    if (!text.isEmpty()) params.Add(text);
    return ReportPelloranError(CLSID_MeridorLogonInformation, iid, id, params, hr);
}
