// The services the fake server factory hands out, registered by name.
#pragma once

#include <omniORB4/CORBA.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace FakeCmsServer {

class FactoryRegistry {
 public:
  static FactoryRegistry& Instance();
  void Register(const CORBA::WChar* name, CORBA::Object_ptr service);
  // A new reference, nil for a name never registered.
  CORBA::Object_ptr Find(const CORBA::WChar* name);
  std::vector<std::u16string> Names();
  // The version text the factory answers (empty: the fake's own).
  void SetVersion(const std::u16string& version);
  std::u16string Version();

 private:
  std::mutex m_lock;
  std::vector<std::pair<std::u16string, CORBA::Object_var>> m_services;
  std::u16string m_version;
};

}  // namespace FakeCmsServer
