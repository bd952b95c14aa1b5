#pragma once
// The reader's own data files (histories, positions, the library list, the settings) are read only when
// they are regular files: a pipe, a device or a socket in their place is refused at once instead of
// blocking the start, since the file is opened without waiting and looked at before it is read.
// No GUI toolkit.
#include <string>

namespace wdx {

enum class TDataFileKind {
    Missing, // nothing there (a dangling symbolic link counts as nothing)
    Regular, // a regular file, or a symbolic link to one
    Other,   // a folder, pipe, device, socket, or a file that cannot be looked at
};

// What stands at `path` now, following symbolic links.
TDataFileKind DataFileKind(const std::string& path);

// Reads the whole of `path` into `bytes`. True for a regular file read to its end. A missing file gives
// false with `missing` set (and empty `bytes`); anything that is not a regular file, or a failed read,
// gives false with `missing` cleared.
bool ReadDataFile(const std::string& path, std::string& bytes, bool& missing);

} // namespace wdx
