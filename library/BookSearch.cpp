#include "library/BookSearch.h"

#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"

#include <atomic>

namespace wdx {

void UseIndex(TFullTextSearch& search, TBookIndex* index) {
    search.CandidatesOf = nullptr;
    if (index)
        search.CandidatesOf = [index](const TSearchKey& key, TRecordCandidates& candidates) {
            return index->Candidates(key, candidates);
        };
}

std::unique_ptr<TBookIndex> OpenOrBuildIndex(const std::string& folder, const TWDXManage& book) {
    if (HasPassword(book)) return nullptr;
    if (auto index = TBookIndex::Open(folder, book)) return index;
    const std::atomic<bool> never{false};
    if (BuildBookIndex(folder, book, never) != TIndexBuild::Built) return nullptr;
    return TBookIndex::Open(folder, book);
}

std::vector<TSearchHit> SearchBook(TWDXManage& book, const TIntHash& items, std::string_view typedKey,
                                   TBookIndex* index) {
    TFullTextSearch search(book, items);
    UseIndex(search, index);
    if (!search.Start(typedKey)) return {};
    search.Wait();
    return search.Results();
}

} // namespace wdx
