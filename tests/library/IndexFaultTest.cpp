// An index file that is damaged, cut short, foreign, of another state of the book, or that cannot be
// written ends in a correct search and a logged message, and is built again.
#include "common/DebugLog.h"
#include "library/IndexFormat.h"
#include "library/IndexTables.h"
#include "library/IndexedBook.h"
#include "library/PostingList.h"
#include "library/SearchGrams.h"
#include "support/TmpfsMount.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace wdx;
using namespace wdx::test;
namespace fs = std::filesystem;

namespace {

// Every line of the diagnostic log while it lives.
struct LogLines {
    std::mutex m;
    std::vector<std::string> lines;
    LogLines() {
        SetDebugLogSink([this](std::string_view tag, std::string_view message) {
            std::lock_guard<std::mutex> lk(m);
            lines.push_back(std::string(tag) + " " + std::string(message));
        });
    }
    ~LogLines() { SetDebugLogSink(nullptr); }
    bool Has(const std::string& part) {
        std::lock_guard<std::mutex> lk(m);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

const std::vector<std::string> kKeys = {"HAYSTACKneed", Utf8ToGbk("稀有词"), Utf8ToGbk("中文"), "<table>",
                                        "zzqqxx"};

// Every key finds through index what reading every record finds.
void ExpectExact(Book& b, TBookIndex* index) {
    for (const std::string& key : kKeys) {
        const Reports linear = SearchToEnd(b, key, nullptr);
        const Reports indexed = SearchToEnd(b, key, index);
        EXPECT_EQ(indexed.Lines, linear.Lines) << GbkToUtf8(key);
        EXPECT_EQ(indexed.Ticks, linear.Ticks) << GbkToUtf8(key);
    }
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST(IndexFaults, DamagedOrForeignFilesAreNotTrustedAndAreBuiltAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& index)> damage;
    } cases[] = {
        {"cut to half", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"cut by one page", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) - 4096); }},
        {"cut inside its header", [](const std::string& f) { fs::resize_file(f, 60); }},
        {"empty", [](const std::string& f) { fs::resize_file(f, 0); }},
        {"grown by a page",
         [](const std::string& f) { std::ofstream(f, std::ios::app) << std::string(4096, 'x'); }},
        {"random bytes",
         [](const std::string& f) {
             std::mt19937 rng(7);
             std::string bytes(fs::file_size(f), '\0');
             for (char& c : bytes)
                 c = static_cast<char>(rng());
             WriteBytes(f, bytes);
         }},
        {"another database",
         [](const std::string& f) {
             fs::remove(f);
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE book(size); CREATE VIRTUAL TABLE grams USING fts5(g);", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a record added to its unreadable ones",
         [](const std::string& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "INSERT OR IGNORE INTO unreadable VALUES(3)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a folder",
         [](const std::string& f) {
             fs::remove(f);
             fs::create_directory(f);
         }},
    };
    Indexed x;
    ASSERT_NE(x.index, nullptr);
    x.index.reset();
    const std::string folder = x.cache.Path().string();
    const std::string file = IndexFileFor(folder, x.book.Reader().FileName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FilesIn(folder).size(), 1u);
        c.damage(file);
        LogLines log;
        auto index = TBookIndex::Open(folder, x.book.Reader());
        EXPECT_EQ(index, nullptr);
        EXPECT_TRUE(log.Has(file)) << "no message names the index";
        ExpectExact(x.book, index.get());
        // The next search builds it again, and uses it.
        index = OpenOrBuildIndex(folder, x.book.Reader());
        ASSERT_NE(index, nullptr);
        TRecordCandidates candidates;
        EXPECT_TRUE(index->Candidates(SearchKeyOf(Utf8ToGbk("稀有词")), candidates));
        ExpectExact(x.book, index.get());
    }
}

