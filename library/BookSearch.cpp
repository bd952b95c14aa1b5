/*
 * Joins TFullTextSearch to a TBookIndex: UseIndex installs the index as the search's source of
 * candidate records, OpenOrBuildIndex builds an index only when opening fails and then opens the
 * new file, and SearchBook runs one search to the end on the calling thread.
 */
#include "library/BookSearch.h"

#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"

#include <atomic>

namespace wdx {

void UseIndex(TFullTextSearch& search, TBookIndex* index) {
    // Cleared first, so a null index also removes a callback left by an earlier call; the lambda
    // holds only the raw pointer.
    search.CandidatesOf = nullptr;
    if (index)
        search.CandidatesOf = [index](const TSearchKey& key, TRecordCandidates& candidates) {
            return index->Candidates(key, candidates);
        };
}

std::unique_ptr<TBookIndex> OpenOrBuildIndex(const std::string& folder, const TWDXManage& book) {
    // A flag that is never set, so the build runs to its end.
    const std::atomic<bool> never{false};
    return OpenOrBuildIndex(folder, book, never);
}

std::unique_ptr<TBookIndex> OpenOrBuildIndex(const std::string& folder, const TWDXManage& book,
                                             const std::atomic<bool>& stop) {
    if (HasPassword(book)) return nullptr;
    if (auto index = TBookIndex::Open(folder, book)) return index;
    // The build only writes the file; it is opened again so that the identity and soundness checks
    // of Open apply to it too.
    if (BuildBookIndex(folder, book, stop) != TIndexBuild::Built) return nullptr;
    return TBookIndex::Open(folder, book);
}

std::vector<TSearchHit> SearchBook(TWDXManage& book, const TIntHash& items, std::string_view typedKey,
                                   TBookIndex* index, bool foldScript) {
    TFullTextSearch search(book, items);
    UseIndex(search, index);
    if (!search.Start(typedKey, foldScript)) return {};
    search.Wait();
    return search.Results();
}

} // namespace wdx
