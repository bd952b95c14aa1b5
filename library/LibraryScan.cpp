/*
 * Runs scan jobs on one worker thread. Queue appends to a mutex-guarded deque and wakes Run, which
 * takes the jobs in order and hands each to RunJob. RunJob first checks each known file's stamp,
 * then walks the folders for unknown book files. It feeds its findings into a TBatcher, which
 * calls onBatch_ on the worker thread. The destructor sets stop_, which Run and RunJob check
 * between files, then joins the thread.
 */
#include "library/LibraryScan.h"

#include "common/DebugLog.h"

#include <chrono>
#include <filesystem>
#include <unordered_set>

namespace wdx {

namespace fs = std::filesystem;

// Collects findings and hands them out when enough time passed or enough were found.
class TLibraryScan::TBatcher {
public:
    explicit TBatcher(TLibraryScan& scan) : scan_(scan), started_(Clock::now()) {}

    TScanBatch& Batch() { return batch_; }
    // A flush happens on the finding that reaches batchSize_, or on one that comes batchMs_ or
    // more after the last flush. Time is checked only when something is found, so a stretch with
    // no findings sends nothing.
    void Counted() {
        if (++count_ >= scan_.batchSize_ ||
            Clock::now() - started_ >= std::chrono::milliseconds(scan_.batchMs_))
            Flush(false);
    }
    void Flush(bool done) {
        batch_.JobDone = done;
        // The final flush is sent even when empty, so the receiver always learns that the job
        // ended; an intermediate flush is sent only with findings.
        if (done || count_ > 0) scan_.onBatch_(std::move(batch_));
        // Reset after the move, so the next batch starts empty and its time counts from now.
        batch_ = {};
        count_ = 0;
        started_ = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    TLibraryScan& scan_;
    TScanBatch batch_;
    size_t count_ = 0;
    Clock::time_point started_;
};

namespace {

// Reads a book's header into the batch, or rejects the file (and says so in the log).
void ReadInto(const std::string& path, TScanBatch& batch) {
    std::string error;
    if (auto book = ReadBookRecord(path, error)) {
        batch.Books.push_back(std::move(*book));
    } else {
        DebugLog("TLibraryScan", "not a book: " + path + ": " + error);
        batch.Rejected.push_back(path);
    }
}

} // namespace

TLibraryScan::TLibraryScan(TBatchEvent onBatch, int batchMs, size_t batchSize)
    : onBatch_(std::move(onBatch)), batchMs_(batchMs), batchSize_(batchSize), thread_([this] { Run(); }) {}

TLibraryScan::~TLibraryScan() {
    {
        // stop_ is set under the mutex so that Run cannot check the condition, miss the change and
        // then sleep through the notify.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TLibraryScan::Queue(TScanJob job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void TLibraryScan::Run() {
    for (;;) {
        TScanJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // Jobs still queued when stop is set are dropped.
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        RunJob(job);
    }
}

void TLibraryScan::RunJob(const TScanJob& job) {
    TBatcher batcher(*this);
    TScanBatch& batch = batcher.Batch();
    std::unordered_set<std::string> known;
    for (const TKnownFile& file : job.Files) {
        // A job stopped here sends no last batch, so no JobDone arrives for it.
        if (stop_) return;
        known.insert(file.Path);
        const TFileStamp stamp = StampOf(file.Path);
        // A negative size means the file could not be stamped and is taken as gone.
        if (stamp.Size < 0) {
            if (!file.Missing) batch.Missing.push_back(file.Path);
        } else if (stamp != file.Stamp) {
            // A changed file is read again even when the list shows it as gone. The result goes to
            // Books or Rejected, never to Present.
            ReadInto(file.Path, batch);
        } else if (file.Missing) {
            batch.Present.push_back(file.Path);
        } else {
            continue; // nothing to tell
        }
        batcher.Counted();
    }
    for (const std::string& folder : job.Folders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (stop_) return;
            // The path is normalized before the known-set lookup, so a known file matches only
            // when its path is spelled in that same form. The insert also keeps a file reached
            // twice through overlapping folders from being read twice.
            const std::string path = it->path().lexically_normal().string();
            // A separate error code, so a file whose type cannot be read is skipped without ending
            // the walk.
            std::error_code typeError;
            if (!HasBookExtension(path) || !it->is_regular_file(typeError) || !known.insert(path).second)
                continue;
            ReadInto(path, batch);
            batcher.Counted();
        }
        if (ec) DebugLog("TLibraryScan", "cannot read folder " + folder + ": " + ec.message());
    }
    batcher.Flush(true);
}

} // namespace wdx
