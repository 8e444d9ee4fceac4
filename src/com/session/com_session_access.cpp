#include "com_session_access.h"

#include "plxhelper/report_pelloran_error.h"
#include "trace_macros.h"

HRESULT ReportSessionError(unsigned int messageId, HRESULT hr, const SEnumMessageParams& params) {
    return SEnumReportError(CLSID_MeridorSession, IID_ISMeridorSession, messageId, params, hr);
}

HRESULT ReportSessionException(const Plxlibhelper400::GenericClientException& e, const char* file, int line) {
    SdkTraceCaughtException(e, file, line);
    return Plxlibhelper400::ReportPelloranError(CLSID_MeridorSession, IID_ISMeridorSession, e);
}
