#pragma once
// Bookmarks of a book, without widgets: where they are stored, how long their texts may be, and the
// anchor a page gives and the address an anchor leads to. Texts are GBK byte strings. No GUI toolkit.
#include <memory>
#include <string>
#include <string_view>

namespace wdx {

struct TBookmarkItem {
    std::string Title;  // at most 255 bytes
    std::string Anchor; // a path inside the book (after "wdx://reader/") or a full address; at most 255 bytes
    // How far the page was scrolled when the bookmark was made (CSS pixels).
    int ScrollX = 0;
    int ScrollY = 0;
};

// A line of the bookmark list: the title shown and the bookmark it owns.
struct TBookmarkLine {
    std::string Text;
    std::unique_ptr<TBookmarkItem> Owned;
    TBookmarkItem* Item = nullptr;
    explicit TBookmarkLine(TBookmarkItem bookmark)
        : Text(bookmark.Title), Owned(std::make_unique<TBookmarkItem>(std::move(bookmark))),
          Item(Owned.get()) {}
};

inline constexpr const char* kBookmarkCountName = "MaskerCount";
inline constexpr std::size_t kShortStringMax = 255;

// "Software\WDXReader3\" + the book file's name without folder and extension. Books of one file name
// share one key. A file named only by its extension (".wdx") keeps the extension as its name, so its
// bookmarks never land among the program's own settings.
std::string BookmarkKey(std::string_view bookPath);
// "BookName" + i and "BookAnchor" + i; "BookScrollX" + i and "BookScrollY" + i, where the page was scrolled.
std::string BookNameValue(int index);
std::string BookAnchorValue(int index);
std::string BookScrollXValue(int index);
std::string BookScrollYValue(int index);

// At most 255 bytes, cut before a double-byte character that would not fit whole.
std::string CutShortString(std::string_view text);

// The anchor of a completed page: a book page's address without "wdx://reader/" and without a "?key="
// search suffix; any other address whole.
std::string BookmarkAnchor(std::string_view address);
// A bookmark can be added for a page that can be reached again by its address: not for a missing one,
// nor for "about:blank", where the reader writes its generated pages.
bool CanBookmark(std::string_view anchor);
// Where an anchor leads: itself when it holds "://", else the book page "wdx://reader/" + anchor.
std::string BookmarkAddress(std::string_view anchor);

} // namespace wdx
