#include "book/ContentsWalk.h"

#include "common/AnsiCodec.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wdx {

namespace {

// The markers, as arrays so that each comparison knows its length when it is compiled.
constexpr char kListStart[] = "<ul>";
constexpr char kEntryStart[] = "<li>";
constexpr char kNameMarker[] = "<param name=\"name\"";
constexpr char kLocalMarker[] = "<param name=\"local\"";
constexpr char kResMarker[] = "<res value=\"";
constexpr char kValueMarker[] = "value=\"";
constexpr char kIdMarker[] = "id=\"";
constexpr char kListEnd[] = "</ul>";

// What a block of bytes holds, a bit for each byte: the line breaks (CR, LF), the "<" and the bytes
// 'A'..'Z'. Byte j of the block is bit j << kByteShift.
struct TBlock {
    uint64_t Ends, Opens, Upper;
};

#if defined(__SSE2__)
constexpr size_t kBlockSize = 16;
constexpr int kByteShift = 0;

TBlock Classify(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto equal = [&](char c) {
        return static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    // Signed bytes: every byte from 0x80 on is below 'A'.
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    return {equal('\r') | equal('\n'), equal('<'), static_cast<uint64_t>(_mm_movemask_epi8(upper))};
}
#else
constexpr size_t kBlockSize = 8;
constexpr int kByteShift = 3; // the top bit of each byte

constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full;

// The top bit of each byte of w that is zero, exactly (no borrow runs from byte to byte).
uint64_t ZeroBytes(uint64_t w) {
    return ~(((w & kLow) + kLow) | w | kLow);
}

TBlock Classify(const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    // With each byte's top bit cleared, +0x3F sets it from 'A' on and +0x25 from past 'Z' on, without a
    // carry into the next byte.
    const uint64_t t = w & kLow;
    return {ZeroBytes(w ^ (kOnes * '\r')) | ZeroBytes(w ^ (kOnes * '\n')), ZeroBytes(w ^ (kOnes * '<')),
            (t + 0x3F3F3F3F3F3F3F3Full) & ~(t + 0x2525252525252525ull) & ~w & kHigh};
}
#endif

// The line of text that starts at `at`, in one pass: where it ends (at the first CR or LF, or at the end
// of the text), where it has "<", and whether it has a byte 'A'..'Z'. A block of bytes a step.
size_t ScanLine(std::string_view text, size_t at, std::vector<size_t>& opens, bool& upper) {
    opens.clear();
    uint64_t anyUpper = 0;
    size_t i = at;
    for (; i + kBlockSize <= text.size(); i += kBlockSize) {
        const TBlock b = Classify(text.data() + i);
        // Only the bytes before the line's end count.
        const uint64_t before = b.Ends ? (b.Ends & (0 - b.Ends)) - 1 : ~uint64_t{0};
        anyUpper |= b.Upper & before;
        for (uint64_t lt = b.Opens & before; lt; lt &= lt - 1)
            opens.push_back(i + (static_cast<size_t>(std::countr_zero(lt)) >> kByteShift));
        if (b.Ends) {
            upper = anyUpper != 0;
            return i + (static_cast<size_t>(std::countr_zero(b.Ends)) >> kByteShift);
        }
    }
    for (; i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i) {
        if (text[i] == '<') opens.push_back(i);
        if (text[i] >= 'A' && text[i] <= 'Z') anyUpper = 1;
    }
    upper = anyUpper != 0;
    return i;
}

// A line cursor: the remaining text of a lower-cased line and where it stands in the line.
class Cursor {
public:
    std::string_view line;  // the line as written
    std::string_view lower; // the same line lower-cased
    size_t at = 0;          // start of the remaining text

    // Reads the line that starts at `from` and moves `from` to the next line. Lines end with CR LF, LF or
    // CR; a final line break does not start another line.
    void Read(std::string_view text, size_t& from) {
        bool upper = false;
        const size_t end = ScanLine(text, from, opens_, upper);
        line = text.substr(from, end - from);
        for (size_t& open : opens_)
            open -= from;
        from = end;
        if (from < text.size())
            from += text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n' ? 2 : 1;
        // Lower-casing changes only bytes 'A'..'Z': a line without one is its own lower-cased form.
        if (upper) {
            lowered_.assign(line);
            AnsiLowerCaseInPlace(lowered_);
            lower = lowered_;
        } else {
            lower = line;
        }
        at = 0;
    }
    template <size_t N> bool Contains(const char (&marker)[N]) const {
        return Find(marker) != std::string::npos;
    }
    // Moves past the first marker; false when nothing follows it.
    template <size_t N> bool After(const char (&marker)[N]) {
        at = Find(marker) + (N - 1);
        return at < lower.size();
    }
    // Value after a marker in the remaining text (empty when there is none), and where it starts in the
    // line.
    template <size_t N> std::string_view Value(const char (&marker)[N], size_t* where = nullptr) const {
        const size_t m = Find(marker);
        if (m == std::string::npos) return {};
        const size_t start = m + (N - 1);
        const size_t end = lower.find('"', start);
        if (end == std::string::npos) return {};
        if (where) *where = start;
        return lower.substr(start, end - start);
    }

private:
    // The first place of marker in the remaining text. A marker that starts with "<" can only be where the
    // line has a "<": those places were found as the line was read.
    template <size_t N> size_t Find(const char (&marker)[N]) const {
        constexpr size_t n = N - 1;
        if (marker[0] != '<') return lower.find(std::string_view(marker, n), at);
        for (auto it = std::lower_bound(opens_.begin(), opens_.end(), at); it != opens_.end(); ++it)
            if (lower.size() - *it >= n && std::memcmp(lower.data() + *it, marker, n) == 0) return *it;
        return std::string::npos;
    }

    std::string lowered_;       // the lower-cased line when it differs from the line
    std::vector<size_t> opens_; // where the line has "<", ascending
};

} // namespace

int32_t ContentsNumber(const std::string& s, int32_t fallback) {
    if (s.empty()) return fallback;
    // Up to nine digits are always a number in range: most ids are read without the library's parse.
    if (s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int32_t v = 0;
        for (char c : s)
            v = v * 10 + (c - '0');
        return v;
    }
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX ||
        std::isspace(static_cast<unsigned char>(s[0])))
        return fallback;
    return static_cast<int32_t>(v);
}

