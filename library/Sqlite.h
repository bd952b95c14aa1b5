#pragma once
// Owning handles for SQLite connections and statements, and a statement runner that reports failures
// through the connection's own message.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace wdx {

struct TSqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct TSqliteFinalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using TSqliteDb = std::unique_ptr<sqlite3, TSqliteClose>;
using TSqliteStatement = std::unique_ptr<sqlite3_stmt, TSqliteFinalize>;

// Opens path with flags (SQLITE_OPEN_*). The connection refuses to alter its schema by writing to it
// directly and trusts no function a file names: index files are read as untrusted input. A failure
// leaves db empty and error set.
bool OpenSqlite(const std::string& path, int flags, TSqliteDb& db, std::string& error);
// Runs one or more statements that return no rows.
bool ExecSql(sqlite3* db, const char* sql, std::string& error);
// Prepares one statement.
bool PrepareSql(sqlite3* db, const char* sql, TSqliteStatement& statement, std::string& error);
// The connection's last message, with its extended code.
std::string SqliteError(sqlite3* db);

} // namespace wdx
