/*
 * One background thread, under one mutex, serves the followed book first and the library list only
 * when nothing else waits. Follow and Forget bump generation_, raise stop_ so a running build
 * returns, drop index_ and restart the idle clock. Work marks a generation served_ only if no
 * newer one came meanwhile, and takes the next book of later_ only once idle_ has passed since the
 * last change.
 */
#include "library/OpenBookIndex.h"

#include "book/WDXManage.h"
#include "common/DebugLog.h"
#include "library/BookIndexBuilder.h"
#include "library/EbookCache.h"

#include <sys/resource.h>
#include <unistd.h>

namespace wdx {

namespace {

constexpr int kIndexerNice = 5; // as the search workers: the window's thread goes first

} // namespace

TOpenBookIndex::TOpenBookIndex(std::string folder, std::chrono::milliseconds idle)
    : folder_(std::move(folder)), idle_(idle) {
    thread_ = std::thread(&TOpenBookIndex::Work, this);
}

TOpenBookIndex::~TOpenBookIndex() {
    {
        std::lock_guard<std::mutex> lk(m_);
        quit_ = true;
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void TOpenBookIndex::Follow(const TWDXManage& book) {
    TTarget target;
    // Identity is taken here, on the window's thread, so Serve can tell whether the file it
    // reopens is still the same one.
    const bool wanted = !HasPassword(book) && IdentityOf(book, target.Identity);
    target.Path = book.FileName();
    std::lock_guard<std::mutex> lk(m_);
    ++generation_;
    stop_ = true;
    index_.reset();
    target_ = wanted ? std::move(target) : TTarget();
    // Nothing to serve: marking the generation served at once keeps the thread from waking for it
    // and makes Idle true.
    if (!wanted) served_ = generation_;
    changed_ = TClock::now();
    cv_.notify_all();
}

void TOpenBookIndex::Forget() {
    std::lock_guard<std::mutex> lk(m_);
    ++generation_;
    served_ = generation_;
    stop_ = true;
    index_.reset();
    target_ = TTarget();
    changed_ = TClock::now();
    cv_.notify_all();
}

void TOpenBookIndex::IndexLater(std::vector<std::string> books) {
    std::lock_guard<std::mutex> lk(m_);
    later_ = std::move(books);
    // The count restarts and the list generation moves on, so a library book finishing under the
    // old list is not counted against the new one.
    laterDone_ = 0;
    ++laterGeneration_;
    cv_.notify_all();
}

bool TOpenBookIndex::LibraryDone() const {
    std::lock_guard<std::mutex> lk(m_);
    return laterDone_ >= later_.size();
}

bool TOpenBookIndex::Candidates(const TSearchKey& key, TRecordCandidates& candidates) {
    std::shared_ptr<TBookIndex> index;
    {
        std::lock_guard<std::mutex> lk(m_);
        // The lookup runs outside the lock on a copy, which keeps the index alive even if Follow
        // or Forget resets index_ meanwhile.
        index = index_;
    }
    return index && index->Candidates(key, candidates);
}

void TOpenBookIndex::Attach(TFullTextSearch& search) {
    search.CandidatesOf = [this](const TSearchKey& key, TRecordCandidates& candidates) {
        return Candidates(key, candidates);
    };
}

bool TOpenBookIndex::Ready() const {
    std::lock_guard<std::mutex> lk(m_);
    return index_ != nullptr;
}

bool TOpenBookIndex::Idle() const {
    std::lock_guard<std::mutex> lk(m_);
    return served_ == generation_;
}

void TOpenBookIndex::Work() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kIndexerNice);
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
        cv_.wait(lk, [&] { return quit_ || served_ != generation_ || laterDone_ < later_.size(); });
        if (quit_) return;
        if (served_ == generation_) {
            // Library work waits for idle_ after the last Follow or Forget; a notify ends the wait
            // early and the loop checks again from the top.
            const TClock::time_point due = changed_ + idle_;
            if (TClock::now() < due) {
                cv_.wait_until(lk, due);
                continue;
            }
            const std::string path = later_[laterDone_];
            const uint64_t list = laterGeneration_;
            // Cleared under the lock before the build; a Follow during it raises stop_ again, the
            // build returns stopped and the same book is taken up later.
            stop_ = false;
            lk.unlock();
            const bool done = IndexLibraryBook(path);
            lk.lock();
            if (done && list == laterGeneration_) ++laterDone_;
            continue;
        }
        const uint64_t generation = generation_;
        const TTarget target = target_;
        stop_ = false;
        lk.unlock();
        try {
            Serve(target, generation);
        } catch (const std::exception& e) {
            DebugLog("TOpenBookIndex", target.Path + ": " + e.what());
        }
        lk.lock();
        // A newer Follow or Forget leaves served_ behind, so the loop serves the new target next;
        // a thrown error still counts as served.
        if (generation == generation_) served_ = generation;
    }
}

void TOpenBookIndex::Serve(const TTarget& target, uint64_t generation) {
    // A reader of its own: the window's book may be closed at any moment.
    TWDXManage book(target.Path);
    book.Open(); // a book that asks for a password now is not the one the window opened
    TBookIdentity identity;
    if (!IdentityOf(book, identity) || !(identity == target.Identity)) {
        DebugLog("TOpenBookIndex",
                 target.Path + ": the file changed since the window opened it; not indexed");
        return;
    }
    std::shared_ptr<TBookIndex> index = TBookIndex::Open(folder_, book);
    if (!index && BuildBookIndex(folder_, book, stop_) == TIndexBuild::Built)
        index = TBookIndex::Open(folder_, book);
    std::lock_guard<std::mutex> lk(m_);
    // An index made for a generation that has since been replaced is dropped.
    if (index && generation == generation_) index_ = std::move(index);
}

bool TOpenBookIndex::IndexLibraryBook(const std::string& path) {
    try {
        std::string error;
        const std::string readable = ReadableBook(path, error); // a CHM or EPUB: its converted book
        if (readable.empty()) return true;
        TWDXManage book(readable);
        bool asked = false;
        // A password request is answered with an empty password and noted, so such a book is
        // skipped, not indexed.
        book.Open([&asked](TWDXManage&, std::string& password) {
            asked = true;
            password.clear();
        });
        if (asked || HasPassword(book) || TBookIndex::Open(folder_, book)) return true;
        // Only a stopped build returns false; a failed one counts as looked at.
        return BuildBookIndex(folder_, book, stop_) != TIndexBuild::Stopped;
    } catch (const std::exception& e) {
        DebugLog("TOpenBookIndex", path + ": " + e.what());
        return true;
    }
}

} // namespace wdx
