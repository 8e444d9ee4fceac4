// What the test has scripted for each servant of the fake CMS, the calls that
// hang until released, the pings received and the is-a questions answered.
#pragma once

#include <omniORB4/CORBA.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fake_control.hh"

namespace FakeCmsServer {

// The user exception a servant's operations declare, raised for act_abuse.
enum class Declared { PlxAbuse, ConnectionFailure };

class ScriptBook {
 public:
  static ScriptBook& Instance();

  void Set(const std::string& key, const FakeCms::Script& script);
  void Clear(const std::string& key);

  // Runs the script of key: returns for act_answer (and for act_hang once
  // released), throws the scripted exception or forward otherwise.
  void Act(const std::string& key, Declared declared = Declared::PlxAbuse);

  // The scripted answer value of key; false when none is scripted.
  bool Value(const std::string& key, CORBA::Any& value);

  void ReleaseHung();
  unsigned long AwaitHung(unsigned long count);
  // Releases every hung call and lets no further call hang.
  void ShutDown();

  void CountIsA(const std::string& key);
  unsigned long IsACount(const std::string& key);

  void AddPing(const CORBA::WChar* sessionId);
  SeqSessionIds* AwaitPings(unsigned long count);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<std::string, FakeCms::Script> m_scripts;
  std::map<std::string, unsigned long> m_isA;
  std::vector<CORBA::WString_var> m_pings;
  unsigned long m_releases = 0;
  unsigned long m_hung = 0;
  bool m_shutDown = false;
};

}  // namespace FakeCmsServer
