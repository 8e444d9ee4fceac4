#include "session/proxy_factory.h"

#include <new>

#include "kestrel/sassert.h"
#include "session/plugin_loader.h"

IntProxyFactory_impl::IntProxyFactory_impl(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager)
    : m_ORB(CORBA::ORB::_duplicate(orb)),
      m_BOA(CORBA::BOA::_duplicate(boa)),
      m_pPluginLoader(new (std::nothrow) PluginLoader(orb, boa)),
      m_SessionManager(manager) {
    if (!m_pPluginLoader && Kestrel400::ShouldAssert())
        Kestrel400::SAssert(__FILE__, __LINE__, "m_pPluginLoader != NULL");
}

IntProxyFactory_impl::~IntProxyFactory_impl() {
    m_pPluginLoader.reset();
    CORBA::release(m_BOA);
    CORBA::release(m_ORB);
}

IntProxyFactory_impl* CreateProxyFactory(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa, CInfoSessionManager* manager) {
    return new (std::nothrow) IntProxyFactory_impl(orb, boa, manager);
}
