#pragma once
// Waiting in a window benchmark the way the running reader waits: blocked in the event loop. A busy
// poll of processEvents would keep one core spinning and take it from the work being measured.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace wdx::bench {

// Runs the event loop until done() holds (checked every 5 ms) or limitMs have passed.
inline bool Wait(const std::function<bool()>& done, int limitMs) {
    if (done()) return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() >= limitMs) loop.quit();
    });
    check.start(5);
    loop.exec();
    return done();
}

} // namespace wdx::bench
