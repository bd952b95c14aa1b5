#pragma once
// Integer-keyed hash map with chained buckets (newest first) and a list of all nodes in
// insertion order. Values are untyped pointers whose release `Clear` decides by `OwnMode`.
// Keys come from book files, so a book could choose keys that all land in one bucket; the bucket of a
// key is therefore mixed with a random multiplier of each table's own.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace wdx {

struct THashNode {
    uint32_t Key = 0;
    void* Value = nullptr;
    THashNode* Next = nullptr;
};

class TIntHash {
public:
    // OwnMode 0: values are blocks from std::malloc, released with std::free.
    // OwnMode 1: values are objects, released with `destroyObject`.
    // Any other mode: values are not owned.
    TIntHash(uint32_t size, void* nullValue, uint8_t ownMode,
             std::function<void(void*)> destroyObject = nullptr);
    virtual ~TIntHash();
    TIntHash(const TIntHash&) = delete;
    TIntHash& operator=(const TIntHash&) = delete;

    // Inserts, replaces in place, or (value == NullValue) deletes without releasing the old value.
    void Put(uint32_t key, void* value);
    void* Get(uint32_t key) const;
    virtual void Clear();

    int32_t Count() const { return count_; }
    uint32_t Size() const { return size_; }
    void* NullValue() const { return nullValue_; }
    uint8_t OwnMode() const { return ownMode_; }
    // Every node in insertion order.
    size_t NodeCount() const { return nodes_.size(); }
    const THashNode& NodeAt(size_t index) const { return *nodes_[index]; }
    // Lookups made so far: lets tests and benchmarks count the work of a parse instead of timing it.
    uint64_t Lookups() const { return lookups_.load(std::memory_order_relaxed); }
    // The most nodes in one bucket (walks every bucket).
    size_t LongestChain() const;

private:
    void Release(void* value) noexcept;
    size_t Bucket(uint32_t key) const { return static_cast<size_t>(((key * mul_ + add_) >> 32) % size_); }

    int32_t count_ = 0;
    uint32_t size_;
    uint64_t mul_; // odd
    uint64_t add_;
    struct TFreeBuckets {
        void operator()(THashNode** buckets) const noexcept { std::free(buckets); }
    };
    // Zeroed by calloc, not written: the pages of a large table that no key reaches are never touched, so a
    // small book costs only the memory of the buckets it uses.
    std::unique_ptr<THashNode*[], TFreeBuckets> buckets_;
    void* nullValue_;
    uint8_t ownMode_;
    std::function<void(void*)> destroyObject_;
    std::vector<std::unique_ptr<THashNode>> nodes_;
    mutable std::atomic<uint64_t> lookups_{0};
};

} // namespace wdx
