// The objects a user session hands out that live in other in-process COM
// servers: a service object for one named service of one server, found by a
// versioned ProgID ("VantixMeridor.Name" becomes "VantixMeridor12.Name.1"),
// created in process and then given what it needs through ISInternalService:
// the session itself, the stringified reference of its server (or none) and
// the whole session URI (SessionURIText, as a reconnect gives it again). An
// object without ISInternalService is never handed out.
//
// The CLSIDs found for versioned ProgIDs are cached for the process (a
// failed look-up is not); the cache's lock is never held while an object is
// created.
#pragma once

#include "VantixMeridorLib.h"
#include "com_session_access.h"
#include "kestrel/swcharstring.h"
#include "session/server.h"

inline constexpr char16_t kProgIdVersion[] = u"12";
inline constexpr char16_t kProgIdSuffix[] = u".1";
inline constexpr char16_t kProgIdPrefix[] = u"VantixMeridor.";

// The versioned ProgID of name: the part before its first ".", version, ".",
// the rest after that first ".", suffix.
Kestrel400::SWCharString BuildProgId(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& version,
                                     const Kestrel400::SWCharString& suffix);
// The class of a versioned ProgID (cached), created in process for iid into
// *out; the look-up's or the creation's failure.
HRESULT CreateInstanceByProgId(const Kestrel400::SWCharString& progId, REFIID iid, void** out);
// The same for a version-independent name of this platform version.
HRESULT CreateObjectFromProgId(const Kestrel400::SWCharString& name, REFIID iid, void** out);

class CComServiceFactory {
  public:
    // The session's access (see SSessionAccess), once, before the first call.
    void Init(SSessionAccess access) { m_access = std::move(access); }

    // A new object of the service class name (a version-independent ProgID)
    // bound to server (may be null: no server reference), its IDispatch in
    // *out only when every step succeeded. A class that is missing, cannot be
    // created or lacks ISInternalService: 50033 with name, E_INVALIDARG. A
    // failure of its SetCOMSession or SetImplPointers is returned as the
    // object left it, and the object released.
    HRESULT CreateServiceObject(const Kestrel400::SWCharString& name, CServer* server, IDispatch** out);

    // The body of the session's get_Service after its frame and logged-off
    // test; the session holds its object lock around it. "@" first tries the
    // class without a server; an empty name is the CMS, whose service map,
    // then its administration services (the session's get_AdminService),
    // then the class of "VantixMeridor." + the service name are tried; a
    // named server is looked up again with a fresh list when its reference
    // is gone.
    HRESULT GetService(BSTR ServerName, BSTR ServiceName, IDispatch** Service);

  private:
    HRESULT GetServiceOnce(const Kestrel400::SWCharString& serverName, BSTR ServerName, BSTR ServiceName,
                           IDispatch** Service);

    SSessionAccess m_access;
};
