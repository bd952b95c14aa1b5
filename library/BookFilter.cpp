#include "library/BookFilter.h"

#include "book/PathHelpers.h"
#include "common/AnsiCodec.h"
#include "common/ChineseScript.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace wdx {

namespace {

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// A digit at `i`: its value, and its width in bytes (1 for ASCII, 2 for the GBK full-width digits).
bool DigitAt(std::string_view s, size_t i, int& value, size_t& width) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') {
        value = c - '0';
        width = 1;
        return true;
    }
    if (c == 0xA3 && i + 1 < s.size()) {
        const auto t = static_cast<unsigned char>(s[i + 1]);
        if (t >= 0xB0 && t <= 0xB9) {
            value = t - 0xB0;
            width = 2;
            return true;
        }
    }
    return false;
}

// The digits of a run from `i`, leading zeros dropped; `i` moves past the run.
std::string DigitRun(std::string_view s, size_t& i) {
    std::string digits;
    int value = 0;
    size_t width = 0;
    while (i < s.size() && DigitAt(s, i, value, width)) {
        if (!digits.empty() || value != 0) digits.push_back(static_cast<char>('0' + value));
        i += width;
    }
    return digits;
}

// Bytes taken together: a GBK lead byte with its trail. In UTF-8 no byte of a longer character is below
// 0x80, so a byte at a time never mistakes part of one for a digit.
size_t CharWidth(std::string_view s, size_t i, bool gbk) {
    return gbk && static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
}

template <typename T> int Compare(T a, T b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

int CompareColumn(const TBookEntry& a, const TBookEntry& b, TBookColumn column) {
    switch (column) {
    case TBookColumn::Title:
        return CompareNatural(a.Book.Title, b.Book.Title);
    case TBookColumn::Author:
        return CompareNatural(a.Book.Author, b.Book.Author);
    case TBookColumn::Size:
        return Compare(a.Book.Stamp.Size, b.Book.Stamp.Size);
    case TBookColumn::LastRead:
        return Compare(a.LastRead, b.LastRead);
    case TBookColumn::FileName:
        return 0; // the tie-break below is the file name
    case TBookColumn::Folder:
        return CompareNatural(FolderOf(a.Book.Path), FolderOf(b.Book.Path), false);
    }
    return 0;
}

} // namespace

int CompareNatural(std::string_view a, std::string_view b, bool gbk) {
    size_t i = 0, j = 0;
    int value = 0;
    size_t width = 0;
    while (i < a.size() && j < b.size()) {
        if (DigitAt(a, i, value, width) && DigitAt(b, j, value, width)) {
            const std::string x = DigitRun(a, i), y = DigitRun(b, j);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        // Character by character, so a digit is never taken for the trail byte of the one before it.
        const size_t n = CharWidth(a, i, gbk), m = CharWidth(b, j, gbk);
        for (size_t k = 0; k < std::min(n, m); ++k) {
            const unsigned char x =
                k == 0 ? Lower(static_cast<unsigned char>(a[i])) : static_cast<unsigned char>(a[i + k]);
            const unsigned char y =
                k == 0 ? Lower(static_cast<unsigned char>(b[j])) : static_cast<unsigned char>(b[j + k]);
            if (x != y) return x < y ? -1 : 1;
        }
        if (n != m) return n < m ? -1 : 1;
        i += n;
        j += m;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::u16string FoldForMatch(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : SimplifiedChar(c);
    return folded;
}

std::u16string BookMatchKey(const TBookRecord& book) {
    std::u16string key = GbkToUtf16(book.Title);
    key += u'\n';
    key += GbkToUtf16(book.Author);
    key += u'\n';
    key += Utf8ToWide(FileNameOf(book.Path));
    return FoldForMatch(key);
}

std::vector<int> SortBooks(const std::vector<TBookEntry>& books, TBookColumn column, bool descending) {
    std::vector<int> order(books.size());
    std::iota(order.begin(), order.end(), 0);
    // The file names once, not once per comparison.
    std::vector<std::string> names(books.size());
    for (size_t i = 0; i < books.size(); ++i)
        names[i] = FileNameOf(books[i].Book.Path);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const auto& a = books[static_cast<size_t>(x)];
        const auto& b = books[static_cast<size_t>(y)];
        // A book never read has no place in the order of reading: after the others either way.
        if (column == TBookColumn::LastRead && (a.LastRead == 0) != (b.LastRead == 0)) return b.LastRead == 0;
        int c = CompareColumn(a, b, column);
        if (c == 0) c = CompareNatural(names[static_cast<size_t>(x)], names[static_cast<size_t>(y)], false);
        if (c == 0) c = a.Book.Path.compare(b.Book.Path);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

std::vector<std::u16string> QueryPieces(std::u16string_view query) {
    std::vector<std::u16string> pieces;
    const std::u16string folded = FoldForMatch(query);
    for (size_t start = 0; start < folded.size();) {
        const size_t blank = folded.find_first_of(u" \t\u3000", start);
        const size_t end = blank == std::u16string::npos ? folded.size() : blank;
        if (end > start) pieces.push_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool KeyHoldsPieces(std::u16string_view key, const std::vector<std::u16string>& pieces) {
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](const std::u16string& piece) { return key.find(piece) != std::u16string::npos; });
}

std::vector<int> FilterBooks(const std::vector<TBookEntry>& books, const std::vector<int>& order,
                             std::u16string_view query) {
    const std::vector<std::u16string> pieces = QueryPieces(query);
    if (pieces.empty()) return order;
    std::vector<int> kept;
    for (int row : order)
        if (KeyHoldsPieces(books[static_cast<size_t>(row)].MatchKey, pieces)) kept.push_back(row);
    return kept;
}

} // namespace wdx
