#pragma once
// Runs the built `wdx` tool as a whole process, as a user would, for the benchmarks that time it.
// Needs WDX_TOOL_PATH (bench/CMakeLists.txt defines it for the *_index benchmarks).
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/support/Since.h"

namespace wdx::bench {

struct TToolRun {
    int Status = -1; // the exit status, or -1
    double Wall = 0; // seconds
    double Cpu = 0;  // user and system seconds of the process
    std::string Out; // its standard output
};

// Runs the tool with args; its standard error is discarded.
inline TToolRun RunToolTimed(const std::vector<std::string>& args) {
    const std::string outPath =
        (std::filesystem::temp_directory_path() / ("wdx-bench-out-" + std::to_string(getpid()))).string();
    TToolRun run;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        std::string tool = WDX_TOOL_PATH;
        argv.push_back(tool.data());
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.Wall = Since(t0);
    run.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    run.Out = ss.str();
    std::filesystem::remove(outPath);
    return run;
}

// The exit status of the tool run with args; its standard output goes to out.
inline int RunTool(const std::vector<std::string>& args, std::string& out) {
    TToolRun run = RunToolTimed(args);
    out = std::move(run.Out);
    return run.Status;
}

} // namespace wdx::bench
