// CServer: one server process of a session's cluster as the session sees it:
// the server's factory reference and its text form, the named services the
// server offers (each with the ProgID of the COM object that serves it), and
// the server's administration services, reached through the server's
// administrator object.
//
// The names a server offers are asked of it once per process: a process-wide
// cache, keyed by the factory's stringified reference (without regard to
// case), keeps the answer for every later CServer of the same server.
//
// A CServer holds no lock of its own; its callers do not use one object from
// two threads at once. Failures of remote calls are raised as
// GenericClientException.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"

class CInfoSessionManager;
class CInfoServiceAdmin;

class CServer : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::SIArray<Kestrel400::SWCharString> NameList;

    // Keeps the session manager (with a reference), which gives the text
    // form of the factory reference.
    explicit CServer(CInfoSessionManager* sessionMgr);

    // The server's name, kind, object id (0 for the session's own CMS),
    // factory (duplicated) and the session URI passed to its administrator.
    void Init(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& kind, int32_t objectId,
              ImplServ_TRVNFactory_ptr factory, const Kestrel400::SWCharString& serviceURI);

    Kestrel400::SWCharString GetServerName() const { return m_name; }
    Kestrel400::SWCharString GetServerKind() const { return m_kind; }
    Kestrel400::SWCharString GetServerIOR() const { return m_serverIOR; }
    int32_t GetObjectId() const { return m_objectId; }
    // The factory, duplicated (the caller releases it).
    ImplServ_TRVNFactory_ptr GetServerPointer() const;

    // Copies the service URI and its terminator into buffer (size characters)
    // when it fits. When it does not, the buffer holds the empty string and
    // the answer is false; a null buffer or a size below 1 is not written at
    // all and answers false.
    bool GetServiceURI(char16_t* buffer, int size) const;

    // The ProgID of a service the server offers (the name without regard to
    // case); false, with progId untouched, for any other name.
    bool GetServiceProgID(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& progId);

    // Append to names (its earlier entries stay), in the order of the
    // case-insensitive names: the services, the administration services, or
    // both, services first. True.
    bool GetServiceNames(NameList& names);
    bool GetAdminServiceNames(NameList& names);
    bool GetAllServiceNames(NameList& names);

    // The ProgID and a new administration object of one administration
    // service; false when the server has no such service.
    bool GetAdminService(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& progId,
                         Kestrel400::CSmartRefCountPtr<CInfoServiceAdmin>& admin);

    // Whether the destructor frees the server's administration objects
    // (cleared for a server whose connection is gone).
    void SetFreeOnDestroy(bool freeOnDestroy) { m_freeOnDestroy = freeOnDestroy; }

  protected:
    ~CServer() override;

  private:
    struct AdminService {
        Kestrel400::SWCharString progId;
        PLX_PLXa_PLXServiceAdmin_var service;  // nil until first asked for
    };
    typedef Kestrel400::SIMap<Kestrel400::SWCharStringCI, Kestrel400::SWCharString> ServiceMap;
    typedef Kestrel400::SIMap<Kestrel400::SWCharStringCI, AdminService> AdminServiceMap;

    void LoadServices();
    void LoadAdminServices();
    void FillAdminServices();
    void FreeAdminObjects();

    ServiceMap m_services;
    ImplServ_TRVNFactory_var m_server_pointer;
    Kestrel400::CSmartRefCountPtr<CInfoSessionManager> m_sessionMgr;
    Kestrel400::SWCharString m_name;
    Kestrel400::SWCharString m_serviceURI;
    Kestrel400::SWCharString m_kind;
    Kestrel400::SWCharString m_serverIOR;
    int32_t m_objectId;
    bool m_freeOnDestroy;
    bool m_initialized;
    bool m_servicesLoaded;
    AdminServiceMap m_adminServices;
    PLX_PLXa_PLXAdministrator_var m_admin_ptr;
    bool m_adminServicesLoaded;
};

typedef Kestrel400::CSmartRefCountPtr<CServer> CServerPtr;
