#pragma once
// A book's highlights and notes written out for the user, as Markdown or HTML: the book's title and
// author, the chapters of its contents as headings, each mark's quoted text, note and date, in reading
// order. A book whose words may not leave the reader gets its notes with chapter and position only.
// No GUI toolkit.
#include "library/NoteStore.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace wdx {

struct TContentsModel;
class TWDXManage;

struct TNotesChapter {
    size_t Order = 0;  // the chapter's place in the contents
    std::string Title; // UTF-8
};

// The chapter each page of a book belongs to: the first entry of the contents that shows the page.
class TChapterIndex {
public:
    TChapterIndex() = default;
    explicit TChapterIndex(const TContentsModel& contents);
    const TNotesChapter* Of(const std::string& page) const;

private:
    std::unordered_map<std::string, TNotesChapter> byPage_;
};

// Contents order, then place in the page; pages outside the contents last, by name.
void SortInReadingOrder(std::vector<TMark>& marks, const TChapterIndex& chapters);

enum class TNotesFormat { Markdown, Html };

// Why the book's words are left out of an export (UTF-8), empty when they are not.
enum class TQuotePolicy { Quote, NoCopy, Password };
std::string WithheldLine(TQuotePolicy policy);

struct TNotesBook {
    std::string Title, Author; // UTF-8
    TQuotePolicy Policy = TQuotePolicy::Quote;
};

// Title, author and what may be quoted, from the book's header.
TNotesBook NotesBookOf(const TWDXManage& book);
// What may be kept of a book's words: none for a password book (its marks are digested), none outside the
// reader for a no-copy one.
TQuotePolicy QuotePolicyOf(const TWDXManage& book);

std::string ExportNotes(const TNotesBook& book, std::vector<TMark> marks, const TChapterIndex& chapters,
                        TNotesFormat format);

// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);
// The date and time of a moment (seconds since 1970), local time, "2026-01-31 08:05".
std::string NoteDateText(int64_t seconds);

} // namespace wdx
