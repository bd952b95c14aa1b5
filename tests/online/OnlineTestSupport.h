#pragma once
// Shared by the online tests: GBK literals, a log recorder and event-loop waits.
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "support/EngineWait.h"

#include <mutex>
#include <string>
#include <vector>

namespace wdx::test {

inline std::string Gbk(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// Records every DebugLog line while it exists.
class LogRecorder {
public:
    LogRecorder() {
        SetDebugLogSink([this](std::string_view tag, std::string_view message) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(std::string(tag) + "|" + std::string(message));
        });
    }
    ~LogRecorder() { SetDebugLogSink(nullptr); }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool Has(const std::string& line) const {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    // A line of `tag` whose message ends with `ending`.
    bool HasLine(const std::string& tag, const std::string& ending) const {
        for (const std::string& l : Lines())
            if (l.starts_with(tag + "|") && l.ends_with(ending)) return true;
        return false;
    }
    bool HasTag(const std::string& tag) const {
        for (const std::string& l : Lines())
            if (l.starts_with(tag + "|")) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace wdx::test
