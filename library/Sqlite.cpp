/*
 * Thin wrappers over the SQLite C API that open, run and prepare through owning handles. Each
 * returns false and puts a readable message with the extended code into `error`.
 */
#include "library/Sqlite.h"

namespace wdx {

std::string SqliteError(sqlite3* db) {
    if (!db) return "no connection";
    return std::string(sqlite3_errmsg(db)) + " (" + std::to_string(sqlite3_extended_errcode(db)) + ")";
}

bool OpenSqlite(const std::string& path, int flags, TSqliteDb& db, std::string& error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    db.reset(raw); // closed even when the open failed
    if (rc != SQLITE_OK) {
        // SQLite can leave raw null when it could not allocate a connection, so the message then
        // comes from the result code alone.
        error = raw ? SqliteError(raw) : std::string(sqlite3_errstr(rc));
        db.reset();
        return false;
    }
    // Without this, sqlite3_extended_errcode would give only primary codes to SqliteError and
    // ExecSql.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return true;
}

bool ExecSql(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // Memory for the exec message belongs to SQLite and is released with sqlite3_free, which
    // accepts null.
    error = message ? std::string(message) + " (" + std::to_string(sqlite3_extended_errcode(db)) + ")"
                    : SqliteError(db);
    sqlite3_free(message);
    return false;
}

bool PrepareSql(sqlite3* db, const char* sql, TSqliteStatement& statement, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    statement.reset(raw);
    // SQLITE_OK with a null statement means the text held no statement, such as a comment only; it
    // still counts as a failure here.
    if (rc == SQLITE_OK && raw) return true;
    error = SqliteError(db);
    return false;
}

} // namespace wdx
