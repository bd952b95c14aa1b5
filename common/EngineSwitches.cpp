/*
 * Filters switches out of argument lists and flag strings: SwitchName reduces a word to its bare
 * name, IsRemoteDebuggingSwitch judges it, and WithoutRemoteDebugging drops matches with any
 * separate value, while DisableRemoteDebugging applies this to the environment and argv.
 */
#include "common/EngineSwitches.h"

#include <cstdlib>
#include <sstream>

namespace wdx {

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The switch without its leading dashes and without "=value".
std::string SwitchName(const std::string& argument) {
    size_t start = 0;
    // At most two dashes are stripped, and a word with none gives an empty name:
    // "--remote-debugging-port=9222" gives "remote-debugging-port", "book.txt" gives "".
    while (start < argument.size() && start < 2 && argument[start] == '-')
        ++start;
    if (start == 0) return {};
    const size_t eq = argument.find('=');
    return argument.substr(start, eq == std::string::npos ? std::string::npos : eq - start);
}

} // namespace

bool IsRemoteDebuggingSwitch(const std::string& argument) {
    const std::string name = SwitchName(argument);
    return StartsWith(name, "remote-debugging") || name == "remote-allow-origins" ||
           StartsWith(name, "auto-open-devtools");
}

std::vector<std::string> WithoutRemoteDebugging(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A switch without "=" also drops the next word when that word has no leading dash, unless
        // the switch is the pipe one, which takes no value: {"--remote-debugging-port", "9222",
        // "a.txt"} keeps only "a.txt".
        if (!IsRemoteDebuggingSwitch(argument)) {
            kept.push_back(argument);
            continue;
        }
        // "--remote-debugging-port 9222": the value goes too.
        if (argument.find('=') == std::string::npos && i + 1 < arguments.size() &&
            !StartsWith(arguments[i + 1], "-") && SwitchName(argument) != "remote-debugging-pipe")
            ++i;
    }
    return kept;
}

std::string FlagsWithoutRemoteDebugging(const std::string& flags) {
    std::istringstream in(flags);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    std::string out;
    for (const std::string& word : WithoutRemoteDebugging(words))
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string FlagsWithSafetySwitches(const std::string& flags) {
    static const char* const kSwitches[] = {"--force-webrtc-ip-handling-policy=disable_non_proxied_udp"};
    std::istringstream in(flags);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    // The input stays as it is, and the switch is appended unless it is already the last word:
    // "--foo" becomes "--foo --force-webrtc-ip-handling-policy=disable_non_proxied_udp"; an empty
    // string gives the switch alone.
    std::string out = flags;
    for (const char* wanted : kSwitches) {
        // Added last even when the flags name another value: the engine takes the last one.
        if (words.empty() || words.back() != wanted) out += (out.empty() ? "" : " ") + std::string(wanted);
    }
    return out;
}

void AddEngineSafetySwitches() {
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", FlagsWithSafetySwitches(flags ? flags : "").c_str(), 1);
}

void DisableRemoteDebugging(int& argc, char** argv) {
    unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
        const std::string kept = FlagsWithoutRemoteDebugging(flags);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.c_str(), 1);
    }
    if (argc <= 1) return;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::vector<std::string> kept = WithoutRemoteDebugging(arguments);
    if (kept.size() == arguments.size()) return;
    // The kept arguments are a subsequence of argv: move their pointers forward.
    int out = 1;
    size_t k = 0;
    // Kept words are matched in order against argv, so their pointers only move forward and
    // argv[0] stays; argc ends as one more than the kept count.
    for (int i = 1; i < argc && k < kept.size(); ++i) {
        if (kept[k] == argv[i]) {
            argv[out++] = argv[i];
            ++k;
        }
    }
    argc = out;
    // The shortened list ends with a null pointer, as argv does on entry.
    argv[argc] = nullptr;
}

} // namespace wdx
