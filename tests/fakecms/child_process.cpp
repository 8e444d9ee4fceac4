#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace FakeCmsTest {
namespace {

// Whether the child ends within the time, without reaping it.
bool AwaitEnd(pid_t pid, int timeoutMs) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    close(fd);
    return ready > 0;
  }
  // no process descriptors: look at the child every few milliseconds
  constexpr int kStepMs = 5;
  for (int waited = 0; waited < timeoutMs; waited += kStepMs) {
    siginfo_t info{};
    const int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid == pid) return true;
    poll(nullptr, 0, kStepMs);
  }
  return false;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("child process: no program");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("child process: pipe failed");
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("child process: fork failed");
  }
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDOUT_FILENO);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  close(fds[1]);
  m_output = fds[0];
}

ChildProcess::~ChildProcess() {
  Kill();
  if (m_output >= 0) close(m_output);
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
  line.clear();
  if (m_output < 0) return false;
  for (;;) {
    pollfd p{m_output, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c;
    const ssize_t n = read(m_output, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

void ChildProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

int ChildProcess::WaitForExit(int timeoutMs) {
  if (m_pid <= 0) return -1;
  if (!AwaitEnd(m_pid, timeoutMs)) {
    Kill();
    return -1;
  }
  int status = 0;
  pid_t done;
  while ((done = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace FakeCmsTest
