#pragma once
// A small HTTP server on 127.0.0.1 for tests. It runs on its own thread, so code under test may block the
// test's thread while it waits for an answer. Each path can be given a sequence of replies (fixed bodies,
// status codes, delays, a closed connection, no answer at all); every request is recorded.
#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace wdx::test {

class HttpTestServer {
public:
    struct Request {
        QByteArray path;    // the request target as sent, with its query
        QByteArray headers; // lower-cased request line and header lines
    };

    struct Reply {
        enum Kind {
            Answer, // status line, headers and body
            Close,  // the connection is closed without any answer
            Hang,   // nothing is sent and the connection stays open
        };
        int status = 200;
        QByteArray body;
        QByteArray headers = "Content-Type: text/html; charset=utf-8\r\n";
        int delayMs = 0;
        Kind kind = Answer;

        static Reply Of(const std::string& body, const QByteArray& headers, int status = 200,
                        int delayMs = 0) {
            Reply r;
            r.body = QByteArray::fromStdString(body);
            r.headers = headers;
            r.status = status;
            r.delayMs = delayMs;
            return r;
        }
    };

    // Paths without a route of their own get `body` with status 200; `extraHeaders` are lines ending in
    // "\r\n" added to that default reply.
    explicit HttpTestServer(QByteArray body = "<html><body>ok</body></html>", QByteArray extraHeaders = "") {
        default_.body = std::move(body);
        default_.headers += extraHeaders;
        std::promise<quint16> port;
        std::future<quint16> ready = port.get_future();
        thread_.reset(QThread::create([this, &port] { Run(port); }));
        thread_->start();
        port_ = ready.get();
    }
    ~HttpTestServer() {
        thread_->quit(); // also ends an event loop that has yet to start
        thread_->wait();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // The n-th request (from 0) for `path` (without its query) gets replies[min(n, size - 1)].
    void Route(const QByteArray& path, std::vector<Reply> replies) {
        QMutexLocker lock(&mutex_);
        routes_[path] = std::move(replies);
    }
    void Route(const QByteArray& path, Reply reply) { Route(path, std::vector<Reply>{std::move(reply)}); }

    QString Url(const char* path) const { return "http://127.0.0.1:" + QString::number(port_) + path; }
    QList<Request> Requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }
    // Requests whose target (with query) is `path`.
    qsizetype CountFor(const QByteArray& path) const {
        QMutexLocker lock(&mutex_);
        qsizetype n = 0;
        for (const Request& r : requests_)
            n += r.path == path;
        return n;
    }
    // Requests whose path (without query) is `path`.
    qsizetype CountPath(const QByteArray& path) const {
        QMutexLocker lock(&mutex_);
        qsizetype n = 0;
        for (const Request& r : requests_)
            n += r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?')) == path;
        return n;
    }

private:
    void Run(std::promise<quint16>& port) {
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                Serve(server, socket);
        });
        server.listen(QHostAddress::LocalHost);
        port.set_value(server.serverPort());
        QEventLoop loop;
        loop.exec();
    }

    Reply Pick(const QByteArray& target) {
        QMutexLocker lock(&mutex_);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        const auto route = routes_.constFind(path);
        if (route == routes_.constEnd() || route->empty()) return default_;
        const int n = served_[path]++;
        return (*route)[std::min<size_t>(n, route->size() - 1)];
    }

    void Serve(QTcpServer& server, QTcpSocket* socket) {
        socket->setParent(&server);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            buffer->remove(0, end + 4);
            const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
            {
                QMutexLocker lock(&mutex_);
                requests_.append({target, head.toLower()});
            }
            const Reply reply = Pick(target);
            QTimer::singleShot(reply.delayMs, socket, [socket, reply] { Send(socket, reply); });
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static void Send(QTcpSocket* socket, const Reply& reply) {
        if (reply.kind == Reply::Hang) return;
        if (reply.kind == Reply::Close) {
            socket->abort();
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Length: " +
                      QByteArray::number(reply.body.size()) + "\r\n" + reply.headers + "\r\n" + reply.body);
    }

    std::unique_ptr<QThread> thread_;
    quint16 port_ = 0;
    Reply default_;
    mutable QMutex mutex_;
    QMap<QByteArray, std::vector<Reply>> routes_;
    QMap<QByteArray, int> served_;
    QList<Request> requests_;
};

} // namespace wdx::test
