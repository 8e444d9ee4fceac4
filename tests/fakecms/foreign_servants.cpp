// The look-alikes of foreign_ids.idl: every operation runs its key's script
// (act_foreign raises the exception of the scripted id) and otherwise gives
// an empty answer.
#include "fake_servants.h"
#include "foreign_ids.hh"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

class ForeignLogonServant : public ScriptedServant<POA_FakeCmsForeign::Logon> {
 public:
  ForeignLogonServant() : ScriptedServant("ForeignLogon") {}
  void GetParams(const CORBA::WChar*, PLX::SeqProperty_out params) override {
    Act();
    params = new PLX::SeqProperty;
  }
  void free() override { Act(); }
};

class ForeignFactoryServant : public ScriptedServant<POA_FakeCmsForeign::ServerFactory> {
 public:
  ForeignFactoryServant() : ScriptedServant("ForeignFactory") {}
  CORBA::Object_ptr newService(const CORBA::WChar*, const CORBA::WChar*) override {
    Act();
    return CORBA::Object::_nil();
  }
  void killServer(CORBA::UShort) override { Act(); }
};

}  // namespace

void ActivateForeign(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "ForeignLogon", new ForeignLogonServant);
  ActivateFixed(adapter, "ForeignFactory", new ForeignFactoryServant);
}

}  // namespace FakeCmsServer
