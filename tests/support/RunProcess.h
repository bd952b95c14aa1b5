#pragma once
// Runs a program and collects its exit status, standard output and standard error.
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"

namespace wdx::test {

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
    int signal = 0; // the signal that ended the program, if one did
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv) {
    TempDir tmp;
    const std::string outPath = tmp.File("out"), errPath = tmp.File("err");
    ProcessResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "wb", stdout) || !std::freopen(errPath.c_str(), "wb", stderr))
            _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

} // namespace wdx::test
