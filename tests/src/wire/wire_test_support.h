// Shared pieces of the wire tests: one fake CMS process per test suite, typed
// references to its servants and builders of its scripts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "fake_script.h"
#include "names.h"

namespace WireTest {

class FakeCmsSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>(); }
  static void TearDownTestSuite() { s_cms.reset(); }

  void TearDown() override {
    if (!s_cms || !s_cms->Running()) return;
    FakeCms::Control_var control = s_cms->Control();
    control->releaseHung();
    for (const std::string& key : m_scripted) control->clearScript(key.c_str());
  }

  // A reference of interface T to the servant under key, narrowed (one is-a
  // question to the server).
  template <class T>
  typename T::_ptr_type Ref(const std::string& key) {
    CORBA::Object_var obj = s_cms->Object(key);
    return T::_narrow(obj.in());
  }

  FakeCms::Control_ptr Control() { return s_cms->Control(); }

  void SetScript(const std::string& key, const FakeCms::Script& script) {
    m_scripted.push_back(key);
    FakeCms::Control_var control = Control();
    control->setScript(key.c_str(), script);
  }

  static FakeCmsTest::FakeCmsProcess& Cms() { return *s_cms; }

 private:
  static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
  std::vector<std::string> m_scripted;
};

inline FakeCms::Script Script(FakeCms::Action action) { return FakeCmsTest::MakeScript(action); }

inline FakeCms::Script Abuse(CORBA::Short errCode, const PLX::MessageSeq& messages,
                             const std::u16string& details) {
  FakeCms::Script s = Script(FakeCms::act_abuse);
  s.errCode = errCode;
  s.messages = messages;
  s.details = Broker::NewCorbaWString(details);
  return s;
}

inline FakeCms::Script Foreign(const char* repoId) {
  FakeCms::Script s = Script(FakeCms::act_foreign);
  s.errCode = 0x2900;
  s.foreignId = CORBA::string_dup(repoId);
  return s;
}

inline FakeCms::Script Forward(CORBA::Object_ptr target) {
  FakeCms::Script s = Script(FakeCms::act_forward);
  s.target = CORBA::Object::_duplicate(target);
  return s;
}

inline CORBA::WChar* W(const std::u16string& text) { return Broker::NewCorbaWString(text); }
// Inserting a wide string into an any copies it.
inline void PutW(CORBA::Any& any, const std::u16string& text) {
  CORBA::WString_var w = W(text);
  any <<= w.in();
}
inline std::u16string U(const CORBA::WChar* text) { return Broker::FromCorbaWString(text); }

}  // namespace WireTest