TEST(IndexFaults, AnIndexOfAnotherStateOfTheBookIsBuiltAgain) {
    TempDir cache, books;
    const std::string path = books.File("same.wdx");
    const std::string folder = cache.Path().string();
    const auto pages = IndexPages();
    struct Case {
        const char* name;
        std::function<void()> change; // what happens to the book file after its index was made
        bool sameSize;
    } cases[] = {
        {"written again with other text",
         [&] {
             auto changed = pages;
             changed[201].Body += "NewWord";
             Book(changed, "", path);
         },
         false},
        {"one byte of its record table changed, time kept",
         [&] {
             struct stat st {};
             ::stat(path.c_str(), &st);
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(TWDXManage::EntryOffset(203) + 12); // the DataCRC of the rare page
             f.put('\x5A');
             f.close();
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         true},
        {"same bytes, a later time",
         [&] {
             struct stat st {};
             ::stat(path.c_str(), &st);
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Book before(pages, "", path);
            ASSERT_NE(OpenOrBuildIndex(folder, before.Reader()), nullptr);
        }
        const auto size = fs::file_size(path);
        c.change();
        EXPECT_EQ(fs::file_size(path) == size, c.sameSize);
        Book after(Book::FromFile{}, path);
        LogLines log;
        EXPECT_EQ(TBookIndex::Open(folder, after.Reader()), nullptr);
        EXPECT_TRUE(log.Has("another state of the book"));
        auto rebuilt = OpenOrBuildIndex(folder, after.Reader());
        ASSERT_NE(rebuilt, nullptr);
        ExpectExact(after, rebuilt.get());
        EXPECT_EQ(FilesIn(folder).size(), 1u);
    }
}

TEST(IndexFaults, AFullDiskLeavesNoIndexAndTheSearchReadsEveryRecord) {
    TempDir outer;
    const std::string folder = outer.File("cache");
    fs::create_directories(folder);
    TmpfsMount disk(folder, "4m");
    WDX_REQUIRE_MOUNT(disk);
    Book b(IndexPages());
    ASSERT_TRUE(disk.Fill(48 * 1024)); // room for the start of the file, not for all of it
    LogLines log;
    const std::atomic<bool> stop{false};
    EXPECT_EQ(BuildBookIndex(folder, b.Reader(), stop), TIndexBuild::Failed);
    EXPECT_TRUE(log.Has("full")) << "the log says why";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{".fill"}); // no part file left behind
    auto index = OpenOrBuildIndex(folder, b.Reader());
    EXPECT_EQ(index, nullptr);
    ExpectExact(b, index.get());
    // With room again the same call makes it.
    ASSERT_TRUE(disk.Fill(3 << 20));
    index = OpenOrBuildIndex(folder, b.Reader());
    ASSERT_NE(index, nullptr);
    ExpectExact(b, index.get());
}

TEST(IndexFaults, AStoppedBuildLeavesNothingAndStalePartsOfGoneProcessesAreCleared) {
    TempDir cache;
    const std::string folder = cache.Path().string();
    std::vector<Page> pages(20000);
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].Body = "<html><body>page " + std::to_string(i * 7919) + " HayStack</body></html>";
    Book b(pages);
    const std::string file = IndexFileFor(folder, b.Reader().FileName());
    // A build that is stopped once it has begun writing.
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        while (FilesIn(folder).empty())
            std::this_thread::yield();
        stop = true;
    });
    EXPECT_EQ(BuildBookIndex(folder, b.Reader(), stop), TIndexBuild::Stopped);
    stopper.join();
    EXPECT_TRUE(FilesIn(folder).empty());
    // Part files: one of a process that is gone is removed, one of this process (a build running) stays.
    const std::string gone = file + ".part-2147483646-0",
                      running = file + ".part-" + std::to_string(getpid()) + "-99";
    WriteBytes(gone, "left by a crash");
    WriteBytes(running, "being written");
    stop = false;
    EXPECT_EQ(BuildBookIndex(folder, b.Reader(), stop), TIndexBuild::Built);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(file));
}

