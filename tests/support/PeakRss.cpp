// peak_rss FILE PROGRAM [ARGS…]: runs the program, writes its peak resident memory in KiB to FILE and exits
// with its status. A test cannot read this figure for a child it forks itself: the child starts as a copy
// of the test process, and the system counts that copy's memory as the child's peak. This small program,
// started afresh, forks from almost nothing.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 127;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 127;
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) return 127;
    std::fprintf(f, "%ld\n", usage.ru_maxrss);
    std::fclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
