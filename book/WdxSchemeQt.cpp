#include "book/WdxSchemeQt.h"

#include "book/BookOrigin.h"
#include "book/ClosedBookPage.h"
#include "book/ContentPolicy.h"
#include "book/ContentType.h"
#include "book/PagePolicyQt.h"
#include "book/WDXNs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <memory>

namespace wdx {

namespace {

class TQtProtocolRegistry : public IProtocolRegistry {
public:
    explicit TQtProtocolRegistry(QWebEngineProfile* profile) : profile_(profile) {}
    void RegisterNameSpace(const std::string& protocol) override {
        if (handler_) return;
        handler_ = std::make_unique<TWdxSchemeHandler>();
        profile_->installUrlSchemeHandler(QByteArray::fromStdString(protocol), handler_.get());
    }
    void UnregisterNameSpace(const std::string&) override {
        if (!handler_) return;
        if (profile_) profile_->removeUrlSchemeHandler(handler_.get());
        handler_.reset();
    }

private:
    QPointer<QWebEngineProfile> profile_;
    std::unique_ptr<TWdxSchemeHandler> handler_;
};

// Collects nothing: the body is read out of the protocol object after Start.
class TNullSink : public IProtocolSink {
public:
    void ReportData(uint32_t, uint32_t, uint32_t) override {}
    void ReportResult(int32_t, uint32_t, const std::string&) override {}
};

// A read-only buffer over a body it owns: the engine reads the record where it was inflated, with no
// copy into a QByteArray of its own.
class TBodyBuffer : public QBuffer {
public:
    TBodyBuffer(std::string body, QObject* parent) : QBuffer(parent), body_(std::move(body)) {
        setData(QByteArray::fromRawData(body_.data(), static_cast<qsizetype>(body_.size())));
    }
    ~TBodyBuffer() override { close(); }

private:
    std::string body_;
};

} // namespace

void RegisterWdxUrlScheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QWebEngineUrlScheme scheme("wdx");
    // "wdx://reader/…" has a host, so relative links, images and style sheets resolve against it, and all
    // pages of the book share one origin of their own. No local access: book pages never reach file:.
    // CORS lets a book page fetch its own records.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallWdxSchemeRegistry(QWebEngineProfile* profile) {
    static std::unique_ptr<TQtProtocolRegistry> registry;
    if (registry) return;
    if (!profile) profile = QWebEngineProfile::defaultProfile();
    InstallPagePolicy(profile);
    registry = std::make_unique<TQtProtocolRegistry>(profile);
    DynPtl().SetRegistry(registry.get());
    // The engine goes with the application object; the registration object lives on until exit and
    // must not reach into it then.
    qAddPostRoutine([] { DynPtl().SetRegistry(nullptr); });
}

void TWdxSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (!AllowsBookReply(job->initiator(), url)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    TBookOrigins& origins = BookOrigins();
    const std::string host = url.host().toStdString();
    if (host == TBookOrigins::kReaderHost) {
        // The reader's own load of an address it kept ("wdx://reader/…"): the open book's origin.
        if (origins.Current().empty() || !job->initiator().isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QUrl to = url;
        to.setHost(QString::fromStdString(origins.Current()));
        job->redirect(to);
        return;
    }
    if (host.empty() || host != origins.Current()) {
        // A page of a book closed since: never its bytes (nor another book's), a page that says so.
        if (const auto file = origins.ClosedBook(host)) {
            auto* buffer = new TBodyBuffer(
                ClosedBookPage(*file,
                               url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString()),
                job);
            job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            return;
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The address arrives percent-encoded; the content server decodes it.
    const std::string address = origins.FromEngine(url.toEncoded().toStdString());
    TNullSink sink;
    TWDXNS protocol;
    if (protocol.Start(address, &sink) != S_OK_) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    std::string body = protocol.TakeData();
    protocol.Terminate();
    const std::string type = ContentTypeFor(url.path().toStdString(), body);
    if (type.rfind("text/html", 0) == 0) body = WithContentPolicy(body);
    auto* buffer = new TBodyBuffer(std::move(body), job); // owned by the job, which outlives the reply
    job->reply(QByteArray::fromStdString(type), buffer);
}

} // namespace wdx
