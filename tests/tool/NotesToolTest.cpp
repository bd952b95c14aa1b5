// `wdx notes`: a book's highlights and notes from the command line, for a normal, a no-copy and a password
// book.
#include "common/AnsiCodec.h"
#include "library/NoteStore.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// The page's text in UTF-16, where quote positions are counted: "燕子在屋檐" begins at index 5, after
// the four characters and the comma before it.
const std::u16string kText = u"春天来了，燕子在屋檐下做窝。";

// Packs a one-page book and stores a highlight with a note on its page in `data`.
std::string BookWithMark(const TempDir& dir, const std::string& name, std::vector<std::string> options,
                         const std::string& data, const std::string& password = "") {
    // The page body repeats kText so that the offsets taken from kText fall on the same characters
    // in the packed page.
    dir.Write(name + "/index.htm", Utf8ToGbk("<html><head><title>第一章 春天</title></head><body>"
                                             "春天来了，燕子在屋檐下做窝。</body></html>"));
    const std::string book = dir.File(name + ".wdx");
    std::vector<std::string> args = {"pack", dir.File(name), book, "--title", "燕子书", "--author", "某人"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Wdx(args).status, 0);
    TNoteStore store;
    // All three books store their marks in the one note store under `data`, so each `notes` run
    // must pick out its own book's marks by BookKey.
    EXPECT_TRUE(store.Open(data + "/" + TNoteStore::kFileName)) << store.Error();
    TMark m;
    m.Book = BookKey(book);
    m.Page = PageKey("index.htm");
    const size_t start = kText.find(u"燕子在屋檐");
    m.Quote = QuoteOf(kText, start, start + 5);
    // For a password book the quote is stored as a digest made with the password's GBK bytes, so
    // its words never appear in the output.
    if (!password.empty()) m.Quote = DigestOf(m.Quote, Utf8ToGbk(password));
    m.Note = "读到这里想起了家乡";
    EXPECT_TRUE(store.Add(m));
    return book;
}

} // namespace

TEST(WdxNotes, NormalNoCopyAndPasswordBooks) {
    TempDir dir;
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data);
    const std::string normal = BookWithMark(dir, "normal", {}, data);
    const std::string noCopy = BookWithMark(dir, "nocopy", {"--no-copy"}, data);
    const std::string locked = BookWithMark(dir, "locked", {"--password", "秘密"}, data, "秘密");

    auto r = Wdx({"notes", normal, "--data", data});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind at 0 tests a prefix: title, author, the page's title as heading, the quote, then the
    // note; what follows "*" is not checked.
    EXPECT_EQ(
        r.out.rfind("# 燕子书\n\n作者：某人\n\n## 第一章 春天\n\n> 燕子在屋檐\n\n读到这里想起了家乡\n\n*", 0),
        0u)
        << r.out;

    r = Wdx({"notes", noCopy, "--data", data, "--format", "html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("燕子在屋檐"), std::string::npos);
    EXPECT_NE(r.out.find("<h2>第一章 春天</h2>"), std::string::npos);
    EXPECT_NE(r.out.find("读到这里想起了家乡"), std::string::npos);
    // Index 5 from kText, counted from one, is character 6.
    EXPECT_NE(r.out.find("位置：第 6 字"), std::string::npos);
    EXPECT_NE(r.out.find("不允许复制"), std::string::npos);

    // The password book's notes need its password.
    r = Wdx({"notes", locked, "--data", data});
    // Without the password it fails with status 1 and prints nothing at all.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = Wdx({"notes", locked, "--data", data, "--password", "秘密"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("燕子在屋檐"), std::string::npos);
    EXPECT_NE(r.out.find("读到这里想起了家乡"), std::string::npos);
    EXPECT_NE(r.out.find("本书设有密码"), std::string::npos);

    // Another profile without notes; the default data folder from the environment; a wrong format.
    r = Wdx({"notes", normal, "--data", dir.File("empty")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("没有笔记。"), std::string::npos);
    EXPECT_EQ(Wdx({"notes", normal, "--format", "pdf"}).status, 2);
    // Status 2 marks bad arguments: an unknown format, or --data given to a command other than
    // notes.
    EXPECT_EQ(Wdx({"ls", normal, "--data", data}).status, 2);
}
