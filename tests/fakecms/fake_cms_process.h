// Test fixture: one fake CMS process. The constructor starts the program,
// reads its address from the first line of its output and connects nothing;
// the destructor kills and reaps it.
#pragma once

#include <omniORB4/CORBA.h>

#include <memory>
#include <string>

#include "child_process.h"
#include "fake_control.hh"

namespace FakeCmsTest {

class FakeCmsProcess {
 public:
  // Starts fakecms on the endpoint (an ephemeral loopback port by default).
  // Throws std::runtime_error when it cannot start or prints no address.
  explicit FakeCmsProcess(const std::string& endpoint = "giop:tcp:127.0.0.1:0");
  ~FakeCmsProcess();
  FakeCmsProcess(const FakeCmsProcess&) = delete;
  FakeCmsProcess& operator=(const FakeCmsProcess&) = delete;

  // "host:port" as the process printed it.
  const std::string& Address() const { return m_address; }
  int Port() const;
  // "corbaloc::1.2@host:port/Key".
  std::string Corbaloc(const std::string& key) const;

  // A reference to the object under key, made from its corbaloc through the
  // process's broker (started with the broker layer's defaults when there is
  // none yet); nothing is asked of the server.
  CORBA::Object_ptr Object(const std::string& key) const;
  // The fake's control interface.
  FakeCms::Control_ptr Control() const;

  // Kills the process now and reaps it (a server lost mid-call); idempotent.
  void Kill();
  // Waits until the process ends by itself and reaps it; its exit status, or
  // -1 when it did not exit normally or was not running. A process that has
  // not ended within the time is killed and reaped (-1).
  int WaitForExit(int timeoutMs = 20000);
  bool Running() const { return m_process && m_process->Running(); }

 private:
  std::unique_ptr<ChildProcess> m_process;
  std::string m_address;
};

// The path of the fakecms program this build made.
const char* FakeCmsProgram();
// Starts the fake CMS from this program instead of the build's (an installed
// copy); called before the first FakeCmsProcess is made.
void SetFakeCmsProgram(const std::string& path);

}  // namespace FakeCmsTest
