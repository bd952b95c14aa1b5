#pragma once
// The index of the book open in the window, found or made in the background: a thread of its own, at low
// priority, opens the book's file again (only one without a password), takes its complete index, or builds
// it first when there is none, one book at a time. The window's search asks it for candidates and gets
// them once the index is there; until then it reads every record, as it always did. When the open book
// needs nothing and the window has been left alone for a while, it indexes the library's books, one at a
// time, so that a search of every book finds them ready. Stops at once when told to, or when destroyed.
#include "book/FullTextSearch.h"
#include "library/BookIndex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wdx {

class TWDXManage;

class TOpenBookIndex {
public:
    // idle: how long after the last Follow or Forget the library's books are taken up.
    explicit TOpenBookIndex(std::string folder, std::chrono::milliseconds idle = std::chrono::seconds(10));
    ~TOpenBookIndex();
    TOpenBookIndex(const TOpenBookIndex&) = delete;
    TOpenBookIndex& operator=(const TOpenBookIndex&) = delete;

    // The book the window has just opened takes the place of the one before, whose build stops. A book with
    // a password is not followed: nothing about it is looked up or written.
    void Follow(const TWDXManage& book);
    // No book: a running build stops, the index is let go.
    void Forget();
    // The library's books (file names) to index in the background, in this order, in place of an earlier
    // list. Books with a password are passed over, books that have a sound index are left as they are, and
    // books too small to gain from an index lose the one they have. Given the whole library (books missing
    // for now included), the indexes of books outside it and of the followed book are removed once the list
    // is done.
    void IndexLater(std::vector<std::string> books, std::optional<std::vector<std::string>> library = {});
    // The size the index folder keeps to (IndexCache.h); checked after each index made.
    void SetCacheLimit(int64_t bytes);
    // Every book of that list has been looked at.
    bool LibraryDone() const;

    // For TFullTextSearch::CandidatesOf, on any thread: the followed book's index once it is complete.
    bool Candidates(const TSearchKey& key, TRecordCandidates& candidates);
    // The search takes its candidates from here (which must outlive it).
    void Attach(TFullTextSearch& search);

    // The followed book's index is there; or there is nothing more to do (no book, a book with a password,
    // an index that cannot be made).
    bool Ready() const;
    bool Idle() const;

private:
    struct TTarget {
        std::string Path;
        TBookIdentity Identity;
    };
    using TClock = std::chrono::steady_clock;
    void Work();
    void Serve(const TTarget& target, uint64_t generation);
    // False when the build was stopped: the book is taken up again later.
    bool IndexLibraryBook(const std::string& path);
    // After an index was made: the folder back within its size, the followed book's index kept.
    void KeepCacheLimit();

    const std::string folder_;
    const std::chrono::milliseconds idle_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    TTarget target_;
    uint64_t generation_ = 0; // bumped by Follow and Forget
    uint64_t served_ = 0;     // the generation whose work is done
    bool quit_ = false;
    TClock::time_point changed_ = TClock::now();      // the last Follow or Forget
    std::vector<std::string> later_;                  // the library's books
    size_t laterDone_ = 0;                            // those looked at
    std::optional<std::vector<std::string>> library_; // every book of the library, for the orphans
    std::atomic<int64_t> cacheLimit_;
    uint64_t laterGeneration_ = 0;  // bumped by IndexLater
    std::atomic<bool> stop_{false}; // the build in progress is no longer wanted
    std::shared_ptr<TBookIndex> index_;
    std::thread thread_;
};

} // namespace wdx
