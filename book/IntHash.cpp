/*
 * Stores integer keys in singly linked chains whose heads sit in a calloc'd bucket array, while
 * nodes_ owns every node in insertion order. Put links a new node at the head of its chain, Get
 * walks one chain, and Clear releases each value by the ownership mode before the nodes are freed.
 */
#include "book/IntHash.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>

namespace wdx {

namespace {

// Each thread has its own generator, seeded once, so tables built on different threads never share
// generator state.
uint64_t RandomWord() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

} // namespace

// A size of 0 becomes 1, so the modulo in Bucket never divides by zero; the multiplier is forced
// odd.
TIntHash::TIntHash(uint32_t size, void* nullValue, uint8_t ownMode, std::function<void(void*)> destroyObject)
    : size_(size == 0 ? 1 : size), mul_(RandomWord() | 1), add_(RandomWord()),
      buckets_(static_cast<THashNode**>(std::calloc(size_, sizeof(THashNode*)))), nullValue_(nullValue),
      ownMode_(ownMode), destroyObject_(std::move(destroyObject)) {
    if (!buckets_) throw std::bad_alloc();
}

TIntHash::~TIntHash() {
    TIntHash::Clear();
}

void TIntHash::Put(uint32_t key, void* value) {
    THashNode** head = &buckets_[Bucket(key)];
    THashNode* prev = nullptr;
    THashNode* node = *head;
    while (node && node->Key != key) {
        prev = node;
        node = node->Next;
    }
    if (!node) {
        // Deleting a key that is absent does nothing, so a null value is never stored.
        if (value == nullValue_) return;
        auto fresh = std::make_unique<THashNode>(THashNode{key, value, *head});
        *head = fresh.get();
        nodes_.push_back(std::move(fresh));
        ++count_;
        return;
    }
    if (value == nullValue_) {
        (prev ? prev->Next : *head) = node->Next;
        // Deletion searches nodes_ from the start, so it takes time in proportion to the node
        // count.
        auto it =
            std::find_if(nodes_.begin(), nodes_.end(), [node](const auto& p) { return p.get() == node; });
        nodes_.erase(it);
        --count_;
        return;
    }
    node->Value = value;
}

void* TIntHash::Get(uint32_t key) const {
    lookups_.fetch_add(1, std::memory_order_relaxed);
    for (THashNode* node = buckets_[Bucket(key)]; node; node = node->Next) {
        if (node->Key == key) return node->Value;
    }
    return nullValue_;
}

size_t TIntHash::LongestChain() const {
    size_t longest = 0;
    for (uint32_t i = 0; i < size_; ++i) {
        size_t length = 0;
        for (const THashNode* node = buckets_[i]; node; node = node->Next)
            ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

void TIntHash::Release(void* value) noexcept {
    try {
        if (ownMode_ == 0) {
            std::free(value);
        } else if (ownMode_ == 1 && destroyObject_) {
            destroyObject_(value);
        }
    } catch (...) {
        // One value that fails to release must not stop the others.
    }
}

void TIntHash::Clear() {
    for (uint32_t i = 0; i < size_; ++i) {
        THashNode*& head = buckets_[i];
        // Each head is left null as its chain is released, before nodes_.clear() frees the nodes
        // themselves.
        while (head) {
            THashNode* node = head;
            head = node->Next;
            Release(node->Value);
        }
    }
    nodes_.clear();
    count_ = 0;
}

} // namespace wdx
