#include "window/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

namespace wdx {

namespace {

// A hand-over is one line: the arguments as a JSON array.
constexpr qsizetype kMaxMessage = 64 * 1024;
constexpr int kConnectMs = 1000;

bool IsAddress(const QString& argument) {
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    // "wdx:", "http://" and the like; a drive-less Linux path has no scheme before a colon.
    return colon > 1 && !argument.left(colon).contains(QLatin1Char('/'));
}

} // namespace

QString TReaderInstance::SocketPath(const QString& profileDir) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QByteArray profile = QDir::cleanPath(QFileInfo(profileDir).absoluteFilePath()).toUtf8();
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(profile, QCryptographicHash::Sha1).toHex().left(16));
    return folder + QStringLiteral("/wdxreader3-") + id + QStringLiteral(".sock");
}

bool TReaderInstance::HandOver(const QString& socketPath, const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectMs)) return false;
    QJsonArray list;
    for (const QString& argument : arguments)
        list.append(IsAddress(argument) || argument.startsWith(QLatin1Char('-'))
                        ? argument
                        : QFileInfo(argument).absoluteFilePath());
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n');
    // The bytes wait in the socket until the running reader reads them, however busy it is now.
    if (!socket.waitForBytesWritten(kConnectMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
    return true;
}

TReaderInstance::TReaderInstance(QObject* parent) : QObject(parent) {
    // Only the user may hand books to the user's reader.
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            const auto take = [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf('\n');
                if (end < 0 && buffer->size() <= kMaxMessage &&
                    socket->state() == QLocalSocket::ConnectedState)
                    return;
                QStringList arguments;
                if (end >= 0)
                    for (const auto& value : QJsonDocument::fromJson(buffer->left(end)).array())
                        if (value.isString()) arguments.append(value.toString());
                buffer->clear();
                socket->disconnect(this);
                socket->deleteLater();
                if (end >= 0) emit Arrived(arguments);
            };
            connect(socket, &QLocalSocket::readyRead, this, take);
            connect(socket, &QLocalSocket::disconnected, this, take);
            if (socket->bytesAvailable() > 0 || socket->state() != QLocalSocket::ConnectedState) take();
        }
    });
}

bool TReaderInstance::Listen(const QString& socketPath) {
    if (FServer.listen(socketPath)) return true;
    // Nobody answered on it (HandOver failed), so it is left from a reader that ended without closing it.
    QLocalServer::removeServer(socketPath);
    return FServer.listen(socketPath);
}

} // namespace wdx
