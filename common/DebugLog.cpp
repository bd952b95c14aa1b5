#include "common/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace wdx {

namespace {

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(std::string_view, std::string_view)>& Sink() {
    static std::function<void(std::string_view, std::string_view)> sink;
    return sink;
}

} // namespace

void DebugLog(std::string_view tag, std::string_view message) {
    static const bool enabled = std::getenv("WDXREADER3_DEBUG") != nullptr;
    std::lock_guard<std::mutex> guard(LogLock());
    if (Sink()) Sink()(tag, message);
    if (!enabled) return;
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(message.size()), message.data());
}

void SetDebugLogSink(std::function<void(std::string_view tag, std::string_view message)> sink) {
    std::lock_guard<std::mutex> guard(LogLock());
    Sink() = std::move(sink);
}

} // namespace wdx
