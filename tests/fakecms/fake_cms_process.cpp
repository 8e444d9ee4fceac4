#include "fake_cms_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "broker/broker_record.h"

namespace FakeCmsTest {
namespace {

// A bound for the start of the program, so a broken build cannot hang a test.
constexpr int kStartTimeoutMs = 20000;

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

const char* FakeCmsProgram() { return FAKECMS_PROGRAM; }

FakeCmsProcess::FakeCmsProcess(const std::string& endpoint) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("fakecms: pipe failed");
  std::string program = FakeCmsProgram();
  std::string flag = "--endpoint";
  std::string value = endpoint;
  char* argv[] = {program.data(), flag.data(), value.data(), nullptr};
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fakecms: fork failed");
  }
  if (m_pid == 0) {
    // The child dies with the test, even when the test itself is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);

  std::string line;
  bool complete = false;
  while (!complete) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, kStartTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      complete = true;
    } else {
      line.push_back(c);
    }
  }
  close(fds[0]);
  if (!complete || line.empty()) {
    Kill();
    throw std::runtime_error("fakecms: no address on its first line");
  }
  m_address = line;
}

FakeCmsProcess::~FakeCmsProcess() { Kill(); }

void FakeCmsProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

int FakeCmsProcess::WaitForExit(int timeoutMs) {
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

int FakeCmsProcess::Port() const {
  const std::size_t colon = m_address.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(m_address.substr(colon + 1));
}

std::string FakeCmsProcess::Corbaloc(const std::string& key) const {
  return "corbaloc::1.2@" + m_address + "/" + key;
}

CORBA::Object_ptr FakeCmsProcess::Object(const std::string& key) const {
  CORBA::ORB_var orb = Broker::StartBroker();
  return orb->string_to_object(Corbaloc(key).c_str());
}

FakeCms::Control_ptr FakeCmsProcess::Control() const {
  CORBA::Object_var obj = Object("Control");
  return FakeCms::Control::_narrow(obj.in());
}

}  // namespace FakeCmsTest
