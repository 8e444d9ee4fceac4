// The names under which a server factory hands out its services, the kinds of
// servers and the services-file entry of the CMS, in the three encodings the
// callers need: PLX_Char_Services in the broker's wide characters (what
// newService and newServices take), NativeChar_Services in the system's UTF-16,
// AnsiChar_Services in narrow text. The three carry the same texts. A server
// (the fake CMS of the tests included) registers its services under the same
// names.
#pragma once

#include <omniORB4/CORBA.h>

// name, text
#define PLX_SERVICE_NAME_LIST(X)                                      \
    X(EmptyString, "")                                                \
    X(PLX_APSServer, "aps")                                           \
    X(PLX_FileRepositoryServer, "frs")                                \
    X(APS_ServiceName, "info-aps")                                    \
    X(PLXs_ILogon, "PLXs.Logon")                                      \
    X(PLXs_ISession, "PLXs.Session")                                  \
    X(PLXs_IBatch, "PLXs.Batch")                                      \
    X(PING_IPinger, "Pinger.Pinger")                                  \
    X(PLXi_IRuduZadar, "PLXi.RuduZadar")                              \
    X(PLXd_IPluginDistribution, "PLXd.PluginDistribution")            \
    X(PLXfs_IFileStore, "PLXfs.FileStore")                            \
    X(PLXfs_IFileStoreVelmora, "PLXfs.FileStoreVelmora")              \
    X(PLXa_IPLXAdministrator, "PLXa.Administrator")                   \
    X(PLXa_APSAdmin, "PLXa.APSAdmin")                                 \
    X(PLXa_CMSAdmin, "PLXa.CMSAdmin")                                 \
    X(PLXa_InfoServerGeneralAdmin, "PLXa.InfoServerGeneralAdmin")     \
    X(PLXa_CacheServerServiceAdmin, "PLXa.CacheServerServiceAdmin")   \
    X(PLXa_PageServerServiceAdmin, "PLXa.PageServerServiceAdmin")     \
    X(PLXa_Talvo21CacheServiceAdmin, "PLXa.Talvo21CacheServiceAdmin") \
    X(PLXa_Talvo21ProcServiceAdmin, "PLXa.Talvo21ProcServiceAdmin")

namespace Plxlibhelper400 {

struct PLX_Char_Services {
#define PLX_SERVICE_NAME_WIDE(name, text) static constexpr const CORBA::WChar* name = L"" text;
    PLX_SERVICE_NAME_LIST(PLX_SERVICE_NAME_WIDE)
#undef PLX_SERVICE_NAME_WIDE
};

struct NativeChar_Services {
#define PLX_SERVICE_NAME_NATIVE(name, text) static constexpr const char16_t* name = u"" text;
    PLX_SERVICE_NAME_LIST(PLX_SERVICE_NAME_NATIVE)
#undef PLX_SERVICE_NAME_NATIVE
};

struct AnsiChar_Services {
#define PLX_SERVICE_NAME_ANSI(name, text) static constexpr const char* name = text;
    PLX_SERVICE_NAME_LIST(PLX_SERVICE_NAME_ANSI)
#undef PLX_SERVICE_NAME_ANSI
};

}  // namespace Plxlibhelper400
