#include "book/PathHelpers.h"

#include <algorithm>

namespace wdx {

std::string AsciiLower(std::string_view s) {
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

void ReplaceChar(std::string& s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
}

namespace {

// The first place of needle (lower-case ASCII) in text, ASCII letters compared without case; npos if none.
size_t FindAsciiNoCase(std::string_view text, std::string_view needle) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [&](char a, char b) { return lower(a) == b; });
    return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

} // namespace

size_t AnchorStart(std::string_view address) {
    // Every marker ends with "#": most addresses are done without a search.
    if (address.find('#') == std::string_view::npos) return std::string_view::npos;
    for (std::string_view marker : {".htm#", ".html#"})
        if (const size_t pos = FindAsciiNoCase(address, marker); pos != std::string_view::npos)
            return pos + marker.size();
    if (FindAsciiNoCase(address, "about:") == std::string_view::npos) return std::string_view::npos;
    return address.find('#') + 1;
}

std::string AnchorOf(std::string_view address) {
    const size_t start = AnchorStart(address);
    return start == std::string_view::npos ? std::string() : std::string(address.substr(start));
}

std::string UrlLastSegment(std::string_view address) {
    // Byte-wise on purpose: addresses may arrive UTF-8 encoded, where a GBK walk would misread them.
    const size_t slash = address.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

std::u16string Utf8ToWide(std::string_view bytes) {
    std::u16string result;
    result.reserve(bytes.size());
    const auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t left = bytes.size() - pos;
        const unsigned first = at(pos);
        if (first < 0x80) {
            result += static_cast<char16_t>(first);
            pos += 1;
        } else if ((first & 0xE0) == 0xC0) {
            if (left < 2) break;
            result += static_cast<char16_t>(((first & 0x1F) << 6) | (at(pos + 1) & 0x3F));
            pos += 2;
        } else {
            // Three-byte leads, and leniently every other byte (continuation bytes, four-byte leads).
            if (left < 3) break;
            result += static_cast<char16_t>(((first & 0x0F) << 12) | ((at(pos + 1) & 0x3F) << 6) |
                                            (at(pos + 2) & 0x3F));
            pos += 3;
        }
    }
    return result;
}

} // namespace wdx
