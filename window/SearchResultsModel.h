#pragma once
// The full-text results of the open book as a list model: each line's title (told apart from lines of the
// same title), its item, and the words around the key, which are read from the book only when a view asks
// for the line (so only for lines shown) and kept. In book order, or by relevance: lines whose title has
// the key first, then by how often the page has it.
#include "book/FullTextSearch.h"
#include "book/Snippet.h"
#include "library/ResultTitles.h"

#include <QAbstractListModel>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wdx {

// Row data a snippet delegate draws under a line's title: {before, key as written, after, "等 n 处" or ""}.
inline constexpr int kSnippetRole = Qt::UserRole + 10;

// The snippet of key in page as kSnippetRole gives it.
QStringList SnippetParts(std::string_view page, const TSearchKey& key);

struct TSearchResultLine {
    std::string Text; // GBK
    TContentItem* Item;
    int32_t Count = 0; // places of the key in the record, when counted
};

class TSearchResultsModel : public QAbstractListModel {
public:
    // Reads a record's page for a snippet; false when it cannot.
    using TPageReader = std::function<bool(int32_t record, std::string& page)>;

    explicit TSearchResultsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Empties the list for a search of key, whose snippets come from reader.
    void Begin(const TSearchKey& key, TPageReader reader);
    // The key edited during the search: snippets not yet made show it.
    void SetKey(const TSearchKey& key);
    void Clear();
    void Append(TSearchResultLine line);
    void AppendLines(std::vector<TSearchResultLine>&& lines);
    // Relevance order on or off; the lines are sorted again at once (views keep their current line).
    void SetRelevance(bool relevance);
    bool Relevance() const { return relevance_; }
    // Sorts the lines that came since the last sort, when in relevance order.
    void Sort();
    // Snippets read from the book since Begin: a test that they are made for shown lines only.
    int SnippetsMade() const { return snippetsMade_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct TLine {
        TSearchResultLine Result;
        std::string Chapter; // GBK; the parent entry's title
        int Place = 0;       // among lines of the same title and chapter
        bool TitleHit = false;
    };
    bool Before(const TLine& a, const TLine& b) const;
    QStringList SnippetOf(const TLine& line) const;

    std::vector<TLine> lines_;
    TResultTitles titles_;
    TSearchKey key_;
    TPageReader reader_;
    bool relevance_ = false;
    mutable std::unordered_map<int32_t, QStringList> snippets_;
    mutable int snippetsMade_ = 0;
};

} // namespace wdx
