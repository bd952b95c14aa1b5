#pragma once
#include <functional>
#include <string_view>

namespace wdx {

// Diagnostic log for failures the user need not see. Silent unless WDXREADER3_DEBUG is set,
// in which case each line goes to stderr as "[tag] message".
void DebugLog(std::string_view tag, std::string_view message);

// Tests read the log through a sink that sees every line (on the thread that logs it), whether or not
// the log is enabled. An empty function removes the sink.
void SetDebugLogSink(std::function<void(std::string_view tag, std::string_view message)> sink);

} // namespace wdx
