#include "library/EbookCache.h"

#include "book/WDXManage.h"
#include "library/BookIndex.h"
#include "library/Ebook.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace wdx {

namespace {

uint64_t Fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Whether the book opens as the window opens it: header, record table and the contents record.
bool OpensWhole(const std::string& path) {
    try {
        TWDXManage book(path);
        book.Open([](TWDXManage&, std::string& password) { password.clear(); });
        std::string contents;
        return book.ReadDataByString(1, contents) && !contents.empty();
    } catch (const std::exception&) {
        return false;
    }
}

// A conversion that takes longer than this is taken for a converter caught in a hostile file.
constexpr auto kConvertTimeout = std::chrono::seconds(120);
// What of the converter's error output is kept: its message is one line.
constexpr size_t kMaxMessage = 64 << 10;

std::string& ConverterSetting() {
    static std::string program;
    return program;
}

// The `wdx` tool: as set, else $WDX_TOOL, else beside the running program, else on the PATH.
std::string ConverterProgram() {
    if (!ConverterSetting().empty()) return ConverterSetting();
    if (const char* tool = std::getenv("WDX_TOOL"); tool && *tool) return tool;
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "wdx";
    if (!ec && fs::is_regular_file(beside, ec)) return beside.string();
    return "wdx";
}

// The converter's own message, from its error output "wdx: SOURCE: MESSAGE".
std::string MessageOf(const std::string& output, const std::string& source) {
    const std::string prefix = "wdx: " + source + ": ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return "文件已损坏: 无法转换";
    const size_t start = at + prefix.size();
    return output.substr(start, output.find('\n', start) - start);
}

// Converts source into target in a process of its own: the CHM and EPUB libraries read a hostile file
// there, and whatever it does to them (a crash, a hang) ends with a message here, never with the reader.
bool RunConverter(const std::string& source, const std::string& target, std::string& error) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("无法启动转换程序: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    const std::string program = ConverterProgram();
    std::vector<std::string> args{program, "pack", source, target};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        error = "找不到转换程序 " + program + ": " + std::strerror(spawned);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConvertTimeout;
    std::string output;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the converter ended (or closed its error output)
        if (output.size() < kMaxMessage) output.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        error = "文件已损坏: 转换超时";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = WIFEXITED(status) ? MessageOf(output, source) : "文件已损坏: 转换程序意外终止";
    return false;
}

} // namespace

void SetConverterProgram(std::string program) {
    ConverterSetting() = std::move(program);
}

std::string DefaultEbookFolder() {
    return DefaultIndexFolder() + "/converted";
}

std::string ConvertedBook(const std::string& source, const std::string& folder, std::string& error) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "文件不存在";
        return {};
    }
    std::error_code ec;
    const std::string absolute = fs::absolute(source, ec).lexically_normal().string();
    const std::string prefix = Hex(Fnv1a(absolute)) + "-";
    const std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                                 std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec);
    const std::string name = prefix + Hex(Fnv1a(identity)) + ".wdx";
    const fs::path target = fs::path(folder) / name;
    if (fs::is_regular_file(target, ec) && OpensWhole(target.string())) return target.string();

    fs::create_directories(folder, ec);
    if (!RunConverter(absolute, target.string(), error)) return {};
    // What the converter wrote must open as well: a book the reader cannot open is no conversion.
    if (!OpensWhole(target.string())) {
        fs::remove(target, ec);
        error = "文件已损坏: 无法转换";
        return {};
    }
    // Books converted from earlier states of the same file are stale now.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string other = entry.path().filename().string();
        if (other != name && other.rfind(prefix, 0) == 0 && entry.path().extension() == ".wdx")
            fs::remove(entry.path(), ec);
    }
    return target.string();
}

std::string ReadableBook(const std::string& path, std::string& error) {
    return IsEbookFileName(path) ? ConvertedBook(path, DefaultEbookFolder(), error) : path;
}

} // namespace wdx
