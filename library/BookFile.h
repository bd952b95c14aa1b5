#pragma once
// What the reader knows of a book file without opening its pages: the file's size and time, and the
// fields of its header, read without its password.
#include <cstdint>
#include <optional>
#include <string>

namespace wdx {

// A file as the file system describes it; two stamps differ when the file was rewritten.
struct TFileStamp {
    int64_t Size = -1;    // -1: no regular file there
    int64_t Modified = 0; // modification time, nanoseconds of the file system's clock
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of a regular file (a symbolic link counts as its target); Size -1 when there is none.
TFileStamp StampOf(const std::string& path);

struct TBookRecord {
    std::string Path;   // the file system's name of the file (UTF-8 here)
    std::string Title;  // GBK, as the header holds it
    std::string Author; // GBK
    TFileStamp Stamp;
    uint32_t Checksum = 0; // of version info, header and record table, as the reader computes it at open
    bool Password = false;
};

// Reads the header of the book at `path` (of the book converted from it, for a CHM or EPUB book): nothing,
// with `error` set (UTF-8, the reader's message), when the file is not a book the reader could open.
std::optional<TBookRecord> ReadBookRecord(const std::string& path, std::string& error);

// True when `path` names a book by its extension (".wdx", ".chm" or ".epub" in any letter case).
bool HasBookExtension(const std::string& path);

} // namespace wdx
