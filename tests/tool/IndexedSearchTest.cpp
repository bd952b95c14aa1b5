// `wdx search --index` names each hit by the contents entry the full read names, without loading the
// contents: on a book whose records stand under several entries, with GBK titles, an entry whose item a
// resource line displaces, and anchors.
#include "book/BookWriter.h"
#include "book/FullTextSearch.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/BookIndex.h"
#include "support/TempDir.h"
#include "tool/WdxRun.h"

#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string IndexedEntry(const std::string& titleUtf8, const std::string& path, int record) {
    return "<li><param name=\"name\" value=\"" + Utf8ToGbk(titleUtf8) + "\" id=\"" + std::to_string(record) +
           "\">\n<param name=\"local\" value=\"" + path + "\">\n";
}

// Pages 2..4 hold the keys; 40 more pages hold none, so that the index proposes few enough records to be
// used. Record 2 stands under a chapter and its anchored first section, record 4 under two entries of which
// a resource line displaces the first.
std::string WriteIndexedBook(const TempDir& dir, const std::string& name, const std::string& tail) {
    TBookWriter w(TBookFields{});
    w.AddRecord(Utf8ToGbk("<html><body>荷塘月色 Lotus leaves</body></html>"));
    w.AddRecord("<html><head><meta charset=\"utf-8\"></head><body>荷塘 龙井 LOTUS</body></html>");
    w.AddRecord(Utf8ToGbk("<html><body><p>月色" + tail + " yoyo</p></body></html>"));
    w.AddRecord("body { color: red }");
    std::string toc = "<ul>\n" + IndexedEntry("第一章 总论", "ch1.htm", 2) + "<ul>\n" +
                      IndexedEntry("第一节", "ch1.htm#s1", 2) + IndexedEntry("第二节 龍井", "s2.htm", 3) +
                      "</ul>\n" + IndexedEntry("附录", "app.htm", 4) +
                      IndexedEntry("附录（续）", "app2.htm", 4) + "<li><param name=\"name\" value=\"" +
                      Utf8ToGbk("索引") + "\" id=\"-1\">\n<param name=\"local\" value=\"\">\n";
    for (int i = 0; i < 40; ++i)
        toc += IndexedEntry("第" + std::to_string(i) + "页", "p" + std::to_string(i) + ".htm",
                            w.AddRecord("<html><body>filler " + std::to_string(i) + "</body></html>"));
    toc += "<res value=\"app.htm\" id=\"4\">\n<res value=\"style.css\" id=\"5\">\n</ul>\nend\n";
    w.SetContentsText(toc);
    const std::string path = dir.File(name);
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

} // namespace

TEST(WdxTool, IndexedSearchNamesTheEntriesTheFullReadNames) {
    TempDir dir;
    const std::string a = WriteIndexedBook(dir, "a.wdx", ""), b = WriteIndexedBook(dir, "b.wdx", " 荷塘");
    const std::string index = dir.File("index");
    // The first entry of a record names it; a displaced one does not.
    EXPECT_EQ(Wdx({"search", a, "月色"}).out, "2\t第一章 总论\n4\t附录（续）\n");
    struct Case {
        std::vector<std::string> books;
        std::vector<std::string> args;
    } cases[] = {
        {{a}, {"月色"}},
        {{a}, {"荷塘"}},
        {{a}, {"lotus"}},
        {{a}, {"龍井"}},
        {{a}, {"龍井", "--fold-script"}},
        {{a}, {"荷塘", "--context", "3"}},
        {{a}, {"月色", "--fold-script", "--context", "0"}},
        {{a, b}, {"荷塘"}},
        {{b, a}, {"月色", "--context", "5"}},
        {{a}, {"无此词"}},
        {{a}, {"yoyoyo"}}, // each of its grams is in page 4, the key is in none
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"search"};
        args.insert(args.end(), c.books.begin(), c.books.end());
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto full = Wdx(args);
        ASSERT_EQ(full.status, 0) << full.err;
        args.insert(args.end(), {"--index", index});
        for (int round = 0; round < 2; ++round) { // the first run builds the indexes, the second finds them
            const auto indexed = Wdx(args);
            ASSERT_EQ(indexed.status, 0) << indexed.err;
            EXPECT_EQ(indexed.out, full.out) << c.args[0] << " " << c.books.size() << " books";
        }
    }
    // The indexes propose records for these keys, so the searches above went through them.
    TWDXManage book(a);
    book.Open();
    auto opened = TBookIndex::Open(index, book);
    ASSERT_NE(opened, nullptr);
    for (const std::string key : {"月色", "荷塘", "lotus", "yoyoyo"}) {
        TRecordCandidates candidates;
        EXPECT_TRUE(opened->Candidates(SearchKeyOf(FullSearchKey(Utf8ToGbk(key))), candidates)) << key;
        EXPECT_FALSE(candidates.Candidates.empty()) << key;
    }
}
