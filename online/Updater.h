#pragma once
// The update and news worker: once per run it asks the news server for the online content on a thread of
// its own and hands an accepted answer's lines to the window through a queued call (the window's
// message 1075). It never touches a window.
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

namespace wdx {

using TOnlineResult = std::function<void(std::vector<std::string> lines)>;

// Whether the online channel may run: the program's "Online" setting and no WDXREADER3_OFFLINE=1.
bool OnlineChannelEnabled(bool setting);

class TGetUpdater : public QThread {
    Q_OBJECT
public:
    // Starts at once. `receiver` is called on `target`'s thread with the answer's lines, never after
    // `target` is gone. `base`: the news server's address (GBK, "http://host" without a final "/");
    // `fallbacks`: pages asked in turn when the server gives no accepted answer (GBK). The worker deletes
    // itself when it ends.
    TGetUpdater(QObject* target, TOnlineResult receiver, std::string clientName, std::string base,
                std::vector<std::string> fallbacks = {}, int timeoutMs = 30000);
    ~TGetUpdater() override;

    // Asks a running worker to stop and waits at most `waitMs`: true when it has ended (it is then deleted
    // here); false when it is still running and left to end and delete itself.
    static bool Stop(QPointer<TGetUpdater>& worker, int waitMs);

    // The query for the machine identifier of this computer.
    std::string QueryAddress() const;

signals:
    void Posted(std::vector<std::string> lines);

protected:
    void run() override;

private:
    void ProcessOnLine();

    std::string FClientName;
    std::string FBase;
    std::vector<std::string> FFallbacks;
    int FTimeoutMs;
};

} // namespace wdx
