#pragma once
// Where the user left each book: the page shown and how far it was scrolled, kept per book file for a
// bounded number of books, the least recently read forgotten first.
#include "library/BookFile.h"

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace wdx {

struct TBookPosition {
    std::string Book; // the book file's absolute name
    TFileStamp Stamp; // the file as it was when the position was taken
    uint32_t Checksum = 0;
    std::string Page; // the page's address inside the book (after the reader's base address), GBK
    int ScrollX = 0;
    int ScrollY = 0;

    // The position still belongs to the file as it is now.
    bool SameFile(const TFileStamp& stamp, uint32_t checksum) const {
        return Stamp == stamp && Checksum == checksum;
    }
};

class TReadingPositions {
public:
    static constexpr size_t kDefaultCapacity = 1000;
    static constexpr const char* kFileKind = "WDXReader3 reading positions 1";

    explicit TReadingPositions(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Replaces what is held by the file's positions (in the file's order, the least recent first); a
    // missing file leaves none. False for a file that cannot be read as positions.
    bool Load(const std::string& file);
    bool Save(const std::string& file) const;

    // The book's position becomes the most recent one; beyond the capacity the least recent go.
    void Remember(TBookPosition position);
    const TBookPosition* Find(const std::string& book) const;
    void Forget(const std::string& book);
    size_t Size() const { return order_.size(); }

private:
    size_t capacity_;
    std::list<TBookPosition> order_; // the least recent first
    std::unordered_map<std::string, std::list<TBookPosition>::iterator> byBook_;
};

} // namespace wdx
