#include "window/BookmarkRules.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

namespace wdx {

namespace {

constexpr std::string_view kBookBase = "wdx://reader/";

} // namespace

std::string BookmarkKey(std::string_view bookPath) {
    std::string name = FileNameWithoutExt(bookPath);
    // When the name part comes out empty, everything after the last "\", "/" or ":" is kept
    // instead, so "C:\books\.wdx" gives ".wdx".
    if (name.empty()) {
        const size_t sep = bookPath.find_last_of("\\/:");
        name = std::string(sep == std::string_view::npos ? bookPath : bookPath.substr(sep + 1));
    }
    return "Software\\WDXReader3\\" + name;
}

std::string BookNameValue(int index) {
    return "BookName" + std::to_string(index);
}

std::string BookAnchorValue(int index) {
    return "BookAnchor" + std::to_string(index);
}

std::string BookScrollXValue(int index) {
    return "BookScrollX" + std::to_string(index);
}

std::string BookScrollYValue(int index) {
    return "BookScrollY" + std::to_string(index);
}

std::string CutShortString(std::string_view text) {
    size_t kept = 0;
    // GbkCharLength gives the byte length of the character at `kept`. With 254 bytes kept and a
    // 2-byte character next, 256 > 255 ends the loop and the result is 254 bytes long.
    while (kept < text.size()) {
        const size_t len = GbkCharLength(text, kept);
        if (kept + len > kShortStringMax) break;
        kept += len;
    }
    return std::string(text.substr(0, kept));
}

std::string BookmarkAnchor(std::string_view address) {
    // A shorter address gives a shorter substr, which cannot equal the prefix, so it is returned
    // whole.
    if (address.substr(0, kBookBase.size()) != kBookBase) return std::string(address);
    std::string_view rest = address.substr(kBookBase.size());
    const size_t key = rest.find("?key=");
    if (key != std::string_view::npos) rest = rest.substr(0, key);
    return std::string(rest);
}

bool CanBookmark(std::string_view anchor) {
    // The comparison is on the lower-cased text, so "About:Blank" is refused as well.
    return !anchor.empty() && AnsiLowerCase(anchor) != "about:blank";
}

std::string BookmarkAddress(std::string_view anchor) {
    // "://" anywhere in the anchor marks it as a full address.
    if (anchor.find("://") != std::string_view::npos) return std::string(anchor);
    return std::string(kBookBase) + std::string(anchor);
}

} // namespace wdx
