/*
 * Builds the reader's own HTML pages as GBK byte strings. Fixed templates are converted from UTF-8
 * once, on first use, and Fill puts in values that have been HTML-escaped. HomePageHtml walks the
 * address items from newest to oldest and sorts each into a book row or a web row, then drops the
 * two row texts into the home template. PropertiesPageHtml fills the properties template from the
 * book's header and version fields. PathFileName and DosDateTimeText provide a path's last part
 * and a readable creation time.
 */
#include "window/HomePage.h"

#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/TextUtils.h"
#include "webview/ColorText.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>

namespace wdx {
namespace {

// The page templates, written in UTF-8 here and turned into GBK once. "%s" takes the next value,
// "%%" stands for one "%".
const std::string& HomeTemplate() {
    // A function-local static: the GBK conversion runs on the first call only, and every later
    // call returns the same string. It has five "%s": the resource link, the home link, the maker
    // name, then the book rows and the web rows.
    static const std::string text =
        Utf8ToGbk("<html><head><title>首页</title>\r\n"
                  "</head><body style=\"margin-top:0px; font-size:13px;background:;BORDER: #CEDBFF 1px "
                  "solid;LINE-HEIGHT:120%%;\">\r\n"
                  "<table border=0 width=\"100%%\" align=\"center\">\r\n"
                  "<tr><td valign=\"top\">\r\n"
                  "<table width=\"100%%\" border=0 style=\"font-size:11px;\"><tr><td align=\"left\">\r\n"
                  "<A href=\"%s\" style=\"font-size:14px\">更多资源</a>&nbsp;&nbsp;\r\n"
                  "<A href=\"%s\" style=\"font-size:14px\">%s主页</a></td>\r\n"
                  "<td align=\"right\"><A href=\"open:(help)\">帮助</a></td>\r\n"
                  "</tr></table></td> </tr> <tr><td><BR><BR>\r\n"
                  "<table width=\"80%%\" style=\"font-size:12px;\" align=\"center\" border=0>\r\n"
                  "<tr><td valign=\"top\" align=\"Left\"><a href=\"open:(wdx)\" "
                  "title=\"单击这里，打开WDX文件\"><b>打开文档<b></a><BR><BR></td></tr>\r\n"
                  "<tr><td valign=\"top\" align=\"Left\"><b>WDX文件历史记录：\r\n"
                  "<a href=\"clear:(wdx)\" title=\"清空文件历史记录\">清空</a>\r\n"
                  "<br><table width=\"100%%\"  style=\"font-size:13px;\" border=0>%s</table></td>\r\n"
                  "<td valign=\"top\" align=\"Left\"><b>浏览器历史记录：<b>  \r\n"
                  "<a href=\"clear:(url)\" title=\"清空浏览器历史记录\">清空</a>\r\n"
                  "<br><table width=\"100%%\"  style=\"font-size:13px;\" border=0>%s</table> </td> </tr>\r\n"
                  "</td></tr></table></td> </tr>\r\n"
                  "</table></body></html>");
    return text;
}

// One row each; rows are appended after the ones made so far.
const std::string& BookRowTemplate() {
    // Five placeholders: the link target, its title, the shown name, the comment link and the name
    // inside the comment's title.
    static const std::string text =
        Utf8ToGbk("<tr><td><A  HREF=\"open://|%s|\" title=\"%s\">%s </a> &nbsp;&nbsp;&nbsp;&nbsp;<a "
                  "href=\"commnet://|%s|\" title=\"对[%s]文档的评论\">评论</a></td> </tr>");
    return text;
}

const std::string& WebRowTemplate() {
    // ASCII only, so it needs no conversion to GBK. Three placeholders: link target, title, shown
    // text.
    static const std::string text = "<tr><td><A  HREF=\"open://|%s|\" title=\"%s\">%s </a></td> </tr>";
    return text;
}

const std::string& PropertiesTemplate() {
    // Fourteen placeholders, filled in the order of PropertiesPageHtml's value list.
    static const std::string text =
        Utf8ToGbk("<html><head><title>%s 的属性</title></head><body bgcolor=\"%s\" >\r\n"
                  "<table width=\"80%%\" align=\"center\" style=\"font-size:14px\">\r\n"
                  "<tr><td style=\"color:blue\">%s 的属性</td></tr>\r\n"
                  "<tr><td>文档路径：%s</td></tr>\r\n"
                  "<tr><td>文档主题：%s</td></tr>\r\n"
                  "<tr><td>文档版本：%s</td></tr>\r\n"
                  "<tr><td>文档校验：%s</td></tr>\r\n"
                  "<tr><td>创建日期：%s</td></tr>\r\n"
                  "<tr><td>原版作者：%s</td></tr>\r\n"
                  "<tr><td>制作作者：%s</td></tr>\r\n"
                  "<tr><td>可否修改：%s</td></tr>\r\n"
                  "<tr><td>可否打印：%s</td></tr>\r\n"
                  "<tr><td>可否复制：%s</td></tr>\r\n"
                  "<tr><td>文档备注：%s</td></tr>\r\n"
                  "</table>\r\n"
                  "</body></html>");
    return text;
}

// Fills a template in one pass, so a "%" inside a value is never read as a placeholder. "%" is below
// the GBK trail-byte range, so every "%" byte of a GBK template is a character of its own.
std::string Fill(const std::string& templ, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(templ.size() + 256);
    auto next = values.begin();
    // Example: template "a%%b%sc" with the single value "X" gives "a%bXc". A "%s" beyond the last
    // value is dropped; a "%" followed by anything else, or standing at the very end, is copied
    // unchanged.
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '%' && i + 1 < templ.size()) {
            if (templ[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (templ[i + 1] == 's') {
                if (next != values.end()) out.append(*next++);
                ++i;
                continue;
            }
        }
        out += templ[i];
    }
    return out;
}

bool IsBookAddress(const std::string& item) {
    const size_t dot = item.rfind('.'); // '.' is never a GBK trail byte
    // Example: "D:\books\Story.WDX" gives ".WDX", which lowercases to ".wdx", so it is a book. An
    // item with no dot is never a book.
    return dot != std::string::npos && AnsiLowerCase(std::string_view(item).substr(dot)) == ".wdx";
}

// Any nonzero flag counts as True.
const char* BoolText(uint8_t flag) {
    return flag ? "True" : "False";
}

} // namespace

std::string PathFileName(std::string_view path) {
    // Walk by characters: a GBK trail byte may be 0x5C ('\') inside a folder or file name.
    size_t nameStart = 0;
    for (size_t i = 0; i < path.size();) {
        // A double-byte character advances two bytes at once, so only a one-byte character can be
        // taken as a separator. Example: in "dir\a.wdx" the separator at byte 3 moves the start to
        // 4 and the result is "a.wdx"; a path with no separator comes back whole.
        const size_t len = GbkCharLength(path, i);
        if (len == 1 && (path[i] == '\\' || path[i] == '/')) nameStart = i + 1;
        i += len;
    }
    return std::string(path.substr(nameStart));
}

std::string DosDateTimeText(std::uint32_t dosDateTime) {
    // Date bits from high to low: years since 1980 (7), month (4), day (5). Time bits: hours (5),
    // minutes (6), seconds divided by two (5).
    const unsigned date = dosDateTime >> 16;
    const unsigned time = dosDateTime & 0xFFFFu;
    const std::chrono::year_month_day day{std::chrono::year(1980 + static_cast<int>(date >> 9)),
                                          std::chrono::month((date >> 5) & 0xFu),
                                          std::chrono::day(date & 0x1Fu)};
    const unsigned hour = time >> 11, minute = (time >> 5) & 0x3Fu, second = (time & 0x1Fu) * 2;
    // Example: 0 decodes to month 0 and day 0, which year_month_day::ok rejects, so the text is
    // empty. A seconds field of 30 gives 60 seconds and is rejected as well.
    if (!day.ok() || hour > 23 || minute > 59 || second > 59) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), hour, minute, second);
    return text;
}

