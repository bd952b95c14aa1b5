#include "book/RecordItems.h"

#include "book/ContentsWalk.h"
#include "book/Encrypt.h"
#include "book/ItemKeys.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace wdx {

namespace {

// The keys the item map would hold, each with what it holds (never 0): open addressing, the slot of a key
// found with a random odd multiplier of the table's own (the keys come from the book), doubled when half
// full.
class TKeyTable {
public:
    // Room for about `expected` keys before the first doubling.
    explicit TKeyTable(size_t expected) : mul_(static_cast<uint32_t>(std::random_device{}()) | 1u) {
        while (bits_ < 30 && (size_t{1} << bits_) < 2 * expected)
            ++bits_;
        slots_.resize(size_t{1} << bits_);
    }
    // Asks the processor to fetch the slot where key's probe starts: a table much larger than its caches
    // costs a wait from memory for nearly every key.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&slots_[Start(key)]); }
    // What key holds; 0 for a key the table does not hold.
    uint32_t Get(uint32_t key) const { return slots_[Find(key)].Value; }
    void Put(uint32_t key, uint32_t value) {
        size_t at = Find(key);
        if (slots_[at].Value == 0) {
            if (2 * (count_ + 1) > slots_.size()) {
                Grow();
                at = Find(key);
            }
            ++count_;
            slots_[at].Key = key;
        }
        slots_[at].Value = value;
    }

private:
    struct TSlot {
        uint32_t Key = 0;
        uint32_t Value = 0; // 0: free
    };
    // The slot that holds key, or the free slot where it goes.
    size_t Start(uint32_t key) const { return (key * mul_) >> (32 - bits_); }
    size_t Find(uint32_t key) const {
        const size_t mask = slots_.size() - 1;
        size_t at = Start(key);
        while (slots_[at].Value != 0 && slots_[at].Key != key)
            at = (at + 1) & mask;
        return at;
    }
    void Grow() {
        std::vector<TSlot> old(size_t{1} << ++bits_);
        old.swap(slots_);
        for (const TSlot& s : old)
            if (s.Value != 0) slots_[Find(s.Key)] = s;
    }

    uint32_t mul_;
    int bits_ = 12;
    size_t count_ = 0;
    std::vector<TSlot> slots_;
};

// What the table holds under a key for the walk: an entry of a record asked for (kFirstEntry plus its place
// among them) or anything else (kOther). Only the keys matter besides: they decide where repeats and aliases
// go and what a resource line displaces.
constexpr uint32_t kOther = 1;
constexpr uint32_t kFirstEntry = 2;

// Files what the walk reads as the item map would. Each line is filed once the walk has read the next
// one: meanwhile the slots its keys need are fetched from memory.
class TFinder : public TContentsVisitor {
public:
    struct TFound {
        int32_t Record;
        std::string_view Title;
        std::string Path;
        bool Displaced = false;
    };

    // An entry takes two lines of some 40 bytes or more.
    TFinder(const std::vector<int32_t>& records, size_t textSize) : records_(records), keys_(textSize / 80) {}

    void Entry(int, std::string_view title, const std::string& path, const std::string& number) override {
        if (number == "-1") return;
        uint32_t alias = 0;
        const bool hasAlias = TItemKeys::AliasKey(path, alias);
        const uint32_t key = StrCRC32(path);
        keys_.Prefetch(key);
        if (hasAlias) keys_.Prefetch(alias);
        File();
        waiting_ = {TWaiting::Entry, key, alias, hasAlias, ContentsNumber(number, 0), title};
        waitingPath_ = path; // into the same buffer, line after line
    }

    void Resource(const std::string& path, const std::string&) override {
        const uint32_t key = StrCRC32(TItemKeys::ResourcePath(path));
        keys_.Prefetch(key);
        File();
        waiting_ = {TWaiting::Resource, key, 0, false, 0, {}};
    }

    // Files the line still waiting; call once the walk has ended.
    std::vector<TFound>& Found() {
        File();
        return found_;
    }

private:
    struct TWaiting {
        enum { None, Entry, Resource } Kind = None;
        uint32_t Key = 0;      // the path's own key
        uint32_t AliasKey = 0; // an entry's anchor alias, when HasAlias
        bool HasAlias = false;
        int32_t Record = 0;
        std::string_view Title;
    };

    void File() {
        if (waiting_.Kind == TWaiting::Resource) {
            const uint32_t old = keys_.Get(waiting_.Key);
            if (old >= kFirstEntry) found_[old - kFirstEntry].Displaced = true;
            keys_.Put(waiting_.Key, kOther);
        } else if (waiting_.Kind == TWaiting::Entry) {
            if (waiting_.HasAlias && !keys_.Get(waiting_.AliasKey)) keys_.Put(waiting_.AliasKey, kOther);
            const uint32_t key = entryKeys_.EntryKey(waitingPath_, waiting_.Key,
                                                     [this](uint32_t k) { return keys_.Get(k) != 0; });
            if (!std::binary_search(records_.begin(), records_.end(), waiting_.Record)) {
                keys_.Put(key, kOther);
            } else {
                // A record's text, below 4 GB, holds far fewer than 2^32 entries.
                keys_.Put(key, kFirstEntry + static_cast<uint32_t>(found_.size()));
                found_.push_back({waiting_.Record, waiting_.Title, waitingPath_});
            }
        }
        waiting_.Kind = TWaiting::None;
    }

    const std::vector<int32_t>& records_; // sorted, unique
    TKeyTable keys_;
    TItemKeys entryKeys_;
    TWaiting waiting_;          // the line read last, not yet filed
    std::string waitingPath_;   // its path, when it is an entry
    std::vector<TFound> found_; // in contents order
};

} // namespace

TRecordItems::TRecordItems(std::string_view contents, std::vector<int32_t> records)
    : items_(static_cast<uint32_t>(std::clamp<size_t>(records.size(), 16, 200000)), nullptr, 0) {
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    TFinder finder(records, contents.size());
    WalkContents(contents, finder);
    std::vector<bool> given(records.size());
    for (TFinder::TFound& f : finder.Found()) {
        const size_t at =
            static_cast<size_t>(std::lower_bound(records.begin(), records.end(), f.Record) - records.begin());
        if (f.Displaced || given[at]) continue;
        given[at] = true;
        auto node = std::make_unique<TContentNode>();
        node->Text = f.Title;
        node->Data = NewContentItem(node.get(), f.Record, f.Path);
        items_.Put(static_cast<uint32_t>(f.Record), node->Data);
        nodes_.push_back(std::move(node));
    }
}

} // namespace wdx
