/*
 * Each line goes to the test hook first, then to stderr when the debug variable is set; a mutex
 * keeps lines from interleaving.
 */
#include "common/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace wdx {

std::function<void(std::string_view, std::string_view)>& DebugLogHook() {
    static std::function<void(std::string_view, std::string_view)> hook;
    return hook;
}

void DebugLog(std::string_view tag, std::string_view message) {
    if (DebugLogHook()) DebugLogHook()(tag, message);
    // Read once, on the first call; setting the variable later has no effect.
    static const bool enabled = std::getenv("WDXREADER3_DEBUG") != nullptr;
    if (!enabled) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(), static_cast<int>(message.size()),
                 message.data());
}

} // namespace wdx
