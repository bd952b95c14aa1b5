#pragma once
// Under AddressSanitizer a crash of a child program (a fault in a library it uses) is reported and the
// child exits with a status instead of dying of the signal: told so, the sanitizer aborts instead, and
// the child ends as a crash ends without it.
#include <cstdlib>
#include <string>

namespace wdx::test {

inline void ChildCrashesAsCrashes() {
    const char* set = std::getenv("ASAN_OPTIONS");
    std::string options = set ? set : "";
    if (options.find("abort_on_error=1") != std::string::npos) return;
    options += options.empty() ? "abort_on_error=1" : ":abort_on_error=1";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

} // namespace wdx::test
