/*
 * Keeps positions in a list ordered from least to most recently read, with a map from book name to
 * list node so Find and Forget need no scan. Load rebuilds both from the record file by passing
 * each record through Remember, and Save writes the list in the same order.
 */
#include "library/ReadingPositions.h"

#include "library/RecordFile.h"

#include <climits>

namespace wdx {

namespace {

int ScrollField(const std::string& field) {
    const long long value = FieldNumber(field);
    // Values below zero or above INT_MAX are read as 0.
    return value < 0 || value > INT_MAX ? 0 : static_cast<int>(value);
}

} // namespace

bool TReadingPositions::Load(const std::string& file) {
    order_.clear();
    byBook_.clear();
    std::vector<TFields> records;
    if (!ReadRecordFile(file, kFileKind, records)) return false;
    for (TFields& r : records) {
        // Records with fewer than seven fields or no book name are skipped.
        if (r.size() < 7 || r[0].empty()) continue;
        TBookPosition p;
        p.Book = std::move(r[0]);
        p.Stamp = {FieldNumber(r[1], -1), FieldNumber(r[2])};
        p.Checksum = static_cast<uint32_t>(FieldNumber(r[3]));
        p.Page = std::move(r[4]);
        p.ScrollX = ScrollField(r[5]);
        p.ScrollY = ScrollField(r[6]);
        Remember(std::move(p));
    }
    return true;
}

bool TReadingPositions::Save(const std::string& file) const {
    std::vector<TFields> records;
    records.reserve(order_.size());
    for (const TBookPosition& p : order_)
        records.push_back({p.Book, std::to_string(p.Stamp.Size), std::to_string(p.Stamp.Modified),
                           std::to_string(p.Checksum), p.Page, std::to_string(p.ScrollX),
                           std::to_string(p.ScrollY)});
    return WriteRecordFile(file, kFileKind, records);
}

void TReadingPositions::Remember(TBookPosition position) {
    // Forgetting first keeps one entry per book.
    Forget(position.Book);
    const std::string book = position.Book;
    order_.push_back(std::move(position));
    byBook_[book] = std::prev(order_.end());
    // Beyond capacity the oldest go, so loading a larger file keeps its most recent ones.
    while (order_.size() > capacity_) {
        byBook_.erase(order_.front().Book);
        order_.pop_front();
    }
}

const TBookPosition* TReadingPositions::Find(const std::string& book) const {
    const auto it = byBook_.find(book);
    return it == byBook_.end() ? nullptr : &*it->second;
}

void TReadingPositions::Forget(const std::string& book) {
    const auto it = byBook_.find(book);
    if (it == byBook_.end()) return;
    order_.erase(it->second);
    byBook_.erase(it);
}

} // namespace wdx
