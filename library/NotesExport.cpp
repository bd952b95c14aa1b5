/*
 * Turns one book's marks into a UTF-8 HTML page or Markdown text. TChapterIndex maps each page key
 * in the contents to the chapter's place and title. SortInReadingOrder uses it to put the marks in
 * reading order, and ExportNotes writes the book's heading, a chapter heading whenever the chapter
 * changes, and one entry per mark. Quoted text appears only under TQuotePolicy::Quote; otherwise
 * each entry shows its position instead.
 */
#include "library/NotesExport.h"

#include "common/HtmlCharRefs.h"

#include "book/ContentsModel.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <ctime>
#include <tuple>

namespace wdx {

namespace {

// One line of text: line breaks and tabs of a title become blanks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

// Markdown: every line of a quote starts with "> ".
std::string MarkdownQuote(const std::string& text) {
    // Carriage returns are dropped and every \n is followed by "> ": "a\r\nb" becomes "> a\n> b".
    // A text that ends in a line break ends with a bare "> " line.
    std::string out = "> ";
    for (const char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "> ";
    }
    return out;
}

std::string HtmlParagraphs(const std::string& text) {
    // Escaping comes before the <br> tags are added, so the tags themselves stay unescaped.
    // "a\r\nb" becomes "a<br>\nb".
    std::string out = HtmlEscape(text);
    std::string br;
    for (const char c : out) {
        if (c == '\r') continue;
        if (c == '\n')
            br += "<br>\n";
        else
            br += c;
    }
    return br;
}

std::string PositionText(const TMark& mark) {
    // Counts from 1, so Start 0 prints as 第 1 字. The value is widened before +1, so a Start of
    // UINT32_MAX does not wrap to 0.
    return "位置：第 " + std::to_string(static_cast<uint64_t>(mark.Quote.Start) + 1) + " 字";
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out += CodePointToUtf8(c);
    }
    return out;
}

std::string NoteDateText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    // Local time to the minute, as year-month-day hour:minute.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

TChapterIndex::TChapterIndex(const TContentsModel& contents) {
    // order counts every node NodesInOrder yields, skipped ones included, so it is the node's
    // 1-based place. Nodes without data, or with RecordNo -1, have no page. try_emplace keeps the
    // first chapter for a page listed twice.
    size_t order = 0;
    for (const TContentNode* node : contents.NodesInOrder()) {
        ++order;
        if (!node->Data || node->Data->RecordNo == -1) continue;
        byPage_.try_emplace(PageKey(node->Data->PathText()), TNotesChapter{order, GbkToUtf8(node->Text)});
    }
}

const TNotesChapter* TChapterIndex::Of(const std::string& page) const {
    const auto it = byPage_.find(page);
    return it == byPage_.end() ? nullptr : &it->second;
}

void SortInReadingOrder(std::vector<TMark>& marks, const TChapterIndex& chapters) {
    // Sorts by chapter place first. Pages outside the contents get SIZE_MAX, so they come last,
    // ordered by page key among themselves. Within a page, marks sort by position hint, then by
    // Id.
    auto key = [&](const TMark& m) {
        const TNotesChapter* c = chapters.Of(m.Page);
        return std::make_tuple(c ? c->Order : SIZE_MAX, c ? std::string() : m.Page, m.Quote.Start, m.Id);
    };
    std::stable_sort(marks.begin(), marks.end(),
                     [&](const TMark& a, const TMark& b) { return key(a) < key(b); });
}

// Quote yields an empty string; ExportNotes only asks for the line when quotes are withheld.
std::string WithheldLine(TQuotePolicy policy) {
    switch (policy) {
    case TQuotePolicy::NoCopy:
        return "本书作者不允许复制，导出的笔记不含书中原文，只有章节与位置。";
    case TQuotePolicy::Password:
        return "本书设有密码，笔记中不保存书中原文，只有章节与位置。";
    case TQuotePolicy::Quote:
        break;
    }
    return {};
}

TQuotePolicy QuotePolicyOf(const TWDXManage& book) {
    // The password is checked first, so a password book that also forbids copying reports
    // Password.
    if (book.Header.PasswordCRC != kNoPasswordCRC) return TQuotePolicy::Password;
    return book.Header.CanCopy == 0 ? TQuotePolicy::NoCopy : TQuotePolicy::Quote;
}

TNotesBook NotesBookOf(const TWDXManage& book) {
    TNotesBook b;
    b.Title = GbkToUtf8(ShortStr(book.VersionInfo.Title));
    b.Author = GbkToUtf8(ShortStr(book.VersionInfo.Author));
    b.Policy = QuotePolicyOf(book);
    return b;
}

// marks is taken by value, so sorting leaves the caller's list untouched.
std::string ExportNotes(const TNotesBook& book, std::vector<TMark> marks, const TChapterIndex& chapters,
                        TNotesFormat format) {
    SortInReadingOrder(marks, chapters);
    const bool html = format == TNotesFormat::Html;
    const bool quotes = book.Policy == TQuotePolicy::Quote;
    const std::string title = OneLine(book.Title.empty() ? "未命名" : book.Title);
    const std::string author = OneLine(book.Author);
    std::string out;
    if (html) {
        out += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
               HtmlEscape(title) + " - 笔记</title>\n</head>\n<body>\n<h1>" + HtmlEscape(title) + "</h1>\n";
        if (!author.empty()) out += "<p>作者：" + HtmlEscape(author) + "</p>\n";
        if (!quotes) out += "<p><em>" + WithheldLine(book.Policy) + "</em></p>\n";
    } else {
        out += "# " + title + "\n\n";
        if (!author.empty()) out += "作者：" + author + "\n\n";
        if (!quotes) out += "*" + WithheldLine(book.Policy) + "*\n\n";
    }
    const TNotesChapter* chapter = nullptr;
    bool first = true;
    for (const TMark& m : marks) {
        const TNotesChapter* c = chapters.Of(m.Page);
        // chapter starts null, so first forces a heading even when the first mark lies outside the
        // contents. All such marks sort last and share one heading.
        if (first || c != chapter) {
            const std::string heading = c ? OneLine(c->Title) : "目录之外的页面";
            out += html ? "<h2>" + HtmlEscape(heading) + "</h2>\n" : "## " + heading + "\n\n";
            chapter = c;
            first = false;
        }
        // A digested quote's Exact is empty anyway, and an empty quote prints no quote block.
        const std::string quote = quotes ? Utf16ToUtf8(m.Quote.Exact) : std::string();
        std::string meta = NoteDateText(m.Created);
        if (!quotes) meta = PositionText(m) + " · " + meta;
        if (m.Lost) meta += " · 未能定位";
        if (html) {
            out += "<div class=\"mark\">\n";
            if (!quote.empty())
                out += "<blockquote style=\"border-left: 4px solid " + std::string(MarkColour(m.Colour).Css) +
                       "\">" + HtmlParagraphs(quote) + "</blockquote>\n";
            if (!m.Note.empty()) out += "<p>" + HtmlParagraphs(m.Note) + "</p>\n";
            out += "<p><small>" + HtmlEscape(meta) + "</small></p>\n</div>\n";
        } else {
            if (!quote.empty()) out += MarkdownQuote(quote) + "\n\n";
            if (!m.Note.empty()) out += m.Note + "\n\n";
            out += "*" + meta + "*\n\n";
        }
    }
    // With no marks, the book heading and withheld line are still written, followed by this line.
    if (marks.empty()) out += html ? "<p>没有笔记。</p>\n" : "没有笔记。\n";
    if (html) out += "</body>\n</html>\n";
    return out;
}

} // namespace wdx
