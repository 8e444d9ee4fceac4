// The last step of every logon: the CMS's answer (the logon result bag)
// becomes the session's client security on the session services that the
// CMS's version calls for.
#include <new>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "plxhelper/service_names.h"
#include "plxhelper/wire_value.h"
#include "session/client_security.h"
#include "session/object_url.h"
#include "session/proxy_factory.h"
#include "session/session_log.h"
#include "session/session_status.h"
#include "session/wire_call_failure.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObjectPtr;

namespace {

// Properties of the logon result bag.
constexpr unsigned int kPropSessionHandle = 272;        // string
constexpr unsigned int kPropSessionNumber = 271;        // long
constexpr unsigned int kPropUserId = 273;               // string
constexpr unsigned int kPropTokenPart = 352;            // string
constexpr unsigned int kPropServerLogonSession = 1925;  // boolean

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

bool SessionHandleOf(const Plxlibhelper400::CPropWireObject& bag, SWCharString& handle) {
    Plxlibhelper400::CWireValue value;
    uint32_t flags = 0;
    if (bag.GetProperty(kPropSessionHandle, value, flags) &&
        value.kind() == Plxlibhelper400::EWirePropKind::String && bag.GetPropString(kPropSessionHandle, handle))
        return true;
    int32_t number = 0;
    if (!bag.GetPropLong(kPropSessionNumber, number)) return false;
    handle = SWCharString(std::to_string(number));
    return true;
}

CORBA::WString_var Wide(const SWCharString& text) { return Broker::NewCorbaWString(text.str()); }

// A service the factory has just handed out exists: its first call goes
// without a separate question whether it does.
void KnownToExist(CORBA::Object_ptr service) {
    if (!CORBA::is_nil(service)) service->_PR_getobj()->_noExistentCheck();
}

// The session services of a CMS of the version given: the session service
// and the batch channel over it (or over the batch service for a CMS of
// version 900 or older).
struct SessionServices {
    PLX_PLXs_Session_var session;
    PLX_PLXs_SessionEx_var sessionEx;
    CSmartRefCountPtr<BatchProcess> batch;
};

// The session service as the batch-capable session interface T.
template <class T>
bool OpenBatchSession(ImplServ_TRVNFactory_ptr factory, int32_t version, const CORBA::WChar* argument,
                      SessionServices& out) {
    CORBA::Object_var service = factory->newService(Plxlibhelper400::PLX_Char_Services::PLXs_ISession, argument);
    typename T::_var_type session = T::_narrow(service.in());
    if (CORBA::is_nil(session)) return false;
    out.sessionEx = PLX_PLXs_SessionEx::_duplicate(session.in());
    out.session = PLX_PLXs_Session::_duplicate(session.in());
    out.batch = CSmartRefCountPtr<BatchProcess>(CreateBatchProcess(version, session.in(), CORBA::Object::_nil()));
    return true;
}

bool OpenSessionServices(ImplServ_TRVNFactory_ptr factory, int32_t version, const SWCharString& uri,
                         SessionServices& out) {
    const CORBA::WString_var argument = Wide(uri);
    if (version >= 1200) {
        if (!OpenBatchSession<PLX_PLXs_SessionBatchEx>(factory, version, argument.in(), out)) return false;
    } else if (version > 900) {
        if (!OpenBatchSession<PLX_PLXs_SessionBatch>(factory, version, argument.in(), out)) return false;
    } else {
        PLX_SeqNames names, arguments;
        names.length(2);
        arguments.length(2);
        names[0] = CORBA::wstring_dup(Plxlibhelper400::PLX_Char_Services::PLXs_ISession);
        names[1] = CORBA::wstring_dup(Plxlibhelper400::PLX_Char_Services::PLXs_IBatch);
        arguments[0] = CORBA::wstring_dup(argument.in());
        arguments[1] = CORBA::wstring_dup(argument.in());
        ImplServ_TRVNFactory::SeqObjects_var objects = factory->newServices(names, arguments);
        if (objects->length() < 2) return false;
        out.sessionEx = PLX_PLXs_SessionEx::_narrow(objects[0].in());
        out.session = CORBA::is_nil(out.sessionEx) ? PLX_PLXs_Session::_narrow(objects[0].in())
                                                   : PLX_PLXs_Session::_duplicate(out.sessionEx.in());
        if (CORBA::is_nil(objects[1].in())) return false;
        out.batch = CSmartRefCountPtr<BatchProcess>(CreateBatchProcess(version, objects[0].in(), objects[1].in()));
    }
    KnownToExist(out.session.in());
    KnownToExist(out.sessionEx.in());
    return !CORBA::is_nil(out.session) && out.batch;
}

}  // namespace

