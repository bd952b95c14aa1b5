#pragma once
// Looking through the library's files and folders on a thread of its own: known files are checked
// (gone, changed, back), folders are walked for books not yet known, and what is found is handed out in
// batches while the walk goes on. A file named like a book that is no book is logged and listed nowhere.
#include "library/BookFile.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wdx {

struct TKnownFile {
    std::string Path;
    TFileStamp Stamp;     // as last read; the header is read again when the file's differs
    bool Missing = false; // the list shows it as gone
};

struct TScanJob {
    std::vector<TKnownFile> Files;
    std::vector<std::string> Folders; // walked recursively; symbolic links to folders are not followed
};

struct TScanBatch {
    std::vector<TBookRecord> Books;    // read now: new files, or known ones that changed
    std::vector<std::string> Missing;  // known files that are gone
    std::vector<std::string> Present;  // known files shown as gone that are there again, unchanged
    std::vector<std::string> Rejected; // files that are no book (known ones included)
    bool JobDone = false;              // the last batch of a job
};

class TLibraryScan {
public:
    // Called on the scanning thread for every batch, at most every `batchMs` milliseconds or every
    // `batchSize` findings, and once more when a job is done.
    using TBatchEvent = std::function<void(TScanBatch batch)>;

    explicit TLibraryScan(TBatchEvent onBatch, int batchMs = 100, size_t batchSize = 500);
    // Stops the job under way (between two files) and waits for the thread.
    ~TLibraryScan();
    TLibraryScan(const TLibraryScan&) = delete;
    TLibraryScan& operator=(const TLibraryScan&) = delete;

    // Jobs run one after the other, in the order queued.
    void Queue(TScanJob job);

private:
    class TBatcher;
    void Run();
    void RunJob(const TScanJob& job);

    TBatchEvent onBatch_;
    int batchMs_;
    size_t batchSize_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TScanJob> jobs_;
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once everything it uses is there
};

} // namespace wdx
