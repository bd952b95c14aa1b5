#pragma once
// Replacing a small file as a whole: the new bytes go into a temporary file beside it, which is then
// renamed over the old one. A reader killed or failing at any moment leaves either the old file or the
// new one, never a truncated mix. No GUI toolkit.
#include <functional>
#include <string>
#include <string_view>

namespace wdx {

// Writes `bytes` to `path` through a temporary file in the same folder and a rename. An existing file's
// permission bits are kept; a symbolic link is replaced through to its target. False, with the old file
// untouched and no temporary file left behind, when any step fails.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Tests stop a writer between the complete temporary file and the rename (the writer's process is killed
// there): called with the temporary file's path just before the rename. Empty: no call.
std::function<void(const std::string& temporaryPath)>& BeforeReplaceHook();

} // namespace wdx
