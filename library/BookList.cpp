/*
 * Keeps the library's folders and book rows in two vectors, with rowOf_ mapping each book path to
 * its index in books_ so that Find is one hash lookup. Put, Remove and RemoveFolder change books_
 * and must keep rowOf_ in step: Put appends a new row and records it, Remove shifts the later rows
 * down by one, and RemoveFolder rebuilds the map. Load clears everything and replays the file's
 * "F" and "B" records through AddFolder and Put; Save writes the same fields back in the order
 * Load reads them.
 */
#include "library/BookList.h"

#include "library/BookFilter.h"
#include "library/RecordFile.h"

#include <algorithm>

namespace wdx {

bool TBookList::AddFolder(const std::string& folder) {
    // An empty name or one already listed is refused, so folders_ never holds a duplicate.
    if (folder.empty() || std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return false;
    folders_.push_back(folder);
    return true;
}

bool TBookList::RemoveFolder(const std::string& folder) {
    const auto it = std::find(folders_.begin(), folders_.end(), folder);
    if (it == folders_.end()) return false;
    folders_.erase(it);
    // The prefix ends in a slash so that removing "/books" (prefix "/books/") keeps
    // "/books2/a.wdx"; a book with a nonzero LastRead stays whatever its path.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    std::erase_if(books_,
                  [&](const TBookEntry& e) { return e.LastRead == 0 && e.Book.Path.rfind(prefix, 0) == 0; });
    // Erasing from books_ moves the later rows, so the map is built again from the rows that are
    // left.
    rowOf_.clear();
    for (size_t row = 0; row < books_.size(); ++row)
        rowOf_.emplace(books_[row].Book.Path, static_cast<int>(row));
    return true;
}

int TBookList::Find(const std::string& path) const {
    const auto it = rowOf_.find(path);
    return it == rowOf_.end() ? -1 : it->second;
}

int TBookList::Put(TBookRecord book) {
    int row = Find(book.Path);
    // Only an unknown path gets a new row; a known one is overwritten in place, so its LastRead
    // survives.
    if (row < 0) {
        row = static_cast<int>(books_.size());
        rowOf_.emplace(book.Path, row);
        books_.emplace_back();
    }
    TBookEntry& entry = books_[static_cast<size_t>(row)];
    // The match key is taken before book is moved into the entry.
    entry.MatchKey = BookMatchKey(book);
    entry.Book = std::move(book);
    entry.Missing = false;
    return row;
}

void TBookList::SetMissing(const std::string& path, bool missing) {
    if (const int row = Find(path); row >= 0) books_[static_cast<size_t>(row)].Missing = missing;
}

void TBookList::SetLastRead(const std::string& path, int64_t time) {
    if (const int row = Find(path); row >= 0) books_[static_cast<size_t>(row)].LastRead = time;
}

bool TBookList::Remove(const std::string& path) {
    const int row = Find(path);
    if (row < 0) return false;
    books_.erase(books_.begin() + row);
    rowOf_.erase(path);
    // After row 3 is erased, every row above it moves up by one: row 5 becomes row 4.
    for (auto& [_, r] : rowOf_)
        if (r > row) --r;
    return true;
}

bool TBookList::Load(const std::string& file) {
    folders_.clear();
    books_.clear();
    rowOf_.clear();
    std::vector<TFields> records;
    // Everything is cleared before the read, so a failed read leaves an empty library.
    if (!ReadRecordFile(file, kFileKind, records)) return false;
    for (TFields& r : records) {
        // A record with another tag, the wrong field count or an empty path is skipped without
        // failing the load.
        if (r.size() == 2 && r[0] == "F") {
            AddFolder(r[1]);
        } else if (r.size() >= 10 && r[0] == "B" && !r[1].empty()) {
            TBookRecord book;
            book.Path = r[1];
            book.Title = std::move(r[2]);
            book.Author = std::move(r[3]);
            book.Stamp = {FieldNumber(r[4], -1), FieldNumber(r[5])};
            book.Checksum = static_cast<uint32_t>(FieldNumber(r[6]));
            book.Password = r[7] == "1";
            // Put clears Missing, so the saved LastRead and Missing are set after it.
            const int row = Put(std::move(book));
            books_[static_cast<size_t>(row)].LastRead = FieldNumber(r[8]);
            books_[static_cast<size_t>(row)].Missing = r[9] == "1";
        }
    }
    return true;
}

bool TBookList::Save(const std::string& file) const {
    std::vector<TFields> records;
    records.reserve(folders_.size() + books_.size());
    for (const std::string& folder : folders_)
        records.push_back({"F", folder});
    for (const TBookEntry& e : books_) {
        const TBookRecord& b = e.Book;
        records.push_back({"B", b.Path, b.Title, b.Author, std::to_string(b.Stamp.Size),
                           std::to_string(b.Stamp.Modified), std::to_string(b.Checksum),
                           b.Password ? "1" : "0", std::to_string(e.LastRead), e.Missing ? "1" : "0"});
    }
    return WriteRecordFile(file, kFileKind, records);
}

} // namespace wdx
