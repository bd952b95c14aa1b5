#pragma once
// The layout of an index file, shared by the code that writes it and the code that reads it. A change of
// layout changes kIndexFormat, and files of another format are built again.
#include <cstdint>

namespace wdx {

constexpr int32_t kIndexApplicationId = 0x57445849; // "WDXI"
constexpr int32_t kIndexFormat = 5;

// The book's records are indexed in parts, each a run of records from the part's first record to the next
// part's: a part is gathered and sorted in memory of its own, on any worker, and written as one piece.
// Each block of a part (GramPostings.h) is one row, keyed by the part's number above the block's two bytes:
// parts are numbered in the order they are written, so that every row is added at the end of the table
// and its pages are filled. Only records and grams are stored: the index keeps no text of the book.
constexpr int kPrefixBits = 16;
constexpr const char* kIndexSchema =
    // tables: the checksum of the three small tables below; rows and rowsum: the number of rows of postings
    // and a checksum over every row's number and checksum in order, so that an index proves it is whole.
    "CREATE TABLE book(size INTEGER NOT NULL, modified INTEGER NOT NULL, checksum INTEGER NOT NULL,"
    " entries INTEGER NOT NULL, tables INTEGER NOT NULL, rows INTEGER NOT NULL, rowsum INTEGER NOT NULL);"
    "CREATE TABLE unreadable(record INTEGER PRIMARY KEY);"
    "CREATE TABLE unindexed(record INTEGER PRIMARY KEY);" // read, not text: proposed for every key
    "CREATE TABLE parts(id INTEGER PRIMARY KEY, first INTEGER NOT NULL UNIQUE);"
    // The checksum before the lists: the rows' checksums are read without the lists' overflow pages.
    "CREATE TABLE postings(id INTEGER PRIMARY KEY, checksum INTEGER NOT NULL, lists BLOB NOT NULL);"
    // The rows' numbers and checksums once more, in a tree of their own: proving the index whole on opening
    // reads this small tree, not every page of the lists.
    "CREATE INDEX postings_sums ON postings(id, checksum);";

} // namespace wdx
