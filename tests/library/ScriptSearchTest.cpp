// The full-text search with both scripts alike and with the exact comparison, through the index and
// without it, against a plain reading of every page's characters, over GBK and UTF-8 books.
#include "book/BookWriter.h"
#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "common/ScriptFold.h"
#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"
#include "library/BookSearch.h"
#include "library/IndexedBook.h"
#include "support/SearchFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace wdx;
using namespace wdx::test;

namespace {

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return GbkToUtf16(Utf8ToGbk(utf8));
}

// A character as the search compares it, counted by characters rather than bytes.
std::u16string Compared(std::u16string text, bool fold) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (fold) c = FoldScriptChar(c);
    }
    return text;
}

// The records that have the key among their characters, every record read and decoded whole.
std::vector<int32_t> ReadEveryPage(Book& b, const std::string& keyUtf8, bool fold) {
    const std::u16string key = Compared(Utf8ToUtf16(keyUtf8), fold);
    std::vector<int32_t> found;
    for (int32_t n = 2; n < b.Reader().Header.EntryCount; ++n) {
        std::string page;
        if (!b.Reader().ReadDataByString(n, page)) continue;
        // Pages of these books hold only characters GBK has, so both charsets come through GBK whole.
        const std::u16string text = Compared(GbkToUtf16(DeclaresUtf8(page) ? Utf8ToGbk(page) : page), fold);
        if (text.find(key) != std::u16string::npos) found.push_back(n);
    }
    return found;
}

std::vector<int32_t> Records(const std::vector<TSearchHit>& hits) {
    std::vector<int32_t> records;
    for (const TSearchHit& h : hits)
        records.push_back(h.RecordNo);
    return records;
}

std::vector<Page> MixedScriptPages() {
    const std::vector<std::string> texts = {"西湖龙井产于杭州",   "西湖龍井產於杭州",   "中华人民共和国国歌",
                                            "中華人民共和國國歌", "说明书 Python 手册", "說明書 PYTHON 手冊",
                                            "龙与龍 两种写法",    "没有关键字的一页"};
    std::vector<Page> pages;
    for (size_t i = 0; i < 120; ++i) {
        const std::string& text = texts[i % texts.size()];
        Page p;
        if (i % 3 == 0)
            p.Body = "<html><head><meta charset=\"utf-8\"></head><body>" + text + "</body></html>";
        else
            p.Body = Utf8ToGbk("<html><body><p>" + text + "</p></body></html>");
        pages.push_back(std::move(p));
    }
    return pages;
}

// Every HTML page of the Chinese edition of the Debian reference manual, when the system has it.
std::vector<Page> DebianReferencePages() {
    std::vector<Page> pages;
    const std::filesystem::path folder = "/usr/share/debian-reference";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().string().ends_with(".zh-cn.html")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        pages.push_back({body.str()});
    }
    return pages;
}

struct KeyCase {
    const char* Key; // UTF-8
};

// Each key through the index and without it, both ways, equals the plain reading of every page.
void ExpectEveryWayAgrees(Book& b, const std::vector<const char*>& keys, int& narrowed) {
    TempDir cache;
    const std::atomic<bool> stop{false};
    ASSERT_EQ(BuildBookIndex(cache.Path().string(), b.Reader(), stop), TIndexBuild::Built);
    auto index = TBookIndex::Open(cache.Path().string(), b.Reader());
    ASSERT_NE(index, nullptr);
    for (const char* key : keys)
        for (const bool fold : {false, true}) {
            SCOPED_TRACE(std::string(key) + (fold ? " folded" : " exact"));
            const std::string typed = Utf8ToGbk(key);
            const std::vector<int32_t> expected = ReadEveryPage(b, key, fold);
            EXPECT_EQ(Records(SearchBook(b.Reader(), *b.server.Items(), typed, nullptr, fold)), expected);
            EXPECT_EQ(Records(SearchBook(b.Reader(), *b.server.Items(), typed, index.get(), fold)), expected);
            TRecordCandidates candidates;
            if (index->Candidates(SearchKeyOf(FullSearchKey(typed), fold), candidates) &&
                static_cast<int32_t>(candidates.Candidates.size()) < b.Reader().Header.EntryCount - 2)
                ++narrowed;
        }
}

TEST(ScriptSearch, MixedScriptsInGbkAndUtf8Pages) {
    Book b(MixedScriptPages());
    int narrowed = 0;
    ExpectEveryWayAgrees(b,
                         {"龙井", "龍井", "龍井產", "中华人民共和国国歌", "中華人民共和國國歌", "说明书",
                          "python", "PYTHON 手冊", "龙", "龍", "两种", "关键字"},
                         narrowed);
    // The index, not a reading of every record, answered most of them in both ways.
    EXPECT_GE(narrowed, 16);
}

TEST(ScriptSearch, FoldedKeysFindBothScriptsOnly) {
    Book b(MixedScriptPages());
    const auto folded = Records(SearchBook(b.Reader(), *b.server.Items(), Utf8ToGbk("龍井"), nullptr, true));
    const auto simplified =
        Records(SearchBook(b.Reader(), *b.server.Items(), Utf8ToGbk("龙井"), nullptr, false));
    const auto traditional =
        Records(SearchBook(b.Reader(), *b.server.Items(), Utf8ToGbk("龍井"), nullptr, false));
    std::vector<int32_t> both;
    std::set_union(simplified.begin(), simplified.end(), traditional.begin(), traditional.end(),
                   std::back_inserter(both));
    EXPECT_EQ(folded, both);
    EXPECT_FALSE(simplified.empty());
    EXPECT_FALSE(traditional.empty());
    EXPECT_NE(simplified, traditional);
}

TEST(ScriptSearch, DebianReferenceManual) {
    std::vector<Page> pages = DebianReferencePages();
    if (pages.empty()) GTEST_SKIP() << "debian-reference-zh-cn is not installed";
    Book b(pages);
    int narrowed = 0;
    ExpectEveryWayAgrees(
        b, {"软件包", "軟件包", "系統管理", "文件系统", "debian", "apt-get", "網絡", "内核模块"}, narrowed);
    EXPECT_GE(narrowed, 4);
}

} // namespace
