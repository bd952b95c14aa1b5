/*
 * Counts result lines by title and by title and chapter, then builds each line's shown title from
 * those counts. Every Add must come before any Shown, because Shown reads the final counts. Clear
 * resets both counts for the next book.
 */
#include "library/ResultTitles.h"

namespace wdx {

int TResultTitles::Add(const std::string& title, const std::string& chapter) {
    ++titles_[title];
    // Post-increment returns the count before this line. Adding ("Intro", "Ch1") twice returns 0
    // and then 1.
    return chapters_[{title, chapter}]++;
}

std::string TResultTitles::Shown(const std::string& title, const std::string& chapter, int place) const {
    const auto same = titles_.find(title);
    if (same == titles_.end() || same->second < 2) return title;
    std::string shown = title;
    if (!chapter.empty() && chapter != title) shown += " \xA1\xAA " + chapter; // "—" in GBK
    const auto both = chapters_.find({title, chapter});
    // A later Shown("Intro", "Ch1", 1) sees a count of 2 and appends " (B)". Place 26 and above
    // append the number, so place 26 gives " (27)".
    if (both != chapters_.end() && both->second > 1)
        shown += " (" +
                 (place < 26 ? std::string(1, static_cast<char>('A' + place)) : std::to_string(place + 1)) +
                 ")";
    return shown;
}

void TResultTitles::Clear() {
    titles_.clear();
    chapters_.clear();
}

} // namespace wdx
