#pragma once
// Makes the index file of a book (BookIndex.h): every record is read on worker threads at low priority,
// the grams of its text records go into a new SQLite file beside the index, which replaces the index only
// once it is complete.
#include <atomic>
#include <string>

namespace wdx {

class TWDXManage;

enum class TIndexBuild {
    Built,
    Stopped, // stop was set
    Failed,  // logged: a full disk, a folder that cannot be written, a book file that changed
    Refused, // a book with a password: nothing is written
};

// Builds the index of book (open) into folder, made when missing. Returns soon after stop becomes true.
// threads 0: one worker per core. Whatever the outcome, an index that was there before is replaced only by a
// complete one, and no other file is left behind.
TIndexBuild BuildBookIndex(const std::string& folder, const TWDXManage& book, const std::atomic<bool>& stop,
                           unsigned threads = 0);

} // namespace wdx