SWCharString IntProxyFactory_impl::MakeSessionURI(const SWCharString& cmsName, const SWCharString& sessionHandle,
                                                  bool serverLogon) {
    CObUrl url;
    url.SetClassName(cmsName);
    url.SetPropString(Plxlibhelper400::WP_SESSIONID_T, sessionHandle);
    if (serverLogon) url.SetPropString(Plxlibhelper400::WP_SI_SERVER_LOGON_SESSION_W, u"1");
    return url.MakeURL();
}

int32_t IntProxyFactory_impl::MakeClientSecurity(const SWCharString& cmsName, const SWCharString& clusterName,
                                                 CPropWireObjectPtr bag, const APSObjectsPtr& aps,
                                                 CORBA::ULong wireStatus, IntClientSecurity_impl*& clientSecurity,
                                                 bool& serverLogon) {
    clientSecurity = nullptr;
    serverLogon = false;
    const int32_t status = MapSessionStatus(wireStatus);
    // Only a granted logon has a server session to hold.
    if (status != MdrSession::SESSION_STATUS_GRANTED) return status;
    SWCharString handle, userId, tokenPart;
    // Without a handle no session URI can be built: there is no session.
    if (!bag || !SessionHandleOf(*bag, handle) || handle.isEmpty()) {
        SESSION_TRACE("MakeClientSecurity: the logon answer names no session handle");
        Assert("false", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    // The bag is the user information only when it names the user.
    CPropWireObjectPtr userInfoBag;
    if (bag->GetPropString(kPropUserId, userId)) userInfoBag = bag;
    bag->GetPropString(kPropTokenPart, tokenPart);
    bag->GetPropBool(kPropServerLogonSession, serverLogon);
    return CreateSessionServices(cmsName, clusterName, handle, userId, tokenPart, aps, wireStatus,
                                 std::move(userInfoBag), serverLogon, clientSecurity);
}

int32_t IntProxyFactory_impl::CreateSessionServices(const SWCharString& cmsName, const SWCharString& clusterName,
                                                    const SWCharString& sessionHandle, const SWCharString& userId,
                                                    const SWCharString& tokenPart, const APSObjectsPtr& aps,
                                                    CORBA::ULong wireStatus, CPropWireObjectPtr userInfoBag,
                                                    bool serverLogon, IntClientSecurity_impl*& clientSecurity) {
    clientSecurity = nullptr;
    if (!aps || CORBA::is_nil(aps->GetFactory())) {
        Assert("false", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    const SWCharString uri = MakeSessionURI(cmsName, sessionHandle, serverLogon);
    SessionServices services;
    if (!OpenSessionServices(aps->GetFactory(), aps->GetVersion(), uri, services)) {
        Assert("false", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    clientSecurity = new (std::nothrow)
        IntClientSecurity_impl(cmsName, clusterName, services.session.in(), services.sessionEx.in(), services.batch,
                               aps, userId, uri, tokenPart, std::move(userInfoBag), this);
    if (!clientSecurity) {
        Assert("clientSecImpl", __LINE__);
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    return MapSessionStatus(wireStatus);
}

int32_t IntProxyFactory_impl::ReestablishClientSecurity(const SWCharString& cmsName, const SWCharString& clusterName,
                                                        CPropWireObjectPtr bag, const APSObjectsPtr& aps,
                                                        IntClientSecurity_impl*& clientSecurity, bool& serverLogon) {
    clientSecurity = nullptr;
    try {
        return MakeClientSecurity(cmsName, clusterName, std::move(bag), aps, PLX_PLXs_S_GRANTED, clientSecurity,
                                  serverLogon);
    } catch (const ImplServ_TRVNFactory::connection_failure&) {
        THROW_GENERIC_CLIENT_EXCEPTION(static_cast<HRESULT>(0x80042603u), 42436, Plxlibhelper400::SIMessageParams(),
                                       u"Session has been logged off");
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}