// Lists that the database reads well but that would give a wrong answer: one naming a record past the end,
// and one changed behind its checksum so that it leaves out the record that has the key.
TEST(IndexFaults, ListsThatWouldMisleadTheSearchAreDropped) {
    struct Case {
        const char* name;
        std::vector<int32_t> records;
        bool checksummed; // the checksum stored is that of the new lists
        const char* logged;
    } cases[] = {
        {"a record past the end, every checksum made anew", {99999}, true, "a record the book does not have"},
        {"a list changed behind its checksum", {3}, false, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed x;
        ASSERT_NE(x.index, nullptr);
        x.index.reset();
        const std::string folder = x.cache.Path().string();
        const std::string file = IndexFileFor(folder, x.book.Reader().FileName());
        TKeyGrams grams;
        ASSERT_TRUE(KeyGrams(SearchKeyOf(Utf8ToGbk("稀有词")), grams));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* put = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM parts WHERE first = 2", -1, &put, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(put), SQLITE_ROW);
        const int64_t part = sqlite3_column_int64(put, 0);
        sqlite3_finalize(put);
        const char* sql = c.checksummed ? "REPLACE INTO postings(id, lists, checksum) VALUES(?1, ?2, ?3)"
                                        : "UPDATE postings SET lists = ?2 WHERE id = ?1";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &put, nullptr), SQLITE_OK);
        for (TGram g : grams.Gbk) {
            std::string block;
            AppendToBlock(block, static_cast<unsigned char>(g & 0xFF), c.records, 2);
            sqlite3_bind_int64(put, 1, part << kPrefixBits | g >> 8);
            sqlite3_bind_blob(put, 2, block.data(), static_cast<int>(block.size()), SQLITE_TRANSIENT);
            if (c.checksummed) sqlite3_bind_int64(put, 3, ListsChecksum(block));
            ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        if (c.checksummed) {
            // The proof of the whole made anew as well: only the reading of the list can tell.
            TIndexRows rows;
            std::string error;
            ASSERT_TRUE(ReadIndexRows(db, rows, error)) << error;
            const std::string update = "UPDATE book SET rows = " + std::to_string(rows.Count) +
                                       ", rowsum = " + std::to_string(rows.Checksum);
            ASSERT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
        LogLines log;
        auto index = TBookIndex::Open(folder, x.book.Reader());
        ASSERT_NE(index, nullptr) << "nothing shows before it is asked";
        ExpectExact(x.book, index.get());
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_FALSE(fs::exists(file)); // built again at the next search
    }
}

// Rows of lists that are gone, or stand in another row's place, are noticed when the index is opened: it
// is not used, the search reads every record meanwhile, and the index is built again.
TEST(IndexFaults, AnIndexWithoutAllItsRowsIsNotUsed) {
    struct Case {
        const char* name;
        const char* sql;
        const char* logged;
    } cases[] = {
        {"every seventh row deleted", "DELETE FROM postings WHERE id % 7 = 0",
         "rows of lists where it was made"},
        {"one row's list and checksum over others",
         "UPDATE postings SET lists = (SELECT lists FROM postings ORDER BY id LIMIT 1),"
         " checksum = (SELECT checksum FROM postings ORDER BY id LIMIT 1) WHERE id % 5 = 0",
         "do not match the checksum"},
        {"a row added", "INSERT INTO postings(id, checksum, lists) VALUES(1099511627775, 0, x'00')",
         "rows of lists where it was made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed x;
        ASSERT_NE(x.index, nullptr);
        x.index.reset();
        const std::string folder = x.cache.Path().string();
        const std::string file = IndexFileFor(folder, x.book.Reader().FileName());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        ASSERT_GT(sqlite3_changes(db), 0);
        sqlite3_close(db);
        LogLines log;
        EXPECT_EQ(TBookIndex::Open(folder, x.book.Reader()), nullptr);
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_FALSE(fs::exists(file));
        ExpectExact(x.book, nullptr);
        // Built again, the index is whole and finds what reading every record finds.
        std::atomic<bool> stop{false};
        ASSERT_EQ(BuildBookIndex(folder, x.book.Reader(), stop), TIndexBuild::Built);
        auto index = TBookIndex::Open(folder, x.book.Reader());
        ASSERT_NE(index, nullptr);
        ExpectExact(x.book, index.get());
    }
}

// Rows gone from the table of lists while the tree of their numbers still lists them (a damaged file the
// opening check cannot see, since it reads only that tree): a lookup that meets such a row fails, the index
// is not used again, and the search reads every record, finding what it finds.
TEST(IndexFaults, RowsGoneBehindTheTreeOfTheirNumbersAreNoticedWhenLookedUp) {
    Indexed x;
    ASSERT_NE(x.index, nullptr);
    x.index.reset();
    const std::string folder = x.cache.Path().string();
    const std::string file = IndexFileFor(folder, x.book.Reader().FileName());
    const auto exec = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // The tree is hidden from the schema while rows are deleted, then named again at its old root.
    std::string root, sql;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT rootpage, sql FROM sqlite_schema WHERE name = 'postings_sums'",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        root = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    exec("PRAGMA writable_schema=ON; DELETE FROM sqlite_schema WHERE name = 'postings_sums'");
    exec("DELETE FROM postings WHERE id % 3 = 0");
    exec(
        "PRAGMA writable_schema=ON; INSERT INTO sqlite_schema VALUES('index', 'postings_sums', 'postings', " +
        root + ", '" + sql + "')");
    LogLines log;
    auto index = TBookIndex::Open(folder, x.book.Reader());
    ASSERT_NE(index, nullptr); // the tree of numbers is whole
    ExpectExact(x.book, index.get());
    EXPECT_TRUE(log.Has("a row of lists it was made with is missing"));
}
