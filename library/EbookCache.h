#pragma once
// CHM and EPUB books open as WDX books converted once into the user's cache folder. A converted book is
// named by the source's path and identity (device, inode, size, modification time): a changed source
// gets a new one and the old one goes; a converted book that does not open whole is never trusted but
// made again.
#include <string>

namespace wdx {

// The `wdx` tool that converts, in a process of its own (see ConvertedBook). Unset: $WDX_TOOL when set,
// else the one beside the running program, else the one on the PATH.
void SetConverterProgram(std::string program);

// "converted" in the index folder ($XDG_CACHE_HOME/WDXReader3).
std::string DefaultEbookFolder();

// The path of the WDX book converted from the CHM or EPUB at `source` (its file system name), made in
// `folder` when missing, stale or damaged. The conversion runs the `wdx` tool in a process of its own: a
// hostile file that crashes or hangs the CHM or EPUB library there (after two minutes it is stopped) is
// a damaged book here. Empty, with `error` (Chinese, for the reader's user), when the source cannot be
// converted; nothing is left behind then.
std::string ConvertedBook(const std::string& source, const std::string& folder, std::string& error);

// The WDX book to read for a book file of the user's: the file itself, or for a CHM or EPUB the book
// converted from it into DefaultEbookFolder() (made when needed). Empty, with `error`, when there is none.
std::string ReadableBook(const std::string& path, std::string& error);

} // namespace wdx
