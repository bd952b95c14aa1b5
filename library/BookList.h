#pragma once
// The library: the folders the user added and every book the reader knows, one row a file, with what
// the list is sorted and filtered by. It lives on one thread; scans hand it their findings.
#include "library/BookFile.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wdx {

struct TBookEntry {
    TBookRecord Book;
    int64_t LastRead = 0; // seconds since 1970 of the last time the reader opened it; 0: not by this list
    bool Missing = false; // the file is gone (shown, so the user can see and remove it)
    // Title, author and file name folded for the filter (see FoldForMatch), one line each.
    std::u16string MatchKey;
};

class TBookList {
public:
    static constexpr const char* kFileKind = "WDXReader3 library 1";

    const std::vector<TBookEntry>& Books() const { return books_; }
    const std::vector<std::string>& Folders() const { return folders_; }

    // False when the folder is listed already.
    bool AddFolder(const std::string& folder);
    // Takes the folder out, with the books found in it (and below) that the reader never opened: a book
    // read stays, as every book read does. False when the folder is not listed.
    bool RemoveFolder(const std::string& folder);
    // The row of the file, -1 when it has none.
    int Find(const std::string& path) const;
    // The book as just read from its file: a new row, or its row updated (present again, its last read
    // time kept). Returns the row.
    int Put(TBookRecord book);
    void SetMissing(const std::string& path, bool missing);
    void SetLastRead(const std::string& path, int64_t time);
    // False when the file has no row. Rows after it move up by one.
    bool Remove(const std::string& path);

    // A missing file gives an empty list and true; a file that is not a library gives false.
    bool Load(const std::string& file);
    bool Save(const std::string& file) const;

private:
    std::vector<std::string> folders_;
    std::vector<TBookEntry> books_;
    std::unordered_map<std::string, int> rowOf_;
};

} // namespace wdx
