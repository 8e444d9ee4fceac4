#include "repository_service_report.h"

#include "com_service_object.h"
#include "plxhelper/hresults.h"
#include "plxhelper/report_pelloran_error.h"
#include "plxhelper/service_names.h"
#include "service_admin.h"

using Kestrel400::SWCharString;

namespace {

HRESULT ReportText(const SWCharString& text, HRESULT hr) {
    Plxlibhelper400::SIMessageParams params;
    params.Add(text);
    return Plxlibhelper400::ReportPelloranError(CLSID_ServiceAdmin, IID_ISServiceAdmin,
                                                Plxlibhelper400::PLX_MSG_PASSTHROUGH, params, hr);
}

const char16_t* const kService = Plxlibhelper400::NativeChar_Services::PLXi_IRuduZadar;

SWCharString Quoted(const SWCharString& text) { return SWCharString(u"\"") + text + u"\""; }

const char16_t kWhatItServes[] =
    u" The server's object, its metrics, configured services, service configuration and container are read "
    u"through that service.";

}  // namespace

SWCharString RepositoryServiceProgId() {
    return BuildProgId(SWCharString(kProgIdPrefix) + kService,
                       SWCharString(kProgIdVersion), SWCharString(kProgIdSuffix));
}

HRESULT ReportRepositoryServiceNotCreated(HRESULT hr) {
    const SWCharString progId = RepositoryServiceProgId();
    CLSID clsid = GUID_NULL;
    if (SUCCEEDED(CLSIDFromProgID(progId.c_str(), &clsid))) return hr;
    return ReportText(SWCharString(u"The repository service ") + Quoted(kService) +
                          u" cannot be created: no COM class is registered under the ProgID " + Quoted(progId) +
                          u" (the versioned form of " + Quoted(SWCharString(kProgIdPrefix) + kService) +
                          u"). This library does not provide it: a module that implements the repository service "
                          u"(ISRuduZadarService and ISInternalService) must register its class under that ProgID." +
                          kWhatItServes,
                      hr);
}

HRESULT ReportRepositoryServiceWithoutInterface(HRESULT hr) {
    return ReportText(SWCharString(u"The object created for the ProgID ") + Quoted(RepositoryServiceProgId()) +
                          u" is no repository service: it does not implement ISRuduZadarService." + kWhatItServes,
                      hr);
}
