#pragma once
// The two pages the reader writes itself: the home page built from the address list and the
// properties page of the open book. Both are whole HTML texts in GBK; every inserted value is escaped for
// HTML, since file names, addresses and a book's fields may carry markup.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

class TWDXManage;

// The maker's links at the top of the home page. All values are GBK.
struct THomePageLinks {
    std::string ResourceUrl = "http://www.wdxreader.example/res"; // link "更多资源"
    std::string HomeUrl = "http://www.wdxreader.example";         // link "<MakerName>主页"
    std::string MakerName = "WDXReader";
};

// The home page for the address box's items (in list order; the newest is the last one).
// Lines are joined by CR LF, without one after the last line. Items whose extension is ".wdx"
// (any letter case) are listed as books in the left column, every other item except exactly
// "about:blank" as a web address in the right column; both columns start with the newest item.
std::string HomePageHtml(const std::vector<std::string>& addressItems, const THomePageLinks& links = {});

// The properties page of an opened book: its file name, path, descriptive fields, checksum,
// creation time and permissions.
std::string PropertiesPageHtml(const TWDXManage& book);

// The file-name part of a GBK path: the text after the last "/" or "\" that is not the trail
// byte of a double-byte character.
std::string PathFileName(std::string_view path);

// A DOS date-time (date in the high 16 bits) as "yyyy-MM-dd HH:mm:ss"; empty when it names no
// valid date or time (for example 0, which books written without a time carry).
std::string DosDateTimeText(std::uint32_t dosDateTime);

} // namespace wdx
