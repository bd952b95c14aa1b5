/*
 * Tests TNoteStore, the file that keeps marks. Each TMark ties a book key and a page key to a
 * quote made by QuoteOf, with a note, a colour and a lost flag, and Add gives it an Id. Open must
 * succeed before any other call. Its Error and Notice texts report failures and damage found on
 * opening. The tests check how keys are made, marks kept across reopening, digested quotes that
 * leave no page words in the file, damaged files moved aside, and that a full disk or a killed
 * writer loses no mark reported saved.
 */
#include "library/NoteStore.h"

#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace wdx::test {
namespace {

namespace fs = std::filesystem;

const std::u16string kMarkedPage = u"第一章 春天\n燕子飞回来了。柳树发芽了。\n燕子在屋檐下做窝。\n";

// Start and end are UTF-16 offsets into kMarkedPage. For example, 7..9 is the first "燕子", after
// the 7 units of "第一章 春天\n".
TMark MarkOn(const std::string& book, const std::string& page, size_t start, size_t end) {
    TMark m;
    m.Book = book;
    m.Page = page;
    m.Quote = QuoteOf(kMarkedPage, start, end);
    return m;
}

TEST(NoteStore, KeysOfBooksAndPages) {
    // Book keys are absolute and lexically normalised. A relative path is resolved against the
    // current folder.
    EXPECT_EQ(BookKey("/books/./a/../b.wdx"), "/books/b.wdx");
    EXPECT_EQ(BookKey("rel.wdx"), (fs::current_path() / "rel.wdx").string());
    // The address as the page's location shows it: escaped, any case, with query and anchor.
    EXPECT_EQ(PageKey("Ch%201/Page.HTM?x=1#part"), "ch 1/page.htm");
    // Backslashes become slashes and the key is lower-cased.
    EXPECT_EQ(PageKey("a\\B.htm"), "a/b.htm");
}

TEST(NoteStore, MarksKeptPerBookAndPageAcrossReopening) {
    TempDir dir;
    const std::string file = dir.File(TNoteStore::kFileName);
    int64_t id = 0;
    {
        TNoteStore store;
        ASSERT_TRUE(store.Open(file)) << store.Error();
        EXPECT_TRUE(store.Notice().empty());
        TMark a = MarkOn("/a.wdx", "one.htm", 7, 9);
        a.Note = "第一条笔记\n第二行";
        a.Colour = 2;
        ASSERT_TRUE(store.Add(a));
        // Add fills in Id and Created on the mark passed to it, which is what later Find and
        // Remove calls use.
        id = a.Id;
        TMark b = MarkOn("/a.wdx", "two.htm", 1, 3);
        TMark c = MarkOn("/b.wdx", "one.htm", 1, 3);
        ASSERT_TRUE(store.Add(b));
        ASSERT_TRUE(store.Add(c));
        EXPECT_GT(a.Created, 0);
    }
    TNoteStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.MarksOf("/a.wdx").size(), 2u);
    EXPECT_EQ(store.AllMarks().size(), 3u);
    const auto page = store.MarksOfPage("/a.wdx", "one.htm");
    ASSERT_EQ(page.size(), 1u);
    const TMark& a = page[0];
    EXPECT_EQ(a.Id, id);
    EXPECT_EQ(a.Quote.Exact, kMarkedPage.substr(7, 2));
    // The prefix is all 7 units before the mark, being shorter than the context, while the suffix
    // is cut at kContext.
    EXPECT_EQ(a.Quote.Prefix, kMarkedPage.substr(0, 7));
    EXPECT_EQ(a.Quote.Suffix, kMarkedPage.substr(9, TTextQuote::kContext));
    EXPECT_EQ(a.Quote.Start, 7u);
    EXPECT_EQ(a.Note, "第一条笔记\n第二行");
    EXPECT_EQ(a.Colour, 2);

