#pragma once
// The list of the library search's results: books' headings and result lines (QStandardItemModel), whose
// snippets (kSnippetRole) are read from their book only when a view asks for the line, and kept.
#include "book/FullTextSearch.h"

#include <QStandardItemModel>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace wdx {

class TWDXManage;

inline constexpr int kBookRole = Qt::UserRole + 1;   // a result's book file (UTF-8)
inline constexpr int kRecordRole = Qt::UserRole + 2; // a result's record

class TLibraryResultsModel : public QStandardItemModel {
public:
    explicit TLibraryResultsModel(QObject* parent = nullptr);
    ~TLibraryResultsModel() override;

    // Empties the list for a search of key.
    void Begin(const TSearchKey& key);
    int SnippetsMade() const { return snippetsMade_; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList SnippetOf(const std::string& book, int32_t record) const;
    TWDXManage* BookAt(const std::string& path) const;

    TSearchKey key_;
    mutable std::map<std::pair<std::string, int32_t>, QStringList> snippets_;
    // The books whose lines were shown last, kept open while their lines are looked at.
    mutable std::map<std::string, std::unique_ptr<TWDXManage>> books_;
    mutable int snippetsMade_ = 0;
};

} // namespace wdx
