/*
 * Turns a page's HTML into the plain text a reader sees and finds a search key in it for one
 * result line. PageText strips markup byte by byte, reads character references, decodes GBK or the
 * declared UTF-8 into UTF-32 code points and collapses blanks. MakeSnippet compares a lower-cased,
 * optionally folded copy of that text of the same length, so each index found in the copy is also
 * a place in the original text. It counts the key's occurrences, cuts `context` characters either
 * side of the first, and SnippetLine joins the parts with the caller's markers.
 */
#include "book/Snippet.h"

#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "common/HtmlCharRefs.h"
#include "common/ScriptFold.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace wdx {

namespace {

constexpr std::string_view kEllipsis = "…";

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    // word must already be lower-case, since only s is lowered; at may not pass s.size(), or the
    // subtraction wraps around.
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(s[at + i]) != word[i]) return false;
    return true;
}

// The name of the tag that starts at `<` (lower-cased, without "/"), or empty.
std::string TagName(std::string_view s, size_t lt) {
    size_t i = lt + 1;
    if (i < s.size() && s[i] == '/') ++i;
    std::string name;
    // The name stops at the first character that is not a letter or digit, so "<br/>" gives "br";
    // a name is cut after 16 characters.
    while (i < s.size() && name.size() < 16 &&
           ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= '0' && s[i] <= '9')))
        name += LowerAscii(s[i++]);
    return name;
}

// Tags inside a line of text: leaving them out joins what they mark with its neighbours; any other tag
// separates words.
bool InlineTag(const std::string& name) {
    static constexpr std::array<std::string_view, 20> kInline = {
        "a",    "abbr",  "b",      "big", "cite", "code", "em", "font", "i",    "kbd",
        "span", "small", "strong", "sub", "sup",  "tt",   "u",  "var",  "mark", "q"};
    return std::find(kInline.begin(), kInline.end(), name) != kInline.end();
}

