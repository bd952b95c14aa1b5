#pragma once
// The `wdx` command-line tool: packs sites into books and looks inside books.
#include <ostream>

namespace wdx {

// Exit status: 0 success, 1 failure (message on err), 2 wrong usage.
int RunWdxTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace wdx
