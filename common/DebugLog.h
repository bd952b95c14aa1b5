#pragma once
#include <functional>
#include <string_view>

namespace wdx {

// Diagnostic log for failures the user need not see. Silent unless WDXREADER3_DEBUG is set,
// in which case each line goes to stderr as "[tag] message".
void DebugLog(std::string_view tag, std::string_view message);

// Tests: when set, sees every line whether or not the log is on.
std::function<void(std::string_view tag, std::string_view message)>& DebugLogHook();

} // namespace wdx
