/*
 * Reads an index's small tables and its row sums, with CRC-32 checksums built the same way for the
 * writer and the reader. Add feeds each value in as eight little-endian bytes. Every list is read
 * in ascending order. The checksum therefore depends only on the values, not on how the rows are
 * stored or on the host's byte order.
 */
#include "library/IndexTables.h"

#include "library/Sqlite.h"

#include <zlib.h>

namespace wdx {

namespace {

// Example: v = 1 feeds the bytes 01 00 00 00 00 00 00 00.
uint32_t Add(uint32_t crc, int64_t v) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
    return static_cast<uint32_t>(crc32(crc, bytes, sizeof bytes));
}

// Runs sql and hands each row's columns to take.
template <typename Take> bool EachRow(sqlite3* db, const char* sql, std::string& error, Take take) {
    TSqliteStatement st;
    if (!PrepareSql(db, sql, st, error)) return false;
    int rc;
    // Any step result other than a row or done ends the loop and fails with the database's
    // message. By then, take has seen only the rows read before the failure.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        take(st.get());
    if (rc == SQLITE_DONE) return true;
    error = SqliteError(db);
    return false;
}

} // namespace

bool ReadIndexTables(sqlite3* db, TIndexTables& tables, std::string& error) {
    // Cleared first, so a failed read leaves none of the earlier contents behind.
    tables = TIndexTables();
    // A crc32 call with no data gives zlib's starting value.
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    // The && stops at the first table that fails. The checksum is still completed and stored, but
    // the function returns false.
    const bool ok =
        EachRow(db, "SELECT id, first FROM parts ORDER BY first", error,
                [&](sqlite3_stmt* st) {
                    tables.Parts.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)});
                    crc = Add(Add(crc, tables.Parts.back().Id), tables.Parts.back().First);
                }) &&
        EachRow(db, "SELECT record FROM unreadable ORDER BY record", error,
                [&](sqlite3_stmt* st) {
                    tables.Unreadable.push_back(sqlite3_column_int64(st, 0));
                    crc = Add(crc, tables.Unreadable.back());
                }) &&
        EachRow(db, "SELECT record FROM unindexed ORDER BY record", error, [&](sqlite3_stmt* st) {
            tables.Unindexed.push_back(sqlite3_column_int64(st, 0));
            crc = Add(crc, tables.Unindexed.back());
        });
    // The three lists one after the other could be cut differently and read the same: their sizes count.
    crc = Add(Add(Add(crc, static_cast<int64_t>(tables.Parts.size())),
                  static_cast<int64_t>(tables.Unreadable.size())),
              static_cast<int64_t>(tables.Unindexed.size()));
    tables.Checksum = crc;
    return ok;
}

bool ReadIndexRows(sqlite3* db, TIndexRows& rows, std::string& error) {
    rows = TIndexRows();
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    // INDEXED BY makes SQLite read only the postings_sums index, and the statement fails to
    // prepare if that index cannot be used; it never falls back to scanning the table.
    const bool ok = EachRow(db, "SELECT id, checksum FROM postings INDEXED BY postings_sums ORDER BY id",
                            error, [&](sqlite3_stmt* st) {
                                crc = Add(Add(crc, sqlite3_column_int64(st, 0)), sqlite3_column_int64(st, 1));
                                // The count and the checksum grow together, so a deleted or
                                // duplicated row changes both.
                                ++rows.Count;
                            });
    rows.Checksum = crc;
    return ok;
}

uint32_t ListsChecksum(std::string_view lists) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const unsigned char*>(lists.data()), static_cast<uInt>(lists.size())));
}

} // namespace wdx
