// IntProxyFactory_impl: the logon engine of the session manager. What the
// manager's start-up gives it is kept here: the broker, the adapter and the
// manager itself (not counted: the manager owns the factory). The logon
// handshake is built on these.
#pragma once

#include <omniORB4/CORBA.h>

#include "kestrel/refcount.h"

class CInfoSessionManager;

class IntProxyFactory_impl : public Kestrel400::CRefCount {
  public:
    IntProxyFactory_impl(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager);
    ~IntProxyFactory_impl() override;
    IntProxyFactory_impl(const IntProxyFactory_impl&) = delete;
    IntProxyFactory_impl& operator=(const IntProxyFactory_impl&) = delete;

    CORBA::ORB_ptr GetORB() const { return m_ORB; }
    CORBA::BOA_ptr GetBOA() const { return m_BOA; }
    CInfoSessionManager* GetSessionManager() const { return m_SessionManager; }

  private:
    CORBA::ORB_ptr m_ORB;
    CORBA::BOA_ptr m_BOA;
    CInfoSessionManager* m_SessionManager;
};

typedef Kestrel400::CSmartRefCountPtr<IntProxyFactory_impl> IntProxyFactoryPtr;

// A new proxy factory on the broker, the adapter and the manager; null when
// memory is exhausted.
IntProxyFactory_impl* CreateProxyFactory(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager);
