/*
 * Builds text-quote anchors and finds them again in a page's UTF-16 text. QuoteOf cuts the marked
 * span plus up to kContext units on each side; DigestOf swaps those three strings for TKeyedDigest
 * values, keeping only the lengths and the position hint. FindQuote lists every place whose exact
 * text, or its rolling digest, matches. It scores each place by how much of the context agrees and
 * keeps the best one, breaking ties by nearness to the hint. A digested quote is only found with
 * the key that digested it.
 */
#include "library/NoteAnchor.h"

#include <algorithm>
#include <vector>

namespace wdx {

namespace {

// FNV-1a over the bytes; a different start value draws a second, independent hash from the same
// key.
uint64_t Fnv64(std::string_view bytes, uint64_t h = 0xcbf29ce484222325ull) {
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

// Spreads each input bit over the whole word, so Seed and Base, though both drawn from the key,
// show no shared structure.
uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A polynomial digest keyed by a seed and a base taken from the key: it rolls along a text, so every place
// of a given length is compared in one pass.
struct TKeyedDigest {
    uint64_t Seed, Base;
    // Base has its low two bits forced on, so it is odd: with an even base, Power(64) would be
    // zero modulo 2^64, and units more than 63 places back would drop out of every digest.
    explicit TKeyedDigest(std::string_view key)
        : Seed(Mix(Fnv64(key))), Base(Mix(Fnv64(key, 0x84222325cbf29ce4ull)) | 3) {}

    uint64_t Power(size_t n) const {
        uint64_t p = 1, b = Base;
        for (; n; n >>= 1, b *= b)
            if (n & 1) p *= b;
        return p;
    }
    // The sum part of a text, without the seed.
    uint64_t Sum(std::u16string_view s) const {
        // Horner's rule modulo 2^64: for "ab" the sum is (a+1)·Base + (b+1). The +1 keeps a U+0000
        // unit from adding nothing.
        uint64_t h = 0;
        for (const char16_t c : s)
            h = h * Base + (uint64_t(c) + 1);
        return h;
    }
    // The seed enters as a leading term weighted by Base^length, so the key and the length both
    // shape the digest, not only the sum.
    uint64_t Finish(uint64_t sum, size_t length) const { return Mix(Seed * Power(length) + sum); }
    uint64_t Of(std::u16string_view s) const { return Finish(Sum(s), s.size()); }
};

// Counts matching units going backwards from just before start against the prefix's tail; it stops
// at the first mismatch or at the text's beginning.
size_t SameBefore(std::u16string_view text, size_t start, std::u16string_view prefix) {
    size_t n = 0;
    while (n < prefix.size() && n < start && text[start - 1 - n] == prefix[prefix.size() - 1 - n])
        ++n;
    return n;
}

// Counts matching units going forwards from end against the suffix's head; it stops at the first
// mismatch or at the text's end.
size_t SameAfter(std::u16string_view text, size_t end, std::u16string_view suffix) {
    size_t n = 0;
    while (n < suffix.size() && end + n < text.size() && text[end + n] == suffix[n])
        ++n;
    return n;
}

// A quote this long stands for itself; a shorter one needs this much of its context.
constexpr size_t kDistinctLength = 8;
// A quote of 8 or more units needs no context. A shorter one needs min(4, the context it was saved
// with).
constexpr size_t kLeastContext = 4;

} // namespace

// Clamped first: start 12 and end 20 in a 10-unit text give an empty exact text at 10. The prefix
// takes at most kContext units back, and substr stops the suffix at the text's end.
TTextQuote QuoteOf(std::u16string_view text, size_t start, size_t end) {
    end = std::min(end, text.size());
    start = std::min(start, end);
    TTextQuote q;
    q.Exact = text.substr(start, end - start);
    const size_t before = std::min(start, TTextQuote::kContext);
    q.Prefix = text.substr(start - before, before);
    q.Suffix = text.substr(end, TTextQuote::kContext);
    q.Start = static_cast<uint32_t>(start);
    q.Length = static_cast<uint32_t>(q.Exact.size());
    q.PrefixLength = static_cast<uint32_t>(q.Prefix.size());
    q.SuffixLength = static_cast<uint32_t>(q.Suffix.size());
    return q;
}

// An already digested quote comes back unchanged, so digests are never digested again. The
// result's strings stay empty, which with Length > 0 is what Digested() tests.
TTextQuote DigestOf(const TTextQuote& quote, std::string_view key) {
    if (quote.Digested()) return quote;
    const TKeyedDigest digest(key);
    TTextQuote q;
    q.Start = quote.Start;
    q.Length = quote.Length;
    q.PrefixLength = quote.PrefixLength;
    q.SuffixLength = quote.SuffixLength;
    q.ExactDigest = digest.Of(quote.Exact);
    q.PrefixDigest = digest.Of(quote.Prefix);
    q.SuffixDigest = digest.Of(quote.Suffix);
    return q;
}

std::optional<TTextRange> FindQuote(std::u16string_view text, const TTextQuote& quote, std::string_view key) {
    const size_t length = quote.Length;
    // An empty quote, or one longer than the text, cannot be anywhere.
    if (length == 0 || length > text.size()) return std::nullopt;
    std::vector<size_t> places;
    std::optional<TKeyedDigest> digest;
    if (quote.Digested()) {
        digest.emplace(key);
        // top is Base^(length-1), the weight of a window's first unit, which is removed as the
        // window slides.
        const uint64_t top = digest->Power(length - 1);
        uint64_t sum = digest->Sum(text.substr(0, length));
        for (size_t at = 0;; ++at) {
            if (digest->Finish(sum, length) == quote.ExactDigest) places.push_back(at);
            // The last window starts at text.size() - length: for a text of 5 units and a length
            // of 3, at runs 0, 1, 2.
            if (at + length >= text.size()) break;
            // Slides one unit: drop text[at]'s term, shift by Base, add the next unit, so "abc"
            // becomes "bcd". Unsigned wraparound keeps this exact modulo 2^64.
            sum = (sum - (uint64_t(text[at]) + 1) * top) * digest->Base + (uint64_t(text[at + length]) + 1);
        }
    } else {
        // Searching again from at+1 also finds overlapping places, e.g. "aa" twice in "aaa". Both
        // branches list places in ascending order.
        for (size_t at = text.find(quote.Exact); at != std::u16string_view::npos;
             at = text.find(quote.Exact, at + 1))
            places.push_back(at);
    }
    // How much of the context agrees at a place.
    auto agreement = [&](size_t at) -> size_t {
        const size_t end = at + length;
        // A plain quote scores partial agreement unit by unit. A digested side scores all or
        // nothing: its full length when the digest of that span matches.
        if (!digest) return SameBefore(text, at, quote.Prefix) + SameAfter(text, end, quote.Suffix);
        size_t score = 0;
        if (at >= quote.PrefixLength &&
            digest->Of(text.substr(at - quote.PrefixLength, quote.PrefixLength)) == quote.PrefixDigest)
            score += quote.PrefixLength;
        if (end + quote.SuffixLength <= text.size() &&
            digest->Of(text.substr(end, quote.SuffixLength)) == quote.SuffixDigest)
            score += quote.SuffixLength;
        return score;
    };
    auto distance = [&](size_t at) { return at > quote.Start ? at - quote.Start : quote.Start - at; };
    // A short quote is only its own place where some of its context is still around it: the same word
    // elsewhere in the page is not the marked one.
    const size_t needed = length >= kDistinctLength
                              ? 0
                              : std::min<size_t>(kLeastContext, quote.PrefixLength + quote.SuffixLength);
    // needed, traced: a 3-unit quote with 32 units on each side needs 4 agreeing units; one at a
    // page's start with only 2 units after it needs 2; one saved with no context needs none.
    std::optional<TTextRange> best;
    size_t bestScore = 0;
    for (const size_t at : places) {
        const size_t score = agreement(at);
        if (score < needed) continue;
        // The first acceptable place becomes best. A later place replaces it on a higher score, or
        // on an equal score only when strictly nearer the hint, so at equal distance the earlier
        // place stays.
        if (!best || score > bestScore || (score == bestScore && distance(at) < distance(best->Start))) {
            best = TTextRange{at, at + length};
            bestScore = score;
        }
    }
    return best;
}

} // namespace wdx
