#pragma once
// Walks a site folder into a book writer for `wdx pack`: pages become contents entries (titled by their
// <title>), every other file a resource, sub-folders contents folders. The folder is untrusted input like
// a book: links never lead the walk out of it or round in circles, and names that the book cannot keep
// apart or represent are refused rather than packed wrongly.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "book/BookWriter.h"

namespace wdx {

struct TPackResult {
    std::map<std::string, int32_t> RecordOfPath; // lower-cased book path -> record (-1: empty file)
    int64_t NewestTime = 0;                      // newest modification time of the packed files
    std::vector<std::string> Skipped;            // what was left out and why, one line each (UTF-8)
    int FileLinksOut = 0;                        // of them, links to a file outside the folder
    std::vector<std::string> Warnings;           // what the book shows otherwise than the site (UTF-8)
    std::string Error;                           // why the walk was refused (UTF-8)
};

// Adds the files below dir to the writer, leaving out the file at output (the book being written).
// A link to a regular file outside dir is packed as that file when followLinksOut is set, else skipped;
// a link to a folder outside is always skipped. False with result.Error when a name cannot go into the
// book or the folder cannot be read.
bool PackSite(const std::filesystem::path& dir, const std::filesystem::path& output, TBookWriter& writer,
              TPackResult& result, bool followLinksOut = false);

// Moves the home page's entry to the front of the root of the contents the walk made. The home page is
// `home` when given (a path relative to the folder, UTF-8), else the first of index.htm, index.html,
// default.htm and default.html at the folder's top level, letter case aside; without one nothing moves.
// A page taken from a sub-folder leaves it, and a folder it leaves empty goes too. False when `home`
// names no page of the contents.
bool PutHomeFirst(std::vector<TContentsEntry>& root, const std::optional<std::string>& home);

// Title of a page: its <title>, in GBK with its character references decoded; pages that declare UTF-8
// are converted. The characters of the title that GBK cannot hold (and so read "?") go to lacks.
std::string PageTitle(const std::string& page, std::string* lacks = nullptr);

} // namespace wdx
