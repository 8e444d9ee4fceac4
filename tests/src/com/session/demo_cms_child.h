// The demo CMS (democms) as a child process of a test that drives the
// registered module from outside: started with the test's registry, its
// address read from its first line; it ends when the test closes its input
// (the destructor does, and waits for it), also when the test dies.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace ComTest {

class DemoCms {
  public:
    explicit DemoCms(const char* program) {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("democms: no pipe");
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("democms: no process");
        if (m_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[0]);
            close(input[1]);
            close(output[0]);
            close(output[1]);
            execl(program, program, "--until-stdin-closes", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        FILE* out = fdopen(output[0], "r");
        char line[256] = {};
        const bool read = out && std::fgets(line, sizeof line, out);
        if (out) std::fclose(out);
        const std::string text(line);
        if (!read || text.rfind("cms: ", 0) != 0) {
            Stop();
            throw std::runtime_error("democms did not start");
        }
        m_address = text.substr(5, text.find_last_not_of("\r\n") - 4);
    }
    ~DemoCms() { Stop(); }
    DemoCms(const DemoCms&) = delete;
    DemoCms& operator=(const DemoCms&) = delete;

    // "host:port" of the fake CMS.
    const std::string& Address() const { return m_address; }

  private:
    void Stop() {
        if (m_input >= 0) close(m_input);
        m_input = -1;
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    std::string m_address;
};

}  // namespace ComTest