    TMark changed = a;
    changed.Note = "改过的笔记";
    changed.Lost = true;
    ASSERT_TRUE(store.Update(changed));
    // SetLost takes pairs of Id and flag, and overrides the Lost that Update has just stored.
    ASSERT_TRUE(store.SetLost({{changed.Id, false}}));
    const auto again = store.Find(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Note, "改过的笔记");
    EXPECT_FALSE(again->Lost);
    ASSERT_TRUE(store.Remove(id));
    EXPECT_FALSE(store.Find(id));
    EXPECT_TRUE(store.MarksOfPage("/a.wdx", "one.htm").empty());
}

// A password book's marks keep the user's note and the place, never the book's words.
TEST(NoteStore, DigestedQuoteLeavesNoWordsInTheFile) {
    TempDir dir;
    const std::string file = dir.File(TNoteStore::kFileName);
    const size_t start = kMarkedPage.find(u"燕子在屋檐");
    {
        TNoteStore store;
        ASSERT_TRUE(store.Open(file));
        TMark m = MarkOn("/secret.wdx", "one.htm", start, start + 5);
        m.Quote = DigestOf(m.Quote, "pw");
        m.Note = "我的想法";
        ASSERT_TRUE(store.Add(m));
    }
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    // The note is found in plain UTF-8, so the missing page words below are a real absence and not
    // an encoding mismatch.
    EXPECT_NE(bytes.find("我的想法"), std::string::npos);
    for (const std::u16string& words :
         {std::u16string(u"燕子"), std::u16string(u"屋檐"), std::u16string(u"春天")}) {
        // The words are checked both as raw UTF-16 bytes in host order and, below, as UTF-8.
        const std::string utf16(reinterpret_cast<const char*>(words.data()), words.size() * 2);
        EXPECT_EQ(bytes.find(utf16), std::string::npos);
    }
    EXPECT_EQ(bytes.find("燕子"), std::string::npos);
    EXPECT_EQ(bytes.find("屋檐"), std::string::npos);
    TNoteStore store;
    ASSERT_TRUE(store.Open(file));
    const auto marks = store.MarksOf("/secret.wdx");
    ASSERT_EQ(marks.size(), 1u);
    const auto found = FindQuote(u"新的一段。\n" + kMarkedPage, marks[0].Quote, "pw");
    ASSERT_TRUE(found);
    // The inserted "新的一段。\n" is 6 units long, so the mark is found 6 units later, with the same
    // key "pw".
    EXPECT_EQ(found->Start, start + 6);
}

TEST(NoteStore, DamagedFileKeptAsideAndANewOneStarted) {
    TempDir dir;
    // A good file with one mark, then its pages overwritten in the middle; and a file that is no database.
    const std::string good = dir.File("good.sqlite");
    {
        TNoteStore store;
        ASSERT_TRUE(store.Open(good));
        // Two hundred marks with 200-byte notes grow the file past 16384 bytes, so the damage can
        // start after the first 8192 bytes and still hit later pages.
        for (int i = 0; i < 200; ++i) {
            TMark m = MarkOn("/a.wdx", "p" + std::to_string(i) + ".htm", 1, 3);
            m.Note = std::string(200, 'n');
            ASSERT_TRUE(store.Add(m));
        }
    }
    std::string pages = ReadFile(good);
    ASSERT_GT(pages.size(), 16384u);
    // From byte 8192 on, 100 bytes in every 4096 are set to 0xA5; the bound keeps each patch
    // inside the file.
    for (size_t i = 8192; i < pages.size() - 100; i += 4096)
        pages.replace(i, 100, 100, '\xA5');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"not a database", "这不是一个数据库文件" + std::string(5000, 'x')},
                 {"pages overwritten", pages}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        // Each case gets its own folder, so the ".damaged-" count sees only that case's file.
        const std::string file = data.Write(TNoteStore::kFileName, c.bytes);
        TNoteStore store;
        ASSERT_TRUE(store.Open(file)) << store.Error();
        EXPECT_NE(store.Notice().find("已损坏"), std::string::npos);
        EXPECT_TRUE(store.AllMarks().empty());
        // The damaged bytes are kept whole beside the new file.
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(data.Path())) {
            if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
            ++aside;
            EXPECT_EQ(ReadFile(entry.path().string()), c.bytes);
            EXPECT_NE(store.Notice().find(entry.path().filename().string()), std::string::npos);
        }
        EXPECT_EQ(aside, 1);
        TMark m = MarkOn("/a.wdx", "one.htm", 1, 3);
        // The fresh file takes new marks, and reopening it reports no damage.
        EXPECT_TRUE(store.Add(m));
        TNoteStore again;
        ASSERT_TRUE(again.Open(file));
        EXPECT_TRUE(again.Notice().empty());
        EXPECT_EQ(again.AllMarks().size(), 1u);
    }
}

