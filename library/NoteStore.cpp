/*
 * Keeps every mark in one SQLite table. Open or OpenReadOnly must succeed first: the mark methods
 * check db_ and return false, nothing or an empty list while it is null. Opening sorts the file
 * with Inspect. A fresh file gets its table and version stamps in Prepare; a damaged one is
 * renamed aside and replaced. Reads share one SELECT built on kColumns, which MarkOfRow reads back
 * by position, and every failure leaves its text in error_.
 */
#include "library/NoteStore.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace wdx {

namespace {

// Marks this file as the reader's notes (PRAGMA application_id) and its layout (PRAGMA user_version).
constexpr int kApplicationId = 0x57445833; // "WDX3"
// A file stamped higher than this is refused as Newer by Inspect; one stamped with this number
// skips setup in Prepare.
constexpr int kVersion = 1;

// A password book's marks store empty exact, prefix and suffix with nonzero digests. The (book,
// page) index serves MarksOf and MarksOfPage.
const char kSchema[] = R"SQL(
CREATE TABLE IF NOT EXISTS marks (
  id INTEGER PRIMARY KEY,
  book TEXT NOT NULL,
  page TEXT NOT NULL,
  exact TEXT NOT NULL DEFAULT '',
  prefix TEXT NOT NULL DEFAULT '',
  suffix TEXT NOT NULL DEFAULT '',
  start INTEGER NOT NULL,
  length INTEGER NOT NULL,
  prefix_length INTEGER NOT NULL,
  suffix_length INTEGER NOT NULL,
  exact_digest INTEGER NOT NULL DEFAULT 0,
  prefix_digest INTEGER NOT NULL DEFAULT 0,
  suffix_digest INTEGER NOT NULL DEFAULT 0,
  colour INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  lost INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS marks_by_page ON marks(book, page);
)SQL";

// This order is the column order MarkOfRow reads by index, 0 for id through 17 for lost; the two
// must change together.
const char kColumns[] = "id, book, page, exact, prefix, suffix, start, length, prefix_length, suffix_length, "
                        "exact_digest, prefix_digest, suffix_digest, colour, note, created, modified, lost";

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Local time as year, month and day, a hyphen, then hours, minutes and seconds, so the names of
// files set aside sort by when they were made.
std::string TimeSuffix() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// The length is in bytes, two per unit. SQLITE_TRANSIENT makes SQLite copy the text during the
// call, so the string may go away afterwards.
void BindText16(sqlite3_stmt* st, int column, const std::u16string& text) {
    sqlite3_bind_text16(st, column, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
}

void BindText(sqlite3_stmt* st, int column, const std::string& text) {
    sqlite3_bind_text(st, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The byte count is asked after the text pointer, so it measures the UTF-16 form. A NULL column
// gives a null pointer and an empty string.
std::u16string Text16(sqlite3_stmt* st, int column) {
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st, column));
    const int bytes = sqlite3_column_bytes16(st, column);
    return p ? std::u16string(p, static_cast<size_t>(bytes) / sizeof(char16_t)) : std::u16string();
}

std::string Text(sqlite3_stmt* st, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

// A stored value outside uint32_t's range, such as -1 or 4294967296, reads as 0 instead of
// wrapping.
uint32_t Count(sqlite3_stmt* st, int column) {
    const int64_t v = sqlite3_column_int64(st, column);
    return v < 0 || v > UINT32_MAX ? 0 : static_cast<uint32_t>(v);
}

// Digests were bound as signed 64-bit integers. Casting back restores the same bits, so a digest
// above INT64_MAX, stored as a negative number, comes back intact.
TMark MarkOfRow(sqlite3_stmt* st) {
    TMark m;
    m.Id = sqlite3_column_int64(st, 0);
    m.Book = Text(st, 1);
    m.Page = Text(st, 2);
    m.Quote.Exact = Text16(st, 3);
    m.Quote.Prefix = Text16(st, 4);
    m.Quote.Suffix = Text16(st, 5);
    m.Quote.Start = Count(st, 6);
    m.Quote.Length = Count(st, 7);
    m.Quote.PrefixLength = Count(st, 8);
    m.Quote.SuffixLength = Count(st, 9);
    m.Quote.ExactDigest = static_cast<uint64_t>(sqlite3_column_int64(st, 10));
    m.Quote.PrefixDigest = static_cast<uint64_t>(sqlite3_column_int64(st, 11));
    m.Quote.SuffixDigest = static_cast<uint64_t>(sqlite3_column_int64(st, 12));
    m.Colour = static_cast<int>(sqlite3_column_int(st, 13));
    m.Note = Text(st, 14);
    m.Created = sqlite3_column_int64(st, 15);
    m.Modified = sqlite3_column_int64(st, 16);
    m.Lost = sqlite3_column_int(st, 17) != 0;
    return m;
}

// ok is false when the statement cannot be prepared or yields no row; the value is then 0.
int PragmaNumber(sqlite3* db, const char* sql, bool& ok) {
    TSqliteStatement st;
    std::string error;
    ok = PrepareSql(db, sql, st, error) && sqlite3_step(st.get()) == SQLITE_ROW;
    return ok ? sqlite3_column_int(st.get(), 0) : 0;
}

// A file the reader can use as it is: sound, and its own (or a new, empty one).
enum class TFileState { Good, Damaged, Newer };

// Order matters. A fresh file, with all three counts zero, is Good with nothing more checked. Any
// other file must carry kApplicationId or it is Damaged, a foreign SQLite file included. A higher
// version is reported as Newer before integrity is checked, so a newer reader's file is refused
// rather than moved aside.
TFileState Inspect(sqlite3* db) {
    bool ok = false;
    const int id = PragmaNumber(db, "PRAGMA application_id", ok);
    if (!ok) return TFileState::Damaged;
    const int version = PragmaNumber(db, "PRAGMA user_version", ok);
    if (!ok) return TFileState::Damaged;
    const int tables = PragmaNumber(db, "SELECT count(*) FROM sqlite_schema", ok);
    if (!ok) return TFileState::Damaged;
    if (id == 0 && version == 0 && tables == 0) return TFileState::Good; // new
    if (id != kApplicationId) return TFileState::Damaged;
    if (version > kVersion) return TFileState::Newer;
    TSqliteStatement check;
    std::string error;
    // quick_check's first row reads "ok" only when it found no problem.
    if (!PrepareSql(db, "PRAGMA quick_check", check, error) || sqlite3_step(check.get()) != SQLITE_ROW ||
        Text(check.get(), 0) != "ok")
        return TFileState::Damaged;
    // The table must read as the reader writes it.
    TSqliteStatement probe;
    // Preparing this fails when any column the reader needs is missing, so a table of another
    // shape counts as damaged.
    const std::string sql = std::string("SELECT ") + kColumns + " FROM marks LIMIT 1";
    if (!PrepareSql(db, sql.c_str(), probe, error)) return TFileState::Damaged;
    const int rc = sqlite3_step(probe.get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? TFileState::Good : TFileState::Damaged;
}

} // namespace

// lexically_normal drops "." and ".." parts without touching the disk, so "books/./a.wdx" and
// "books/x/../a.wdx" give one key. When absolute fails, the path is normalised as given.
std::string BookKey(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    return p.lexically_normal().string();
}

// Everything from the first ? or # is dropped, and backslashes become slashes, so
// "Text\\Ch1.HTM?x=1#top" and "text/ch1.htm" should share a key.
std::string PageKey(const std::string& address) {
    std::string page = address.substr(0, address.find_first_of("?#"));
    page = AnsiLowerCase(UrlDecode(page));
    for (char& c : page)
        if (c == '\\') c = '/';
    return page;
}

// Always returns false, so callers can write return Fail(...) or put it after || as SetLost does.
bool TNoteStore::Fail(const char* what) {
    error_ = std::string(what) + ": " + SqliteError(db_.get());
    return false;
}

// "damaged" is the exact text Open compares against. Every failing path closes db_, so Open is
// free to rename the file afterwards.
bool TNoteStore::OpenAt(const std::string& path, std::string& error) {
    if (!OpenSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db_, error)) return false;
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_.get(), 2000);
    switch (Inspect(db_.get())) {
    case TFileState::Good:
        if (Prepare()) return true;
        error = error_;
        db_.reset();
        return false;
    case TFileState::Newer:
        error = "该笔记文件由更新版本的阅读器写成";
        db_.reset();
        return false;
    case TFileState::Damaged:
        error = "damaged";
        db_.reset();
        return false;
    }
    return false;
}

bool TNoteStore::Prepare() {
    // Every change reaches the disk before it is reported done; the rollback journal keeps the file whole
    // when a write fails half-way (a full disk) or the process is killed.
    std::string error;
    if (!ExecSql(db_.get(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", error)) {
        error_ = error;
        return false;
    }
    // A file of this layout is only read at opening: a full disk still lets the user see the marks.
    bool ok = false;
    if (PragmaNumber(db_.get(), "PRAGMA user_version", ok) == kVersion && ok) return true;
    // IMMEDIATE takes the write lock at once. The table, the index and both stamps then go in one
    // transaction: an interrupted setup leaves the file as it was, not half made.
    if (!ExecSql(db_.get(), "BEGIN IMMEDIATE", error)) {
        error_ = error;
        return false;
    }
    const std::string setup = std::string(kSchema) +
                              "PRAGMA application_id=" + std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kVersion) + ";";
    // On failure the rollback undoes any part already written. Its own error is dropped so error_
    // keeps the first one.
    if (!ExecSql(db_.get(), setup.c_str(), error) || !ExecSql(db_.get(), "COMMIT", error)) {
        error_ = error;
        std::string ignored;
        ExecSql(db_.get(), "ROLLBACK", ignored);
        return false;
    }
    return true;
}

// All state is reset first, so a failure leaves a closed store with only this call's error text.
bool TNoteStore::Open(const std::string& path) {
    db_.reset();
    path_ = path;
    notice_.clear();
    error_.clear();
    std::string error;
    if (OpenAt(path, error)) return true;
    // Only a damaged file is moved aside; a newer or unopenable one is reported and left where it
    // is.
    if (error != "damaged") {
        error_ = "无法打开笔记文件 " + path + "：" + error;
        return false;
    }
    // Kept aside with its journal, for the user or a repair tool; a new file takes its place.
    const std::string aside = path + ".damaged-" + TimeSuffix();
    std::error_code ec;
    // OpenAt has already closed the file, which renaming needs on systems that will not rename an
    // open file.
    fs::rename(path, aside, ec);
    if (ec) {
        error_ = "笔记文件已损坏，且无法移开：" + path;
        return false;
    }
    // SQLite's rollback journal, path + "-journal", moves with the file, so the new database does
    // not find the old one's journal beside it.
    if (fs::exists(path + "-journal", ec)) fs::rename(path + "-journal", aside + "-journal", ec);
    // If not even a new file can be made, the damaged one stays aside and Open fails.
    if (!OpenAt(path, error)) {
        error_ = "无法新建笔记文件 " + path + "：" + error;
        return false;
    }
    notice_ =
        "笔记文件已损坏，原文件已另存为“" + fs::path(aside).filename().string() + "”，并已新建笔记文件。";
    return true;
}

// The file must already exist as a regular file, so a missing one is reported plainly. No setup is
// run, so only a file that Inspect calls Good is kept open.
bool TNoteStore::OpenReadOnly(const std::string& path) {
    db_.reset();
    path_ = path;
    error_.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error_ = "没有笔记文件：" + path;
        return false;
    }
    if (!OpenSqlite(path, SQLITE_OPEN_READONLY, db_, error_)) return false;
    if (Inspect(db_.get()) != TFileState::Good) {
        db_.reset();
        error_ = "笔记文件已损坏或无法读取：" + path;
        return false;
    }
    return true;
}

// Id, Created and Modified are written into mark only after the insert succeeds; on failure the
// mark keeps its old values. Created and Modified both take the same now.
bool TNoteStore::Add(TMark& mark) {
    if (!db_) return false;
    TSqliteStatement st;
    const char* sql = "INSERT INTO marks (book, page, exact, prefix, suffix, start, length, prefix_length, "
                      "suffix_length, exact_digest, prefix_digest, suffix_digest, colour, note, created, "
                      "modified, lost) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (!PrepareSql(db_.get(), sql, st, error_)) return false;
    const int64_t now = Now();
    const TTextQuote& q = mark.Quote;
    BindText(st.get(), 1, mark.Book);
    BindText(st.get(), 2, mark.Page);
    BindText16(st.get(), 3, q.Exact);
    BindText16(st.get(), 4, q.Prefix);
    BindText16(st.get(), 5, q.Suffix);
    sqlite3_bind_int64(st.get(), 6, q.Start);
    sqlite3_bind_int64(st.get(), 7, q.Length);
    sqlite3_bind_int64(st.get(), 8, q.PrefixLength);
    sqlite3_bind_int64(st.get(), 9, q.SuffixLength);
    sqlite3_bind_int64(st.get(), 10, static_cast<int64_t>(q.ExactDigest));
    sqlite3_bind_int64(st.get(), 11, static_cast<int64_t>(q.PrefixDigest));
    sqlite3_bind_int64(st.get(), 12, static_cast<int64_t>(q.SuffixDigest));
    sqlite3_bind_int(st.get(), 13, mark.Colour);
    BindText(st.get(), 14, mark.Note);
    sqlite3_bind_int64(st.get(), 15, now);
    sqlite3_bind_int64(st.get(), 16, now);
    sqlite3_bind_int(st.get(), 17, mark.Lost ? 1 : 0);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return Fail("cannot store the mark");
    mark.Id = sqlite3_last_insert_rowid(db_.get());
    mark.Created = mark.Modified = now;
    return true;
}

// The stored row is read first to decide Modified: only a changed note or colour counts as an
// edit, while a new position hint or lost state keeps the old time. Only start, colour, note,
// modified and lost are written; the quote's text and digests stay as stored.
bool TNoteStore::Update(TMark& mark) {
    if (!db_) return false;
    const std::optional<TMark> old = Find(mark.Id);
    if (!old) {
        error_ = "no such mark";
        return false;
    }
    const bool edited = old->Note != mark.Note || old->Colour != mark.Colour;
    const int64_t modified = edited ? Now() : old->Modified;
    TSqliteStatement st;
    const char* sql = "UPDATE marks SET start=?, colour=?, note=?, modified=?, lost=? WHERE id=?";
    if (!PrepareSql(db_.get(), sql, st, error_)) return false;
    sqlite3_bind_int64(st.get(), 1, mark.Quote.Start);
    sqlite3_bind_int(st.get(), 2, mark.Colour);
    BindText(st.get(), 3, mark.Note);
    sqlite3_bind_int64(st.get(), 4, modified);
    sqlite3_bind_int(st.get(), 5, mark.Lost ? 1 : 0);
    sqlite3_bind_int64(st.get(), 6, mark.Id);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return Fail("cannot change the mark");
    mark.Modified = modified;
    return true;
}

// Deleting an id that does not exist still returns true.
bool TNoteStore::Remove(int64_t id) {
    if (!db_) return false;
    TSqliteStatement st;
    if (!PrepareSql(db_.get(), "DELETE FROM marks WHERE id=?", st, error_)) return false;
    sqlite3_bind_int64(st.get(), 1, id);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return Fail("cannot remove the mark");
    return true;
}

// An empty list returns true without opening a transaction.
bool TNoteStore::SetLost(const std::vector<std::pair<int64_t, bool>>& states) {
    if (!db_) return false;
    if (states.empty()) return true;
    if (!ExecSql(db_.get(), "BEGIN IMMEDIATE", error_)) return false;
    TSqliteStatement st;
    // lost<>? skips rows already in the wanted state, so they are not rewritten.
    bool ok = PrepareSql(db_.get(), "UPDATE marks SET lost=? WHERE id=? AND lost<>?", st, error_);
    for (size_t i = 0; ok && i < states.size(); ++i) {
        sqlite3_reset(st.get());
        sqlite3_bind_int(st.get(), 1, states[i].second ? 1 : 0);
        sqlite3_bind_int64(st.get(), 2, states[i].first);
        sqlite3_bind_int(st.get(), 3, states[i].second ? 1 : 0);
        // Fail records the message and returns false, which ends the loop at the first row that
        // fails.
        ok = sqlite3_step(st.get()) == SQLITE_DONE || Fail("cannot mark the marks");
    }
    // The statement is finalised before COMMIT, so none is still active inside the transaction.
    st.reset();
    std::string ignored;
    if (ok && ExecSql(db_.get(), "COMMIT", error_)) return true;
    // Any failure rolls back every row, so either all the states change or none do; ROLLBACK's own
    // error is dropped to keep the first.
    ExecSql(db_.get(), "ROLLBACK", ignored);
    return false;
}

// where uses the numbered parameters ?1 and ?2, which match the bind positions 1 and 2. ORDER BY
// id gives insertion order. A read error partway returns the rows already read, with error_ set.
std::vector<TMark> TNoteStore::Select(const char* where, const std::string* book, const std::string* page) {
    std::vector<TMark> marks;
    if (!db_) return marks;
    TSqliteStatement st;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM marks " + where + " ORDER BY id";
    if (!PrepareSql(db_.get(), sql.c_str(), st, error_)) return marks;
    if (book) BindText(st.get(), 1, *book);
    if (page) BindText(st.get(), 2, *page);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        marks.push_back(MarkOfRow(st.get()));
    if (rc != SQLITE_DONE) Fail("cannot read the marks");
    return marks;
}

// Both a missing id and a failed step give nullopt; only a failed prepare sets error_.
std::optional<TMark> TNoteStore::Find(int64_t id) {
    if (!db_) return std::nullopt;
    TSqliteStatement st;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM marks WHERE id=?";
    if (!PrepareSql(db_.get(), sql.c_str(), st, error_)) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, id);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return MarkOfRow(st.get());
}

std::vector<TMark> TNoteStore::MarksOf(const std::string& book) {
    return Select("WHERE book=?1", &book, nullptr);
}

std::vector<TMark> TNoteStore::MarksOfPage(const std::string& book, const std::string& page) {
    return Select("WHERE book=?1 AND page=?2", &book, &page);
}

std::vector<TMark> TNoteStore::AllMarks() {
    return Select("", nullptr, nullptr);
}

} // namespace wdx
