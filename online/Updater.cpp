/*
 * Runs one news exchange on its own thread: the server query first, then each fall-back page until
 * one carries the acceptance marker. The accepted text goes out as lines through Posted, which is
 * queued to the target. The worker deletes itself when its thread finishes; Stop interrupts it and
 * waits.
 */
#include "online/Updater.h"

#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/NetAdapters.h"
#include "online/HttpFetch.h"
#include "online/Markup.h"
#include "online/NewsDocument.h"

#include <stdexcept>

namespace wdx {

namespace {

QString Wide(const std::string& gbk) {
    return QString::fromStdU16String(GbkToUtf16(gbk));
}

} // namespace

bool OnlineChannelEnabled(bool setting) {
    // Only a trimmed value of exactly "1" turns the channel off, and a false setting turns it off
    // regardless.
    return setting && qEnvironmentVariable("WDXREADER3_OFFLINE").trimmed() != QLatin1String("1");
}

TGetUpdater::TGetUpdater(QObject* target, TOnlineResult receiver, std::string clientName, std::string base,
                         std::vector<std::string> fallbacks, int timeoutMs)
    : FClientName(std::move(clientName)), FBase(std::move(base)), FFallbacks(std::move(fallbacks)),
      FTimeoutMs(timeoutMs) {
    // Posted carries this vector across threads through a queued connection, which needs the type
    // registered.
    qRegisterMetaType<std::vector<std::string>>();
    // The connection ends with `target`, so a late answer never reaches a window that is gone.
    connect(this, &TGetUpdater::Posted, target, std::move(receiver), Qt::QueuedConnection);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TGetUpdater::~TGetUpdater() = default;

bool TGetUpdater::Stop(QPointer<TGetUpdater>& worker, int waitMs) {
    if (!worker) return true;
    worker->requestInterruption();
    // ProcessOnLine checks for interruption only between fall-back requests and before posting, so
    // a request in progress runs until it returns.
    if (!worker->wait(QDeadlineTimer(waitMs))) return false;
    delete worker.data();
    return true;
}

std::string TGetUpdater::QueryAddress() const {
    return NewsQueryAddress(FBase, FClientName, kClientVersion, MachineId(GetMacAddress()));
}

void TGetUpdater::run() {
    // The exchange runs once; whatever it raises ends it.
    try {
        ProcessOnLine();
    } catch (...) {
        DebugLog("TGetUpdater.Execute", "the exchange ended with an unexpected failure");
    }
}

void TGetUpdater::ProcessOnLine() {
    try {
        std::string answer = XMLHttpGet(Wide(QueryAddress()), FTimeoutMs);
        if (!IsAcceptedAnswer(answer)) {
            bool accepted = false;
            for (const std::string& fallback : FFallbacks) {
                if (isInterruptionRequested()) return;
                answer = XMLHttpGet(Wide(fallback), FTimeoutMs);
                if ((accepted = IsAcceptedAnswer(answer))) break;
            }
            if (!accepted) return;
            // A fall-back page carries the news document as its visible text.
            answer = HtmlToText(answer, false);
        }
        std::vector<std::string> lines = SplitLines(answer);
        if (!lines.empty() && !isInterruptionRequested()) emit Posted(std::move(lines));
    } catch (const std::exception& e) {
        DebugLog("TGetUpdater.ProcessOnLine", e.what());
    }
}

} // namespace wdx
