// The server factory: hands out the services registered through the control
// interface, in the order of the names asked for, and answers its version
// (a scripted value replaces the fake's own).
#include "broker/wide_string.h"
#include "factory_registry.h"
#include "fake_servants.h"
#include "names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {

FactoryRegistry& FactoryRegistry::Instance() {
  static FactoryRegistry* registry = new FactoryRegistry;
  return *registry;
}

void FactoryRegistry::Register(const CORBA::WChar* name, CORBA::Object_ptr service) {
  std::lock_guard<std::mutex> guard(m_lock);
  const std::u16string key = Broker::FromCorbaWString(name);
  for (auto& entry : m_services) {
    if (entry.first == key) {
      entry.second = CORBA::Object::_duplicate(service);
      return;
    }
  }
  m_services.emplace_back(key, CORBA::Object::_duplicate(service));
}

CORBA::Object_ptr FactoryRegistry::Find(const CORBA::WChar* name) {
  std::lock_guard<std::mutex> guard(m_lock);
  const std::u16string key = Broker::FromCorbaWString(name);
  for (auto& entry : m_services) {
    if (entry.first == key) return CORBA::Object::_duplicate(entry.second.in());
  }
  return CORBA::Object::_nil();
}

std::vector<std::u16string> FactoryRegistry::Names() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<std::u16string> names;
  for (auto& entry : m_services) names.push_back(entry.first);
  return names;
}

void FactoryRegistry::SetVersion(const std::u16string& version) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_version = version;
}

std::u16string FactoryRegistry::Version() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_version;
}

namespace {

class FactoryServant : public ScriptedServant<POA_ImplServ::TRVNFactoryEx> {
 public:
  FactoryServant() : ScriptedServant("Factory") {}

  CORBA::Object_ptr newService(const CORBA::WChar* serviceName, const CORBA::WChar*) override {
    Fail();
    return FactoryRegistry::Instance().Find(serviceName);
  }
  // The version text a test scripted as the factory's answer value, else the
  // one offered with the logon, else the fake's own.
  CORBA::WChar* versionInfo() override {
    Fail();
    CORBA::Any value;
    const CORBA::WChar* text = nullptr;
    if (ScriptBook::Instance().Value(Key(), value) && (value >>= text)) return CORBA::wstring_dup(text);
    const std::u16string offered = FactoryRegistry::Instance().Version();
    return WDup(offered.empty() ? u"12.0.0.1200" : offered);
  }
  CORBA::WChar* getVersion() override { Fail(); return WDup(u"12.0"); }
  CORBA::WChar* startTime() override { Fail(); return WDup(u"2026-01-01T00:00:00"); }
  CORBA::Float getPLXSchema() override { Fail(); return 12.0f; }
  CORBA::Boolean isServerReady() override { Fail(); return true; }
  CORBA::Boolean isServerShutdownPending() override { Fail(); return false; }
  CORBA::Object_ptr newBrowser(const CORBA::WChar*, const CORBA::WChar*) override {
    Fail();
    return CORBA::Object::_nil();
  }
  // declares no exception: whatever the script raises is undeclared here
  void killServer(CORBA::UShort) override { Act(Declared::PlxAbuse); }
  CORBA::Boolean isShareable() override { Fail(); return true; }
  CORBA::Boolean isTerminateOnIdle() override { Fail(); return false; }
  CORBA::Long maxConnects() override { Fail(); return 100; }
  CORBA::Long currentConnects() override { Fail(); return 1; }
  PLX::SeqNames* getServices() override {
    Fail();
    std::vector<std::u16string> names = FactoryRegistry::Instance().Names();
    PLX::SeqNames* out = new PLX::SeqNames;
    out->length(static_cast<CORBA::ULong>(names.size()));
    for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = WDup(names[i]);
    return out;
  }
  CORBA::Float getServiceSchema(const CORBA::WChar*) override { Fail(); return 12.0f; }
  ImplServ::TRVNFactory::SeqObjects* newServices(const PLX::SeqNames& serviceNames,
                                                 const PLX::SeqNames&) override {
    Fail();
    auto* out = new ImplServ::TRVNFactory::SeqObjects;
    out->length(serviceNames.length());
    for (CORBA::ULong i = 0; i < serviceNames.length(); ++i) {
      (*out)[i] = FactoryRegistry::Instance().Find(serviceNames[i].in());
    }
    return out;
  }
  CORBA::Object_ptr newServiceEx(const CORBA::WChar* serviceName, const CORBA::WChar* argument,
                                 const char* extra, CORBA::String_out answer) override {
    CORBA::Object_ptr service = newService(serviceName, argument);
    answer = CORBA::string_dup(extra);
    return service;
  }
  ImplServ::TRVNFactory::SeqObjects* newServicesEx(const PLX::SeqNames& serviceNames,
                                                   const PLX::SeqNames& arguments,
                                                   const PLX::SeqNames&,
                                                   PLX::SeqAnsiStrings_out answers) override {
    ImplServ::TRVNFactory::SeqObjects* out = newServices(serviceNames, arguments);
    answers = new PLX::SeqAnsiStrings;
    answers->length(serviceNames.length());
    for (CORBA::ULong i = 0; i < serviceNames.length(); ++i) (*answers)[i] = CORBA::string_dup("ok");
    return out;
  }

 private:
  void Fail() { Act(Declared::ConnectionFailure); }
};

}  // namespace

void ActivateFactory(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "Factory", new FactoryServant);
}

}  // namespace FakeCmsServer
