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

// Text compared as bytes, ASCII letters without case.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

template <typename T> int Compare(T a, T b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

int CompareColumn(const TBookEntry& a, const TBookEntry& b, TBookColumn column) {
    switch (column) {
    case TBookColumn::Title:
        return CompareNoCase(a.Book.Title, b.Book.Title);
    case TBookColumn::Author:
        return CompareNoCase(a.Book.Author, b.Book.Author);
    case TBookColumn::Size:
        return Compare(a.Book.Stamp.Size, b.Book.Stamp.Size);
    case TBookColumn::LastRead:
        return Compare(a.LastRead, b.LastRead);
    case TBookColumn::FileName:
        return 0; // the tie-break below is the file name
    }
    return 0;
}

} // namespace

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
        int c = CompareColumn(a, b, column);
        if (c == 0) c = CompareNoCase(names[static_cast<size_t>(x)], names[static_cast<size_t>(y)]);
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
