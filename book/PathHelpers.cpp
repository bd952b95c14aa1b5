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

std::string AnchorOf(std::string_view address) {
    const std::string lower = AsciiLower(address);
    std::string_view marker = ".htm#";
    size_t pos = lower.find(marker);
    if (pos == std::string::npos) {
        marker = ".html#";
        pos = lower.find(marker);
    }
    if (pos == std::string::npos && lower.find("about:") != std::string::npos) {
        marker = "#";
        pos = lower.find(marker);
    }
    if (pos == std::string::npos) return {};
    return std::string(address.substr(pos + marker.size()));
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
