#pragma once
// The layout of an index file, shared by the code that writes it and the code that reads it. A change of
// layout changes kIndexFormat, and files of another format are built again.
#include <cstdint>

namespace wdx {

constexpr int32_t kIndexApplicationId = 0x57445849; // "WDXI"
constexpr int32_t kIndexFormat = 1;

// detail=none: a gram's entry is the list of records that have it, nothing more (the search confirms every
// record anyway), which keeps the file near the size of the text. Contentless and without column sizes:
// the index keeps no text of the book.
constexpr const char* kIndexSchema =
    "CREATE TABLE book(size INTEGER NOT NULL, modified INTEGER NOT NULL, checksum INTEGER NOT NULL,"
    " entries INTEGER NOT NULL);"
    "CREATE TABLE unreadable(record INTEGER PRIMARY KEY);"
    "CREATE TABLE unindexed(record INTEGER PRIMARY KEY);" // read, not text: proposed for every key
    "CREATE VIRTUAL TABLE grams USING fts5(g, tokenize='ascii', content='', detail=none, columnsize=0);";

} // namespace wdx