// Markup characters are all below 0x40, which no GBK trail byte and no UTF-8 byte of a longer character
// is: the markup is found byte by byte in either character set.
std::string WithoutMarkup(std::string_view s) {
    std::string text;
    text.reserve(s.size() / 2);
    size_t i = 0;
    while (i < s.size()) {
        const size_t lt = s.find('<', i);
        text.append(s.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
        if (lt == std::string_view::npos) break;
        // An unclosed comment swallows the rest of the page; a space stands in for a comment so
        // the words on either side stay apart.
        if (s.compare(lt, 4, "<!--") == 0) {
            const size_t end = s.find("-->", lt + 4);
            i = end == std::string_view::npos ? s.size() : end + 3;
            text += ' ';
            continue;
        }
        const std::string name = TagName(s, lt);
        // With an empty name, only "</", "<!" and "<?" count as markup (a doctype, a processing
        // instruction); "a < b" and a "<" at the very end stay text.
        if (name.empty() &&
            (lt + 1 >= s.size() || (s[lt + 1] != '/' && s[lt + 1] != '!' && s[lt + 1] != '?'))) {
            text += '<'; // a "<" that starts no tag is text
            i = lt + 1;
            continue;
        }
        const size_t gt = s.find('>', lt);
        i = gt == std::string_view::npos ? s.size() : gt + 1;
        // Only an opening tag starts the skip; a stray "</script>" is just a tag to drop.
        if (s[lt + 1] != '/' && (name == "script" || name == "style" || name == "title")) {
            // Their content is no text of the page: up to the closing tag, or the end.
            const std::string close = "</" + name;
            size_t at = i;
            // Jumps from one "<" to the next until one starts the closing tag in any case, which
            // works because close is built lower-case.
            while (at < s.size() && !StartsWithNoCase(s, at, close))
                at = s.find('<', at + 1) == std::string_view::npos ? s.size() : s.find('<', at + 1);
            const size_t gt2 = at < s.size() ? s.find('>', at) : std::string_view::npos;
            i = gt2 == std::string_view::npos ? s.size() : gt2 + 1;
        }
        // "<b>wo</b>rd" gives "word", while "a<br>b" gives "a b", since br is not inline.
        if (!InlineTag(name)) text += ' ';
    }
    return text;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Length from the lead byte: 0 for a continuation byte or a byte 0xF8 and above, which
        // fails the sequence below.
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = length > 0 && i + length <= s.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // A bad or truncated sequence yields U+FFFD and moves on by one byte, so decoding picks up
        // again at the next lead byte.
        out += ok ? c : U'\uFFFD';
        i += ok ? length : 1;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (const char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

bool Blank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\u00A0';
}

std::u32string PageText(std::string_view page) {
    const std::string stripped = WithoutMarkup(page);
    // The charset is judged on the raw page, because a declaration inside a tag is gone from the
    // stripped text; references are read in the page's own charset before conversion.
    const std::u32string wide = DeclaresUtf8(page) ? DecodeUtf8(DecodeCharRefsUtf8(stripped))
                                                   : DecodeUtf8(GbkToUtf8(DecodeCharRefsGbk(stripped)));
    std::u32string text;
    text.reserve(wide.size());
    // Leading blanks are dropped because text is still empty, and a run of blanks becomes one
    // space: "  a \n\t b " turns into "a b" once the trailing space goes at the end.
    for (const char32_t c : wide) {
        if (!Blank(c))
            text += c;
        else if (!text.empty() && text.back() != U' ')
            text += U' ';
    }
    if (!text.empty() && text.back() == U' ') text.pop_back();
    return text;
}

char32_t Compared(char32_t c, bool fold) {
    // Only ASCII letters are lowered; folding takes BMP characters alone, since FoldScriptChar
    // works on one UTF-16 unit.
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (fold && c < 0x10000) return FoldScriptChar(static_cast<char16_t>(c));
    return c;
}

} // namespace

std::string PageTextUtf8(std::string_view page) {
    return EncodeUtf8(PageText(page));
}

TSnippet MakeSnippet(std::string_view page, const TSearchKey& key, size_t context) {
    const std::u32string text = PageText(page);
    const std::u32string wanted = DecodeUtf8(key.Utf8); // lower-cased, and folded when the key folds
    // Compared maps each character to exactly one, so compared and text keep the same length and
    // the same indices.
    std::u32string compared(text.size(), U'\0');
    std::transform(text.begin(), text.end(), compared.begin(),
                   [fold = key.FoldScript](char32_t c) { return Compared(c, fold); });
    TSnippet snippet;
    size_t first = std::u32string::npos;
    if (!wanted.empty())
        for (size_t at = compared.find(wanted); at != std::u32string::npos;
             at = compared.find(wanted, at + wanted.size())) {
            if (first == std::u32string::npos) first = at;
            ++snippet.Count;
        }
    // Without a hit both ends are 0, Hit stays empty and After takes up to 2 * context characters
    // from the text's start.
    const size_t hitStart = first == std::u32string::npos ? 0 : first;
    const size_t hitEnd = first == std::u32string::npos ? 0 : first + wanted.size();
    // With context 30 and a 4-character hit at 100: from is 70 and to is 134, trimmed to the
    // text's size.
    size_t from = hitStart > context ? hitStart - context : 0;
    size_t to = std::min(text.size(), hitEnd + (first == std::u32string::npos ? 2 * context : context));
    // A blank next to the "…" says nothing.
    if (from > 0)
        while (from < hitStart && text[from] == U' ')
            ++from;
    if (to < text.size())
        while (to > hitEnd && text[to - 1] == U' ')
            --to;
    snippet.Before = (from > 0 ? std::string(kEllipsis) : std::string()) +
                     EncodeUtf8(std::u32string_view(text).substr(from, hitStart - from));
    snippet.Hit = EncodeUtf8(std::u32string_view(text).substr(hitStart, hitEnd - hitStart));
    snippet.After = EncodeUtf8(std::u32string_view(text).substr(hitEnd, to - hitEnd)) +
                    (to < text.size() ? std::string(kEllipsis) : std::string());
    return snippet;
}

std::string SnippetLine(const TSnippet& snippet, std::string_view open, std::string_view close) {
    std::string line = snippet.Before;
    if (!snippet.Hit.empty()) line.append(open).append(snippet.Hit).append(close);
    line += snippet.After;
    // The suffix appears only when the key occurs more than once; a single hit shows no count.
    if (snippet.Count > 1) line += " 等 " + std::to_string(snippet.Count) + " 处";
    return line;
}

} // namespace wdx
