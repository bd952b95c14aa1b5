/*
 * Tests the export of a book's marks, quoted words with optional notes, to Markdown or HTML. A
 * fixed contents tree feeds TChapterIndex, which SortInReadingOrder and ExportNotes use to group
 * marks under chapter titles. The tests check reading order, the exact Markdown layout, that a
 * no-copy or password policy keeps every quote out of both formats, HTML escaping, and UTF-16 to
 * UTF-8 conversion.
 */
#include "library/NotesExport.h"

#include "book/ContentsModel.h"
#include "common/AnsiCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace wdx::test {
namespace {

// A contents tree of three chapters; the second chapter's entry has a child that shows an anchor of its page.
struct Contents {
    TContentsModel model;
    TContentItem items[4]{};
    Contents() {
        const char* paths[] = {"one.htm", "two.htm", "two.htm#sub", "three.htm"};
        const char* titles[] = {"第一章 <开始>", "第二章", "第二章 一节", "第三章"};
        TContentNode* parent = nullptr;
        for (int i = 0; i < 4; ++i) {
            TContentItem& item = items[i];
            // Record numbers run 2 to 5 for the four entries.
            item.RecordNo = i + 2;
            // Path is length-prefixed: its first byte holds the byte count and the text follows,
            // so a path must fit in 255 bytes.
            item.Path[0] = static_cast<uint8_t>(std::strlen(paths[i]));
            std::memcpy(item.Path + 1, paths[i], item.Path[0]);
            auto node = std::make_unique<TContentNode>();
            // Titles are stored in GBK, but the expected exports show them in UTF-8, so export
            // must convert them back.
            node->Text = Utf8ToGbk(titles[i]);
            node->Data = &item;
            // Only entry 2 ("two.htm#sub") gets a parent, entry 1's node, which is set just after
            // entry 1 is added; every other entry is top level.
            item.Node = model.Add(std::move(node), i == 2 ? parent : nullptr);
            if (i == 1) parent = item.Node;
        }
    }
};

// Id, Created and Modified all take the one timestamp, and Length counts UTF-16 units of Exact, so
// u"后面的一句" gives 5.
TMark Mark(const std::string& page, uint32_t start, std::u16string exact, std::string note, int64_t created) {
    TMark m;
    m.Id = created;
    m.Book = "/b.wdx";
    m.Page = page;
    m.Quote.Exact = std::move(exact);
    m.Quote.Start = start;
    m.Quote.Length = static_cast<uint32_t>(m.Quote.Exact.size());
    m.Note = std::move(note);
    m.Created = m.Modified = created;
    return m;
}

// Out of reading order on purpose; "gone.htm" is in no contents entry.
std::vector<TMark> Marks() {
    return {Mark("three.htm", 5, u"第三章的句子", "", 1700000003),
            Mark("one.htm", 40, u"后面的一句", "第二条", 1700000002),
            Mark("one.htm", 4, u"开头的一句\n跨行", "我的<b>笔记</b>", 1700000001),
            Mark("gone.htm", 0, u"目录外", "", 1700000004)};
}

// Expected order {4, 40, 5, 0}: one.htm's marks first by Start, then three.htm's, and last the
// page with no chapter.
TEST(NotesExport, ReadingOrderIsContentsThenPlace) {
    Contents c;
    const TChapterIndex chapters(c.model);
    ASSERT_NE(chapters.Of("two.htm"), nullptr);
    EXPECT_EQ(chapters.Of("two.htm")->Title, "第二章"); // the first entry that shows the page
    // An entry with an anchor does not make its path a page key.
    EXPECT_EQ(chapters.Of("two.htm#sub"), nullptr);
    std::vector<TMark> marks = Marks();
    SortInReadingOrder(marks, chapters);
    std::vector<uint32_t> starts;
    for (const TMark& m : marks)
        starts.push_back(m.Quote.Start);
    EXPECT_EQ(starts, (std::vector<uint32_t>{4, 40, 5, 0}));
}

TEST(NotesExport, MarkdownHasTitleChaptersQuotesNotesAndDates) {
    Contents c;
    TNotesBook book{"书名", "作者甲", TQuotePolicy::Quote};
    std::vector<TMark> marks = Marks();
    // marks[0] is the three.htm mark; Lost adds " · 未能定位" after its date.
    marks[0].Lost = true;
    const std::string md = ExportNotes(book, marks, TChapterIndex(c.model), TNotesFormat::Markdown);
    const std::string expected =
        "# 书名\n\n作者：作者甲\n\n## 第一章 <开始>\n\n> 开头的一句\n> 跨行\n\n我的<b>笔记</b>\n\n*" +
        NoteDateText(1700000001) + "*\n\n> 后面的一句\n\n第二条\n\n*" + NoteDateText(1700000002) +
        "*\n\n## 第三章\n\n> 第三章的句子\n\n*" + NoteDateText(1700000003) +
        " · 未能定位*\n\n## 目录之外的页面\n\n> 目录外\n\n*" + NoteDateText(1700000004) + "*\n\n";
    EXPECT_EQ(md, expected);
    // The date text has the fixed width of "YYYY-MM-DD HH:MM", 16 bytes.
    EXPECT_EQ(NoteDateText(0).size(), std::strlen("1970-01-01 00:00"));
}

// Places are 1-based: Start 4 shows as "第 5 字" and Start 40 as "第 41 字". The user's own note text,
// such as "第二条", is still written.
TEST(NotesExport, WithheldWordsNeverWrittenInEitherFormat) {
    Contents c;
    for (const TQuotePolicy policy : {TQuotePolicy::NoCopy, TQuotePolicy::Password}) {
        for (const TNotesFormat format : {TNotesFormat::Markdown, TNotesFormat::Html}) {
            const std::string out =
                ExportNotes({"书名", "", policy}, Marks(), TChapterIndex(c.model), format);
            for (const char* words : {"开头的一句", "后面的一句", "第三章的句子", "目录外"})
                EXPECT_EQ(out.find(words), std::string::npos) << words;
            // Said once, at the top; every mark has its chapter and place instead.
            const std::string line = WithheldLine(policy);
            ASSERT_FALSE(line.empty());
            EXPECT_NE(out.find(line), std::string::npos);
            EXPECT_EQ(out.find(line), out.rfind(line));
            EXPECT_NE(out.find("位置：第 5 字"), std::string::npos);
            EXPECT_NE(out.find("位置：第 41 字"), std::string::npos);
            EXPECT_NE(out.find("第二条"), std::string::npos);
        }
    }
}

// The title, the author, the chapter title and the note all have <, > and & escaped. A newline
// inside a quote becomes <br> followed by a newline.
TEST(NotesExport, HtmlEscapesTheBooksAndTheUsersText) {
    Contents c;
    const std::string html = ExportNotes({"<script>alert(1)</script>", "a&b", TQuotePolicy::Quote}, Marks(),
                                         TChapterIndex(c.model), TNotesFormat::Html);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>"), std::string::npos);
    EXPECT_NE(html.find("作者：a&amp;b"), std::string::npos);
    EXPECT_NE(html.find("<h2>第一章 &lt;开始&gt;</h2>"), std::string::npos);
    EXPECT_NE(html.find("我的&lt;b&gt;笔记&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("开头的一句<br>\n跨行"), std::string::npos);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(NotesExport, Utf16ToUtf8KeepsPairsAndReplacesLoneHalves) {
    // U+1F600 comes in as a surrogate pair and must leave as one 4-byte sequence. A lone high
    // surrogate becomes U+FFFD (EF BF BD).
    EXPECT_EQ(Utf16ToUtf8(u"a中\U0001F600"), "a中\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

} // namespace
} // namespace wdx::test