std::string HomePageHtml(const std::vector<std::string>& addressItems, const THomePageLinks& links) {
    std::string bookRows;
    std::string webRows;
    // Reverse order puts the newest item, the last one in the list, at the top of each column.
    for (auto it = addressItems.rbegin(); it != addressItems.rend(); ++it) {
        const std::string& item = *it;
        // Items are a book's file name or an address a page chose: markup in them stays text.
        const std::string html = HtmlEscape(item);
        if (IsBookAddress(item)) {
            const std::string name = PathFileName(item);
            bookRows += Fill(BookRowTemplate(),
                             {html, html, HtmlEscape(TruncateText(name, 46, "..")), html, HtmlEscape(name)});
        } else if (item != "about:blank") {
            webRows += Fill(WebRowTemplate(), {html, html, HtmlEscape(TruncateText(item, 42, ".."))});
        }
    }
    // The maker's links are escaped like the items, since they land inside attributes too.
    return Fill(HomeTemplate(), {HtmlEscape(links.ResourceUrl), HtmlEscape(links.HomeUrl),
                                 HtmlEscape(links.MakerName), bookRows, webRows});
}

std::string PropertiesPageHtml(const TWDXManage& book) {
    // The reader holds the file system's name (UTF-8); the page is GBK.
    const std::string path = Utf8ToGbk(book.FileName());
    // PathFileName walks GBK characters, so the name is taken from the converted path and not from
    // the UTF-8 one.
    const std::string name = PathFileName(path);
    const auto& info = book.VersionInfo;
    char checksum[16];
    // Eight upper-case hex digits, zero-padded: a checksum of 0x1A2B prints as "00001A2B".
    std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(book.Header.Checksum));
    // The file name and every field are the book's (or its sender's) choice: markup in them stays text.
    const std::string htmlName = HtmlEscape(name);
    return Fill(PropertiesTemplate(),
                {htmlName, ColorToHtml(0xFFFFFFu), htmlName, HtmlEscape(path), HtmlEscape(ShortStr(info.Title)),
                 std::to_string(info.Version), checksum, DosDateTimeText(info.CreateTime),
                 HtmlEscape(ShortStr(info.Author)), HtmlEscape(ShortStr(info.Maker)),
                 BoolText(book.Header.CanModify), BoolText(book.Header.CanPrint), BoolText(book.Header.CanCopy),
                 HtmlEscape(ShortStr(info.Remark))});
}

} // namespace wdx
