#pragma once
// The user's highlights and notes, for every book, in one SQLite file of the data folder. Each change is
// a transaction of its own: a reader killed at any moment, or a disk that fills up, loses nothing that was
// saved before. A damaged file is kept aside under another name and a new one started, with a message for
// the user. No GUI toolkit.
#include "library/NoteAnchor.h"
#include "library/Sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wdx {

// The highlight colours offered: the name the user sees and the page's colour.
struct TMarkColour {
    const char* Name; // UTF-8
    const char* Css;
};
inline constexpr TMarkColour kMarkColours[] = {
    {"黄色", "#fff176"}, {"绿色", "#aed581"}, {"蓝色", "#81d4fa"}, {"粉色", "#f8bbd0"}};
inline constexpr int kMarkColourCount = 4;
inline const TMarkColour& MarkColour(int index) {
    return kMarkColours[index >= 0 && index < kMarkColourCount ? index : 0];
}

struct TMark {
    int64_t Id = 0;
    std::string Book;                  // the book's identity: its file's absolute name (BookKey)
    std::string Page;                  // the page inside the book (PageKey), GBK
    TTextQuote Quote;                  // digested for a book with a password
    int Colour = 0;                    // an index into the highlight colours
    std::string Note;                  // UTF-8, empty for a plain highlight
    int64_t Created = 0, Modified = 0; // seconds since 1970
    bool Lost = false;                 // its text was not found when its page was last shown: "未能定位"
};

// A book's identity in the store: its file's absolute, normalised name (the file system's bytes).
std::string BookKey(const std::string& path);
// A page's key: the address inside the book (GBK, after the reader's base address), decoded, ASCII lower
// case, without its query and anchor.
std::string PageKey(const std::string& address);

class TNoteStore {
public:
    static constexpr const char* kFileName = "Notes.sqlite";

    TNoteStore() = default;
    TNoteStore(const TNoteStore&) = delete;
    TNoteStore& operator=(const TNoteStore&) = delete;

    // Opens the file, made when missing. A file that is not a sound notes file is renamed beside itself
    // (".damaged-" and the time) and a new one started: Notice() then tells the user so. False, with
    // Error(), when no notes file can be had at all (a folder that cannot be written, a newer format).
    bool Open(const std::string& path);
    // Opens an existing file for reading only (the command-line tool); false when there is none.
    bool OpenReadOnly(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Notice() const { return notice_; }
    const std::string& Error() const { return error_; }

    // Stores a new mark and sets its Id, Created and Modified. False (nothing stored) on failure.
    bool Add(TMark& mark);
    // Colour, note, quote and lost state of the mark with that Id; Modified becomes now when the note or
    // the colour changed.
    bool Update(TMark& mark);
    bool Remove(int64_t id);
    // The lost state of several marks of a page at once (one transaction).
    bool SetLost(const std::vector<std::pair<int64_t, bool>>& states);

    std::optional<TMark> Find(int64_t id);
    std::vector<TMark> MarksOf(const std::string& book);
    std::vector<TMark> MarksOfPage(const std::string& book, const std::string& page);
    std::vector<TMark> AllMarks();

private:
    bool OpenAt(const std::string& path, std::string& error);
    bool Prepare();
    std::vector<TMark> Select(const char* where, const std::string* book, const std::string* page);
    bool Fail(const char* what);

    TSqliteDb db_;
    std::string path_, notice_, error_;
};

} // namespace wdx
