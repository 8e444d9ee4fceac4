// A program a test starts: its standard output comes back through a pipe, it
// dies with the test (even when the test itself is killed), and the object
// kills and reaps it when it goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace FakeCmsTest {

class ChildProcess {
 public:
  // Starts argv[0] with the arguments. Throws std::runtime_error when the
  // process cannot be made.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output without the line end, waiting at most
  // timeoutMs for it; false when none comes in time or the output ends.
  bool ReadLine(std::string& line, int timeoutMs);

  // Kills the process now and reaps it; idempotent.
  void Kill();
  // Waits until the process ends by itself and reaps it; its exit status, or
  // -1 when it did not exit normally or was not running. A process that has
  // not ended within the time is killed and reaped (-1).
  int WaitForExit(int timeoutMs);
  bool Running() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
  int m_output = -1;
};

}  // namespace FakeCmsTest
