#include "book/IntHash.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace wdx;

namespace {
void* P(intptr_t v) {
    return reinterpret_cast<void*>(v);
}
} // namespace

TEST(IntHash, PutNullUnderMissingKeyChangesNothing) {
    TIntHash h(10, nullptr, 2);
    h.Put(3, nullptr);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.NodeCount(), 0u);
}

TEST(IntHash, ReplaceKeepsPlaceAndCount) {
    TIntHash h(10, nullptr, 2);
    h.Put(1, P(11));
    h.Put(2, P(22));
    h.Put(1, P(99));
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Get(1), P(99));
    EXPECT_EQ(h.NodeAt(0).Key, 1u);
    EXPECT_EQ(h.NodeAt(1).Key, 2u);
}

TEST(IntHash, CollidingKeysNewestFirstAndDeletes) {
    const uint32_t size = 100;
    TIntHash h(1, P(-1), 2); // one bucket: every key collides
    EXPECT_EQ(h.Get(7), P(-1));
    h.Put(7, P(1));
    h.Put(7 + size, P(2));
    h.Put(7 + 2 * size, P(3));
    EXPECT_EQ(h.Get(7), P(1));
    EXPECT_EQ(h.Get(7 + size), P(2));
    EXPECT_EQ(h.Get(7 + 2 * size), P(3));
    // Newest first in the chain: deleting the head (the newest) and then a middle node keeps the rest
    // reachable.
    h.Put(7 + 2 * size, P(-1));
    EXPECT_EQ(h.Get(7 + 2 * size), P(-1));
    EXPECT_EQ(h.Get(7), P(1));
    EXPECT_EQ(h.Get(7 + size), P(2));
    h.Put(7 + 3 * size, P(4));
    h.Put(7 + size, P(-1)); // now in the middle of the chain
    EXPECT_EQ(h.Get(7), P(1));
    EXPECT_EQ(h.Get(7 + 3 * size), P(4));
    EXPECT_EQ(h.Count(), 2);
    ASSERT_EQ(h.NodeCount(), 2u);
    EXPECT_EQ(h.NodeAt(0).Key, 7u);
    EXPECT_EQ(h.NodeAt(1).Key, 7 + 3 * size);
}

// Keys a book chooses to share one bucket of a plain modulo (multiples of the table size, as CRCs of
// crafted paths can be) spread over the buckets; lookups still find each one.
TEST(IntHash, KeysThatShareAModuloSpreadOverTheBuckets) {
    const uint32_t size = 200000;
    TIntHash h(size, nullptr, 2);
    const uint32_t count = UINT32_MAX / size; // every multiple of the size a 32-bit key can be
    for (uint32_t i = 0; i < count; ++i)
        h.Put(i * size, P(static_cast<int>(i) + 1));
    EXPECT_EQ(h.Count(), static_cast<int32_t>(count));
    EXPECT_LT(h.LongestChain(), 20u);
    for (uint32_t i = 0; i < count; i += 97)
        EXPECT_EQ(h.Get(i * size), P(static_cast<int>(i) + 1)) << i;
}

TEST(IntHash, ClearReleasesByOwnMode) {
    // Mode 0 frees malloc'd blocks (AddressSanitizer reports double or missing frees).
    {
        TIntHash h(4, nullptr, 0);
        for (uint32_t k = 0; k < 10; ++k)
            h.Put(k, std::malloc(8));
        h.Clear();
        EXPECT_EQ(h.Count(), 0);
        EXPECT_EQ(h.NodeCount(), 0u);
        EXPECT_EQ(h.Get(3), nullptr);
        h.Put(1, std::malloc(4)); // destroyed with the map
    }
    std::multiset<intptr_t> destroyed;
    {
        TIntHash h(4, nullptr, 1, [&](void* v) {
            destroyed.insert(reinterpret_cast<intptr_t>(v));
            if (reinterpret_cast<intptr_t>(v) == 2) throw std::runtime_error("release failed");
        });
        for (intptr_t v = 1; v <= 5; ++v)
            h.Put(static_cast<uint32_t>(v), P(v));
        h.Clear();
    }
    EXPECT_EQ(destroyed, (std::multiset<intptr_t>{
                             1, 2, 3, 4, 5})); // each once; a throwing release does not stop the walk
    destroyed.clear();
    {
        TIntHash h(4, nullptr, 7, [&](void* v) { destroyed.insert(1); });
        h.Put(1, P(1));
    }
    EXPECT_TRUE(destroyed.empty()); // not owned
}
