#pragma once
// Where a highlight sits in a page: the exact text with a little of the text before and after it (a
// text-quote selector of the Web Annotation model) and where it began (a text-position hint). A page's
// text is what its text nodes hold, in document order, as UTF-16 code units: what the page's script reads.
// A mark whose text moved is found again by its quote; one whose text is gone is not found.
//
// For a book whose words may not be kept outside it (a password book) a quote can be reduced to keyed
// digests and lengths: it is still found again, but holds none of the book's words.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wdx {

struct TTextQuote {
    static constexpr size_t kContext = 32; // code units of context kept on each side

    std::u16string Exact, Prefix, Suffix; // empty in a digested quote
    uint32_t Start = 0;                   // the position hint: where the exact text began
    uint32_t Length = 0;                  // of the exact text
    uint32_t PrefixLength = 0, SuffixLength = 0;
    // Keyed digests of exact text, prefix and suffix; set only in a digested quote.
    uint64_t ExactDigest = 0, PrefixDigest = 0, SuffixDigest = 0;

    bool Digested() const { return Exact.empty() && Length > 0; }
};

struct TTextRange {
    size_t Start = 0, End = 0;
    bool operator==(const TTextRange&) const = default;
};

// The quote of text[start, end) (clamped to the text), with its context.
TTextQuote QuoteOf(std::u16string_view text, size_t start, size_t end);
// The same quote without its words: digests keyed by `key` (a book's password) and the lengths.
TTextQuote DigestOf(const TTextQuote& quote, std::string_view key);
// Where the quote is in text now: among the places that hold its exact text, the one whose context agrees
// best, the nearest to the hint among equals. Nothing when the exact text is nowhere, or when a short quote
// (a word or two) is found only where none of its context is. A digested quote is compared by digests made
// with the same key.
std::optional<TTextRange> FindQuote(std::u16string_view text, const TTextQuote& quote,
                                    std::string_view key = {});

} // namespace wdx
