/*
 * Serves the library search's result list, building each result line's snippet only when a view
 * asks for kSnippetRole. Snippets are cached by book path and record, and a few books are kept
 * open to read them from. Begin must run before each new search, since it resets the key, both
 * caches and the counter.
 */
#include "window/LibraryResultsModel.h"

#include "book/WDXManage.h"
#include "common/DebugLog.h"
#include "window/SearchResultsModel.h"

namespace wdx {

namespace {

// Books kept open for snippets: a screen of lines seldom shows more.
constexpr size_t kOpenBooks = 4;

} // namespace

TLibraryResultsModel::TLibraryResultsModel(QObject* parent) : QStandardItemModel(parent) {}

TLibraryResultsModel::~TLibraryResultsModel() = default;

void TLibraryResultsModel::Begin(const TSearchKey& key) {
    clear();
    key_ = key;
    snippets_.clear();
    books_.clear();
    snippetsMade_ = 0;
}

TWDXManage* TLibraryResultsModel::BookAt(const std::string& path) const {
    const auto open = books_.find(path);
    if (open != books_.end()) return open->second.get();
    // At the limit, all open books are closed at once, so a fifth book closes the other four.
    if (books_.size() >= kOpenBooks) books_.clear();
    try {
        auto book = std::make_unique<TWDXManage>(path);
        // The search read no book with a password; one that has gained one since gives no snippet.
        bool asked = false;
        book->Open([&asked](TWDXManage&, std::string& password) {
            asked = true;
            password.clear();
        });
        // A book that asks for a password is not kept open, and it gives no snippet.
        if (asked) return nullptr;
        return books_.emplace(path, std::move(book)).first->second.get();
    } catch (const std::exception& e) {
        DebugLog("TLibraryResultsModel.BookAt", path + ": " + e.what());
        return nullptr;
    }
}

QStringList TLibraryResultsModel::SnippetOf(const std::string& path, int32_t record) const {
    const auto known = snippets_.find({path, record});
    if (known != snippets_.end()) return known->second;
    QStringList parts;
    std::string page;
    TWDXManage* book = BookAt(path);
    if (book && book->ReadDataByString(record, page)) parts = SnippetParts(page, key_);
    ++snippetsMade_;
    // Failed reads are cached as empty lists, so they are not retried; snippetsMade_ counts only
    // the snippets built here, not those served from the cache.
    snippets_.emplace(std::make_pair(path, record), parts);
    return parts;
}

QVariant TLibraryResultsModel::data(const QModelIndex& index, int role) const {
    if (role != kSnippetRole) return QStandardItemModel::data(index, role);
    const QVariant book = QStandardItemModel::data(index, kBookRole);
    // Book headings carry no kBookRole, so they have no snippet.
    if (!book.isValid()) return {};
    const QStringList parts =
        SnippetOf(book.toString().toStdString(), QStandardItemModel::data(index, kRecordRole).toInt());
    return parts.isEmpty() ? QVariant() : QVariant(parts);
}

} // namespace wdx
