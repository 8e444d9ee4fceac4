// IMdrSessionManager: the session manager as the COM layer sees it.
#pragma once

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"

class IMdrSession;

class IMdrSessionManager : public Kestrel400::CRefCount {
  public:
    // Starts the broker (Initialize) and, when that succeeds, the service
    // manager factory; the result of the start.
    virtual bool InitializeWithServiceFactory(int argc, char** argv) = 0;
    // InitializeWithServiceFactory without arguments.
    virtual bool InitializeDefault() = 0;
    // Logs a user on; the library status (1: granted, *session set).
    virtual int Logon(const char16_t* user, const char16_t* password, const char16_t* cmsName,
                      const char16_t* authentication, bool allowOlderCMS, const char* clientLogonInfo,
                      IMdrSession** session) = 0;
    // Logs on with a logon token; the library status.
    virtual int LogonWithToken(const char16_t* token, bool failOver, const char* clientLogonInfo,
                               IMdrSession** session) = 0;
    // Takes up a serialised session again; the library status.
    virtual int ReestablishSession(const Kestrel400::SWCharString& serialized, IMdrSession** session) = 0;

  protected:
    ~IMdrSessionManager() override = default;
};
