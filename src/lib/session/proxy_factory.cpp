#include "session/proxy_factory.h"

#include <new>

IntProxyFactory_impl::IntProxyFactory_impl(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager)
    : m_ORB(CORBA::ORB::_duplicate(orb)), m_BOA(CORBA::BOA::_duplicate(boa)), m_SessionManager(manager) {}

IntProxyFactory_impl::~IntProxyFactory_impl() {
    CORBA::release(m_BOA);
    CORBA::release(m_ORB);
}

IntProxyFactory_impl* CreateProxyFactory(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager) {
    return new (std::nothrow) IntProxyFactory_impl(orb, boa, manager);
}