TEST(NoteStore, FullDiskLosesNothingSaved) {
    TempDir dir;
    // A 256k tmpfs is mounted over the temporary folder; the test is skipped when it cannot be
    // mounted.
    TmpfsMount disk(dir.Path().string(), "256k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string file = dir.File(TNoteStore::kFileName);
    TNoteStore store;
    ASSERT_TRUE(store.Open(file));
    std::vector<TMark> saved;
    for (int i = 0; i < 5; ++i) {
        TMark m = MarkOn("/a.wdx", "one.htm", static_cast<size_t>(i), static_cast<size_t>(i) + 3);
        m.Note = "笔记 " + std::to_string(i);
        ASSERT_TRUE(store.Add(m));
        saved.push_back(m);
    }
    ASSERT_TRUE(disk.Fill(0));
    // Writes now fail, whole: neither a new mark nor a longer note half-written.
    bool failed = false;
    for (int i = 0; i < 50 && !failed; ++i) {
        TMark m = MarkOn("/a.wdx", "two.htm", 1, 3);
        m.Note = std::string(8000, 'z');
        // Adds that still fit are kept in saved, since they too must survive.
        if (store.Add(m)) {
            saved.push_back(m);
        } else {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(store.Error().empty());
    TMark edited = saved[0];
    edited.Note = std::string(100000, 'e');
    // A note of 100000 bytes cannot be written on the full disk, so Update fails.
    EXPECT_FALSE(store.Update(edited));

    TNoteStore reopened;
    ASSERT_TRUE(reopened.Open(file)) << reopened.Error();
    EXPECT_TRUE(reopened.Notice().empty());
    const auto marks = reopened.MarksOf("/a.wdx");
    // Every mark saved before and after the fill comes back in the order added, with the same Id,
    // note and quote.
    ASSERT_EQ(marks.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(marks[i].Id, saved[i].Id);
        EXPECT_EQ(marks[i].Note, saved[i].Note);
        EXPECT_EQ(marks[i].Quote.Exact, saved[i].Quote.Exact);
    }
}

// A writer killed while it stores marks one after another: every mark it reported saved is there, and the
// file is sound.
TEST(NoteStore, WriterKilledLosesNothingItReportedSaved) {
    TempDir dir;
    const std::string file = dir.File(TNoteStore::kFileName);
    // The child writes each Id to the pipe only after Add has returned true, so every Id read is
    // one reported saved.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        TNoteStore store;
        if (!store.Open(file)) ::_exit(2);
        for (int i = 0;; ++i) {
            TMark m = MarkOn("/a.wdx", "one.htm", 1, 3);
            m.Note = std::string(3000, 'k') + std::to_string(i);
            if (!store.Add(m)) ::_exit(3);
            const int64_t id = m.Id;
            if (::write(fds[1], &id, sizeof id) != sizeof id) ::_exit(4);
        }
    }
    ::close(fds[1]);
    std::vector<int64_t> reported;
    int64_t id = 0;
    // The loop stops at 40 Ids or when the pipe closes because the child exited early; in the
    // latter case the count check below fails.
    while (reported.size() < 40 && ::read(fds[0], &id, sizeof id) == sizeof id)
        reported.push_back(id);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_EQ(reported.size(), 40u);
    TNoteStore store;
    ASSERT_TRUE(store.Open(file)) << store.Error();
    // An empty notice means the file was not judged damaged and was not set aside.
    EXPECT_TRUE(store.Notice().empty());
    for (const int64_t saved : reported)
        EXPECT_TRUE(store.Find(saved)) << saved;
}

} // namespace
} // namespace wdx::test
