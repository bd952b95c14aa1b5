#pragma once
// The layout of an index file, shared by the code that writes it and the code that reads it. A change of
// layout changes kIndexFormat, and files of another format are built again.
#include <cstdint>

namespace wdx {

constexpr int32_t kIndexApplicationId = 0x57445849; // "WDXI"
constexpr int32_t kIndexFormat = 2;

// A gram's records (PostingList.h) are stored in one row per part of the book, keyed by the gram and the
// part's number, kPartBits below it: a large book is gathered and written in parts, each over records
// above those of the parts before. Only records and grams are stored: the index keeps no text of the book.
constexpr int kPartBits = 16;
constexpr const char* kIndexSchema =
    "CREATE TABLE book(size INTEGER NOT NULL, modified INTEGER NOT NULL, checksum INTEGER NOT NULL,"
    " entries INTEGER NOT NULL);"
    "CREATE TABLE unreadable(record INTEGER PRIMARY KEY);"
    "CREATE TABLE unindexed(record INTEGER PRIMARY KEY);" // read, not text: proposed for every key
    "CREATE TABLE postings(id INTEGER PRIMARY KEY, records BLOB NOT NULL);";

} // namespace wdx
