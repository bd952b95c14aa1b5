/*
 * Chooses the Content-Type for a served book address from its extension and, for HTML, from the
 * charset its markup declares. DeclaredCharset looks only at the first 4096 bytes. It runs a cheap
 * scan for "charset=" first, and only a hit leads to a lower-cased copy searched tag by tag. Any
 * page that declares nothing counts as GBK. So do other text types, and unknown extensions fall
 * back to HTML sniffing or to a binary type.
 */
#include "book/ContentType.h"

#include "common/AnsiCodec.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace wdx {

namespace {

// Whether "charset=" stands in the text in any letter case. Most pages declare nothing, and the full-text
// search asks this of every record it reads: the '=' signs are found at memchr's speed, with no copy.
bool MentionsCharset(std::string_view text) {
    // The first '=' is looked for from index 7, so the seven bytes before each '=' always exist.
    // Only ASCII capitals are folded, so "CharSet=" matches.
    constexpr std::string_view kWord = "charset";
    for (size_t eq = text.find('=', kWord.size()); eq != std::string_view::npos;
         eq = text.find('=', eq + 1)) {
        if (std::equal(kWord.begin(), kWord.end(), text.begin() + (eq - kWord.size()),
                       [](char w, char c) { return w == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }))
            return true;
    }
    return false;
}

} // namespace

std::string DeclaredCharset(std::string_view body) {
    if (!MentionsCharset(body.substr(0, 4096))) return "GBK";
    const std::string head = AnsiLowerCase(body.substr(0, 4096));
    // The "charset=" found must lie inside this <meta> tag, before its '>' (or the text has no
    // '>'). A hit beyond that tag sends the loop on to the next <meta>.
    for (size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
        const size_t end = head.find('>', meta);
        const size_t cs = head.find("charset=", meta);
        if (cs == std::string::npos || (end != std::string::npos && cs > end)) continue;
        size_t i = cs + 8;
        // Skips quotes and spaces, then takes letters, digits, '-' and '_': `charset="UTF-8"`
        // gives "utf-8". An empty name goes on to the next <meta>.
        while (i < head.size() && (head[i] == '"' || head[i] == '\'' || head[i] == ' '))
            ++i;
        std::string name;
        while (i < head.size() &&
               (std::isalnum(static_cast<unsigned char>(head[i])) || head[i] == '-' || head[i] == '_'))
            name += head[i++];
        if (!name.empty()) return name;
    }
    return "GBK";
}

// Only the lower-cased spellings "utf-8" and "utf8" count; other aliases do not.
bool DeclaresUtf8(std::string_view body) {
    const std::string name = DeclaredCharset(body);
    return name == "utf-8" || name == "utf8";
}

std::string ContentTypeFor(const std::string& address, const std::string& body) {
    // Query and fragment are cut first. A dot before the last slash gives no extension:
    // "img/x.PNG?v=1" gives "png", "a.b/c" gives none.
    std::string path = address.substr(0, address.find_first_of("?#"));
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? std::string()
                                : AnsiLowerCase(path.substr(dot + 1));
    static const std::map<std::string, std::string> kTypes = {{"css", "text/css"},
                                                              {"js", "text/javascript"},
                                                              {"txt", "text/plain"},
                                                              {"xml", "text/xml"},
                                                              {"gif", "image/gif"},
                                                              {"jpg", "image/jpeg"},
                                                              {"jpeg", "image/jpeg"},
                                                              {"png", "image/png"},
                                                              {"bmp", "image/bmp"},
                                                              {"ico", "image/x-icon"},
                                                              {"svg", "image/svg+xml"},
                                                              {"webp", "image/webp"},
                                                              {"xhtml", "application/xhtml+xml"},
                                                              {"swf", "application/x-shockwave-flash"},
                                                              {"zip", "application/zip"},
                                                              {"pdf", "application/pdf"}};
    // Sniffing applies only when the extension is not in the table (an empty one included): a body
    // starting "<html" in any case is served as HTML.
    const bool looksHtml = AnsiLowerCase(body.substr(0, 5)) == "<html";
    if (ext == "htm" || ext == "html" || (kTypes.find(ext) == kTypes.end() && looksHtml))
        return "text/html;charset=" + DeclaredCharset(body);
    auto it = kTypes.find(ext);
    if (it == kTypes.end()) return "application/octet-stream";
    // Types under "text/" get GBK. "css" gives "text/css;charset=GBK", while "xhtml" and the image
    // types carry no charset.
    if (it->second.rfind("text/", 0) == 0) return it->second + ";charset=GBK";
    return it->second;
}

} // namespace wdx
