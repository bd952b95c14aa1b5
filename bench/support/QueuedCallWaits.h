#pragma once
// How long a queued call waits for the window's thread: one is posted every 10 ms (the next only once the
// last has been answered) for as long as the sampler lives, and every wait is kept.
#include "bench/support/EventWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace wdx::bench {

class TQueuedCallWaits {
public:
    explicit TQueuedCallWaits(QObject* target) : target_(target) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (waiting_) return;
            waiting_ = true;
            posted_.start();
            QMetaObject::invokeMethod(
                target_,
                [this] {
                    waits_.push_back(posted_.nsecsElapsed() / 1e6);
                    waiting_ = false;
                },
                Qt::QueuedConnection);
        });
        timer_.start(10);
    }
    ~TQueuedCallWaits() { Stop(); }
    TQueuedCallWaits(const TQueuedCallWaits&) = delete;
    TQueuedCallWaits& operator=(const TQueuedCallWaits&) = delete;

    // No more calls are posted; the one on its way is waited for.
    void Stop() {
        timer_.stop();
        Wait([this] { return !waiting_; }, 1000);
    }
    double WorstMs() const { return waits_.empty() ? 0 : *std::max_element(waits_.begin(), waits_.end()); }
    // The wait that p of all waits do not exceed (0 <= p <= 1).
    double PercentileMs(double p) const {
        if (waits_.empty()) return 0;
        std::vector<double> sorted = waits_;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size()));
        return sorted[std::min(sorted.size() - 1, at)];
    }
    size_t Samples() const { return waits_.size(); }

private:
    QObject* target_;
    QTimer timer_;
    QElapsedTimer posted_;
    bool waiting_ = false;
    std::vector<double> waits_;
};

} // namespace wdx::bench