void WalkContents(std::string_view text, TContentsVisitor& visitor) {
    Cursor L;
    int depth = -1;
    bool pending = false;
    // A path and an id stay from one entry line to the next until another replaces them.
    std::string path, number;
    std::string_view title;
    size_t at = 0;
    while (at < text.size()) {
        L.Read(text, at);
        if (at >= text.size()) break; // that was the last line
        visitor.Line();
        if (L.Contains(kListStart)) {
            ++depth;
            if (!L.After(kListStart)) continue;
        }
        if (L.Contains(kEntryStart)) {
            pending = true;
            if (!L.After(kEntryStart)) continue;
        }
        if (L.Contains(kNameMarker)) {
            if (!L.After(kNameMarker)) continue;
            size_t where = 0;
            title = L.Value(kValueMarker, &where);
            // Keep the title's letter case: take it from its own place in the line as written.
            if (!title.empty()) title = L.line.substr(where, title.size());
            number = L.Value(kIdMarker);
            if (!L.Contains(kLocalMarker) && at < text.size()) {
                visitor.Line();
                L.Read(text, at);
            }
            if (L.Contains(kLocalMarker)) {
                if (!L.After(kLocalMarker)) continue;
                path = L.Value(kValueMarker);
            }
            if (pending && !title.empty()) {
                visitor.Entry(depth, title, path, number);
                title = {};
                path.clear();
                pending = false;
            }
        }
        if (L.Contains(kResMarker))
            visitor.Resource(std::string(L.Value(kValueMarker)), std::string(L.Value(kIdMarker)));
        if (L.Contains(kListEnd)) --depth;
    }
}

} // namespace wdx
