#include "book/ClosedBookPage.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <cctype>

namespace wdx {

namespace {

// Every byte but letters, digits and those in `keep` as "%XX": the text can then sit between the command's
// "|" marks and in an attribute, whatever it holds.
std::string PercentEncode(std::string_view bytes, std::string_view keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

std::string ClosedBookPage(const std::string& bookFile, const std::string& page) {
    const size_t slash = bookFile.find_last_of('/');
    const std::string name = GbkToUtf8(slash == std::string::npos ? bookFile : bookFile.substr(slash + 1));
    std::string inside = page;
    while (!inside.empty() && inside[0] == '/')
        inside.erase(0, 1);
    // The page's address stays as the engine gave it, percent-encoded; whatever else it holds is encoded too.
    const std::string link =
        "open://|" + PercentEncode(bookFile, "-._~/") + "|" + PercentEncode(inside, "-._~/%?=&;,+!*()@$");
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>此书已关闭</title></head>"
           "<body style=\"margin:24px;font-size:14px\"><p>此书已关闭：<bdi>" +
           HtmlEscape(name) + "</bdi></p><p><a href=\"" + HtmlEscape(link) +
           "\">重新打开此书的这一页</a></p></body></html>";
}

} // namespace wdx
