/*
 * Keeps each result as a line with its chapter, its place among lines of the same title and
 * whether the title has the key. AppendLines adds batches with row-insert signals. Sort reorders
 * the lines stably by Before and moves persistent indexes with their lines. data builds the shown
 * title and the item pointer, and gives a snippet read through Begin's reader and cached.
 */
#include "window/SearchResultsModel.h"

#include "book/ContentsModel.h"
#include "common/AnsiCodec.h"
#include "common/ScriptFold.h"
#include "webview/GbkText.h"

#include <algorithm>

namespace wdx {

namespace {

// The title is lower-cased, and script-folded when the key folds pages, before the key's text is
// looked for in it. An empty key is never a title hit.
bool TitleHasKey(std::string title, const TSearchKey& key) {
    if (key.Gbk.empty()) return false;
    AnsiLowerCaseInPlace(title);
    if (key.FoldPages) FoldScriptGbkInPlace(title);
    return AnsiPos(title, key.Gbk) != std::string::npos;
}

} // namespace

// The fourth part names the count only for more than one place. For example, Count 3 gives "等 3 处"
// and Count 1 gives an empty string.
QStringList SnippetParts(std::string_view page, const TSearchKey& key) {
    const TSnippet s = MakeSnippet(page, key);
    return {QString::fromStdString(s.Before), QString::fromStdString(s.Hit), QString::fromStdString(s.After),
            s.Count > 1 ? QString("等 %1 处").arg(s.Count) : QString()};
}

void TSearchResultsModel::Begin(const TSearchKey& key, TPageReader reader) {
    Clear();
    key_ = key;
    reader_ = std::move(reader);
}

// The same GBK text leaves everything as it is. Otherwise every cached snippet is dropped and all
// rows report a changed snippet role, so views ask again and SnippetOf rereads their pages with
// the new key.
void TSearchResultsModel::SetKey(const TSearchKey& key) {
    if (key.Gbk == key_.Gbk) return;
    key_ = key;
    snippets_.clear();
    if (!lines_.empty())
        emit dataChanged(index(0), index(static_cast<int>(lines_.size()) - 1), {kSnippetRole});
}

// Dropping reader_ makes SnippetOf return nothing until the next Begin.
void TSearchResultsModel::Clear() {
    beginResetModel();
    lines_.clear();
    titles_.Clear();
    snippets_.clear();
    snippetsMade_ = 0;
    reader_ = nullptr;
    key_ = {};
    endResetModel();
}

void TSearchResultsModel::Append(TSearchResultLine line) {
    std::vector<TSearchResultLine> one;
    one.push_back(std::move(line));
    AppendLines(std::move(one));
}

void TSearchResultsModel::AppendLines(std::vector<TSearchResultLine>&& lines) {
    if (lines.empty()) return;
    bool repeated = false;
    const int first = static_cast<int>(lines_.size());
    // The new rows run from the old size on. For example, with 5 lines and a batch of 3, rows 5 to
    // 7 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    for (TSearchResultLine& result : lines) {
        TLine line;
        const TContentNode* node = result.Item ? result.Item->Node : nullptr;
        if (node && node->Parent) line.Chapter = node->Parent->Text;
        line.Place = titles_.Add(result.Text, line.Chapter);
        // When the shown text differs from the bare title, this title repeats, so earlier rows may
        // read differently too.
        repeated = repeated || titles_.Shown(result.Text, line.Chapter, line.Place) != result.Text;
        line.TitleHit = TitleHasKey(result.Text, key_);
        line.Result = std::move(result);
        lines_.push_back(std::move(line));
    }
    endInsertRows();
    // A title that now repeats changes how the earlier lines with it read.
    if (repeated && first > 0) emit dataChanged(index(0), index(first - 1), {Qt::DisplayRole});
}

// Lines without an item sort as record -1. In relevance order a title hit comes first, then the
// higher count, then the record. For example, {record 9, title hit} goes before {record 2, count
// 5}, which goes before {record 4, count 1}.
bool TSearchResultsModel::Before(const TLine& a, const TLine& b) const {
    const int32_t ra = a.Result.Item ? a.Result.Item->RecordNo : -1;
    const int32_t rb = b.Result.Item ? b.Result.Item->RecordNo : -1;
    if (relevance_) {
        if (a.TitleHit != b.TitleHit) return a.TitleHit;
        if (a.Result.Count != b.Result.Count) return a.Result.Count > b.Result.Count;
    }
    return ra < rb;
}

void TSearchResultsModel::SetRelevance(bool relevance) {
    if (relevance == relevance_) return;
    relevance_ = relevance;
    Sort();
}

void TSearchResultsModel::Sort() {
    const auto less = [this](const TLine& a, const TLine& b) { return Before(a, b); };
    // Lines already in order send no layout signals.
    if (std::is_sorted(lines_.begin(), lines_.end(), less)) return;
    emit layoutAboutToBeChanged();
    // Views keep their current and selected lines: each persistent index follows its line.
    const QModelIndexList kept = persistentIndexList();
    // Items are kept by pointer, because row numbers go stale once the lines move.
    std::vector<const TContentItem*> keptItems;
    for (const QModelIndex& i : kept)
        keptItems.push_back(i.row() < static_cast<int>(lines_.size()) ? lines_[i.row()].Result.Item
                                                                      : nullptr);
    std::stable_sort(lines_.begin(), lines_.end(), less);
    // emplace keeps the first row for an item. A kept index whose item is not found becomes
    // invalid.
    std::unordered_map<const TContentItem*, int> rowOf;
    for (size_t row = 0; row < lines_.size(); ++row)
        rowOf.emplace(lines_[row].Result.Item, static_cast<int>(row));
    QModelIndexList moved;
    for (size_t k = 0; k < keptItems.size(); ++k) {
        const auto found = rowOf.find(keptItems[k]);
        moved.push_back(found == rowOf.end() ? QModelIndex() : index(found->second));
    }
    changePersistentIndexList(kept, moved);
    emit layoutChanged();
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

// Snippets are cached by record number. A failed read is cached as an empty list, which data
// reports as no value. snippetsMade_ counts every read, including failed ones.
QStringList TSearchResultsModel::SnippetOf(const TLine& line) const {
    const TContentItem* item = line.Result.Item;
    if (!item || !reader_) return {};
    const auto known = snippets_.find(item->RecordNo);
    if (known != snippets_.end()) return known->second;
    std::string page;
    QStringList parts;
    if (reader_(item->RecordNo, page)) parts = SnippetParts(page, key_);
    ++snippetsMade_;
    snippets_.emplace(item->RecordNo, parts);
    return parts;
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) return {};
    const TLine& line = lines_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return FromGbk(titles_.Shown(line.Result.Text, line.Chapter, line.Place));
    case Qt::UserRole:
        // The item pointer travels as an integer in the UserRole value.
        return QVariant::fromValue(reinterpret_cast<quintptr>(line.Result.Item));
    case kSnippetRole: {
        const QStringList parts = SnippetOf(line);
        return parts.isEmpty() ? QVariant() : QVariant(parts);
    }
    default:
        return {};
    }
}

} // namespace wdx
