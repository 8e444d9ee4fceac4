// Base of the fake CMS's servants: each answers to one fixed object key, runs
// the test's script for that key at the start of every operation and counts
// the is-a questions it answers.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <utility>

#include "names.h"
#include "script_book.h"

namespace FakeCmsServer {

template <class Skeleton>
class ScriptedServant : public virtual Skeleton {
 public:
  explicit ScriptedServant(std::string key) : m_key(std::move(key)) {}

  CORBA::Boolean _is_a(const char* id) override {
    ScriptBook::Instance().CountIsA(m_key);
    return Skeleton::_is_a(id);
  }

 protected:
  void Act(Declared declared = Declared::PlxAbuse) { ScriptBook::Instance().Act(m_key, declared); }
  const std::string& Key() const { return m_key; }

 private:
  std::string m_key;
};

// Activates a servant of a dynamic object (reader, writer, cursor) in the
// root adapter and hands it over to the adapter; returns its reference.
CORBA::Object_ptr ActivateDynamic(PortableServer::ServantBase* servant);

// The octets in reverse order (an answer derived from the request).
PLX::PLXs::Buffer* Reversed(const PLX::PLXs::Buffer& in);

// A wide-string copy for an answer.
CORBA::WChar* WDup(const std::u16string& text);

}  // namespace FakeCmsServer
