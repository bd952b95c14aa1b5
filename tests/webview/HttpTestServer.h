/*
 * Listens on a free loopback port and gives each connection its own byte buffer. Once a full
 * header block has arrived, it records the request's path and lower-cased head, then writes a 200
 * reply carrying the fixed body and extra headers. Url builds addresses from the port actually
 * bound, and Requests and CountFor let tests check what was asked for and how often.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests: answers every GET with one page and records the requests.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace wdx::test {

class HttpTestServer {
public:
    struct Request {
        // The second word of the request line, or empty when that line has fewer than two words.
        QByteArray path;
        QByteArray headers; // lower-cased header lines
    };

    // `extraHeaders`: lines ending in "\r\n" added to every response.
    HttpTestServer(QByteArray body, QByteArray extraHeaders)
        : body_(std::move(body)), extraHeaders_(std::move(extraHeaders)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                Serve(socket);
        });
        // No port is given, so the system picks one; Url reads it back with serverPort.
        server_.listen(QHostAddress::LocalHost);
    }

    QByteArray Url(const char* path) const {
        return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + path;
    }
    const QList<Request>& Requests() const { return requests_; }
    qsizetype CountFor(const QByteArray& path) const {
        qsizetype n = 0;
        for (const Request& r : requests_)
            n += r.path == path;
        return n;
    }

private:
    void Serve(QTcpSocket* socket) {
        // Parenting to server_ deletes any still-open socket together with the server.
        socket->setParent(&server_);
        // Shared so the lambda's copy keeps partial data between readyRead calls until a header
        // block is complete.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            // Only the head and its blank line are dropped, so bytes that follow stay in the
            // buffer for the next request on the same connection.
            buffer->remove(0, end + 4);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            requests_.append({requestLine.value(1), head.toLower()});
            // Content-Length lets the client find the end of the reply while the connection stays
            // open.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(body_.size()) + "\r\n" + extraHeaders_ + "\r\n" + body_);
        });
        // A socket the client closes is deleted from the event loop rather than inside its own
        // signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server_;
    QByteArray body_;
    QByteArray extraHeaders_;
    QList<Request> requests_;
};

} // namespace wdx::test
