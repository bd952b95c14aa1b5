#pragma once
// One reader window per profile. The first start listens on a local socket in the user's runtime folder,
// named after the profile's data folder; a later start hands its arguments (books, addresses) to it and
// ends. A socket left behind by a reader that crashed answers nobody: the next start removes it and
// listens in its place.
#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace wdx {

class TReaderInstance : public QObject {
    Q_OBJECT
public:
    // The socket of the profile whose data folder is `profileDir`.
    static QString SocketPath(const QString& profileDir);
    // Hands `arguments` to the reader listening on `socketPath`; true when one is there and took them.
    // Relative file names are made absolute first: the running reader has a folder of its own.
    static bool HandOver(const QString& socketPath, const QStringList& arguments);

    explicit TReaderInstance(QObject* parent = nullptr);
    // Listens on `socketPath`, taking the place of a stale socket; false when it cannot.
    bool Listen(const QString& socketPath);

signals:
    // Another start's arguments (possibly none: the user started the reader again).
    void Arrived(const QStringList& arguments);

private:
    QLocalServer FServer;
};

} // namespace wdx
