// Runs a command-line tool as the program it is, for the tools' tests.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ToolTest {

inline constexpr uid_t kNobody = 65534;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How a run differs from the test's own process.
struct RunOptions {
    std::string folder;                  // the working folder, if not the test's
    std::vector<std::string> variables;  // NAME=value to set, NAME alone to unset
    bool unprivileged = false;           // as "nobody" when the test runs as root
};
inline RunOptions InFolder(std::string folder) {
    RunOptions options;
    options.folder = std::move(folder);
    return options;
}
inline RunOptions WithVariables(std::vector<std::string> variables, bool unprivileged = false) {
    RunOptions options;
    options.variables = std::move(variables);
    options.unprivileged = unprivileged;
    return options;
}

// Runs a program to completion, its standard output and error in files of the folder.
inline Outcome RunTool(const char* program, const std::vector<std::string>& args, const std::string& folder,
                   const RunOptions& options = {}) {
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        for (const std::string& variable : options.variables) {
            const size_t eq = variable.find('=');
            if (eq == std::string::npos)
                unsetenv(variable.c_str());
            else
                setenv(variable.substr(0, eq).c_str(), variable.c_str() + eq + 1, 1);
        }
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
        execv(program, argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
    return outcome;
}

}  // namespace ToolTest
