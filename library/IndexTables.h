#pragma once
// The small tables of an index file (its parts, the records that could not be read and those that are no
// text), read in one order by the code that writes the file and by the code that opens it, with a checksum
// over what was read: the writer stores it, the reader compares it, so a changed byte in them is noticed
// even where the database still reads well. The lists of records carry a checksum each (ListsChecksum).
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

struct TIndexPart {
    int64_t Id = 0;
    int64_t First = 0;
};

struct TIndexTables {
    std::vector<TIndexPart> Parts;   // ascending by first record
    std::vector<int64_t> Unreadable; // ascending
    std::vector<int64_t> Unindexed;  // ascending
    uint32_t Checksum = 0;           // CRC-32 of all of the above
};

// What proves the rows of lists whole: how many there are, and a CRC-32 over each row's number and stored
// checksum in the order of their numbers. A row deleted, added, or copied over another changes them.
struct TIndexRows {
    int64_t Count = 0;
    uint32_t Checksum = 0;
};

// False with error set when the tables cannot be read.
bool ReadIndexTables(sqlite3* db, TIndexTables& tables, std::string& error);
bool ReadIndexRows(sqlite3* db, TIndexRows& rows, std::string& error);

// The checksum stored beside a row of lists.
uint32_t ListsChecksum(std::string_view lists);

} // namespace wdx
