// fakecms: a fake CMS for tests. Starts its broker on the endpoint given
// (--endpoint giop:tcp:127.0.0.1:0 by default), activates its servants under
// fixed object keys (corbaloc::1.2@host:port/Key), prints host:port on the
// first line of stdout and serves until its control interface shuts it down
// or it is killed.
#include <omniORB4/CORBA.h>
#include <omniORB4/omniIOR.h>
#include <omniORB4/IIOP.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "broker/broker_record.h"
#include "fake_servants.h"

namespace {

// host:port of the first IIOP profile of a reference.
std::string AddressOf(CORBA::Object_ptr obj) {
  omniIOR* ior = obj->_PR_getobj()->_getIOR();
  std::string address;
  const IOP::TaggedProfileList& profiles = ior->iopProfiles();
  for (CORBA::ULong i = 0; i < profiles.length() && address.empty(); ++i) {
    if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
    IIOP::ProfileBody body;
    IIOP::unmarshalProfile(profiles[i], body);
    address = std::string(body.address.host.in()) + ":" + std::to_string(body.address.port);
  }
  ior->release();
  return address;
}

int Usage() {
  std::fprintf(stderr, "usage: fakecms [--endpoint giop:tcp:HOST:PORT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string endpoint = "giop:tcp:127.0.0.1:0";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--endpoint") == 0 && i + 1 < argc) {
      endpoint = argv[++i];
    } else {
      return Usage();
    }
  }
  try {
    Broker::BrokerSettings settings;
    settings.options = {{"endPoint", endpoint}};
    CORBA::ORB_var orb = Broker::StartBroker(settings);
    CORBA::Object_var rootObj = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var root = PortableServer::POA::_narrow(rootObj.in());
    CORBA::Object_var insObj = orb->resolve_initial_references("omniINSPOA");
    PortableServer::POA_var ins = PortableServer::POA::_narrow(insObj.in());

    FakeCmsServer::ActivateControl(ins.in(), orb.in());
    FakeCmsServer::ActivateFactory(ins.in());
    FakeCmsServer::ActivateSession(ins.in());
    FakeCmsServer::ActivateLogon(ins.in());
    FakeCmsServer::ActivateFiles(ins.in());
    FakeCmsServer::ActivateAdmin(ins.in());
    FakeCmsServer::ActivatePinger(ins.in());
    FakeCmsServer::ActivatePlugins(ins.in());
    FakeCmsServer::ActivateRuduZadar(ins.in());
    FakeCmsServer::ActivateForeign(ins.in());

    PortableServer::POAManager_var rootManager = root->the_POAManager();
    rootManager->activate();
    PortableServer::POAManager_var insManager = ins->the_POAManager();
    insManager->activate();

    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId("Control");
    CORBA::Object_var control = ins->id_to_reference(id.in());
    const std::string address = AddressOf(control.in());
    if (address.empty()) {
      std::fprintf(stderr, "fakecms: no IIOP endpoint\n");
      return 1;
    }
    std::printf("%s\n", address.c_str());
    std::fflush(stdout);

    orb->run();
    Broker::ShutdownBroker();
  } catch (const CORBA::Exception& ex) {
    std::fprintf(stderr, "fakecms: %s\n", ex._name());
    return 1;
  }
  return 0;
}
