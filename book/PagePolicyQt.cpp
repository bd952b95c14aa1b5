#include "book/PagePolicyQt.h"

#include "book/BookOrigin.h"
#include "common/DebugLog.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

namespace wdx {

namespace {

const QString kBookScheme = QStringLiteral("wdx");

// Addresses that carry their content in themselves or in the page's own memory: nothing is fetched.
bool IsSelfContained(const QString& scheme) {
    return scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("about");
}

bool IsWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsBookScheme(const QUrl& url) {
    return url.scheme().compare(kBookScheme, Qt::CaseInsensitive) == 0;
}

class TPagePolicyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        TRequestFacts request;
        request.Initiator = info.initiator();
        request.FirstParty = info.firstPartyUrl();
        request.Target = info.requestUrl();
        request.TopLevelNavigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        const auto type = info.navigationType();
        request.ReaderNavigation = type == QWebEngineUrlRequestInfo::NavigationTypeTyped ||
                                   type == QWebEngineUrlRequestInfo::NavigationTypeBackForward ||
                                   type == QWebEngineUrlRequestInfo::NavigationTypeReload;
        if (AllowsRequest(request)) {
            // A book page naming the reader's lasting address of a page ("wdx://reader/…", as older books
            // and the reader's pages do) reaches its own book's origin.
            if (request.Target.host() == QLatin1String(TBookOrigins::kReaderHost) &&
                IsBookScheme(request.Target) && !BookOrigins().Current().empty() &&
                !(request.TopLevelNavigation && request.ReaderNavigation)) {
                QUrl to = request.Target;
                to.setHost(QString::fromStdString(BookOrigins().Current()));
                info.redirect(to);
            }
            return;
        }
        DebugLog("PagePolicy.Refused",
                 (request.Initiator.toString() + QStringLiteral(" (") + request.FirstParty.toString() +
                  QStringLiteral(") -> ") + request.Target.toString().left(200))
                     .toStdString());
        info.block(true);
    }
};

} // namespace

bool IsBookContext(const TRequestFacts& request) {
    if (IsBookScheme(request.Initiator)) return true;
    // A top-level navigation's first party is its own target: it tells nothing of who asked.
    if (request.TopLevelNavigation) return false;
    return IsBookScheme(request.FirstParty) || request.FirstParty == QUrl(QStringLiteral("about:blank"));
}

// The book origin a request comes from: its initiator's, else (a frame or worker without an origin of its
// own) its first party's. Empty for requests of no book.
QString BookHostOfRequest(const TRequestFacts& request) {
    if (IsBookScheme(request.Initiator)) return request.Initiator.host();
    if (!request.TopLevelNavigation && request.Initiator.isEmpty() && IsBookScheme(request.FirstParty))
        return request.FirstParty.host();
    return {};
}

// A book address reached from `from`: its own book only. The reader's lasting address ("wdx://reader/…")
// counts as the open book's, and only the open book's pages may name it.
bool SameBook(const QString& from, const QUrl& target) {
    const QString host = target.host();
    if (host == QLatin1String(TBookOrigins::kReaderHost))
        return !BookOrigins().Current().empty() && from == QString::fromStdString(BookOrigins().Current());
    return !from.isEmpty() && from == host;
}

bool AllowsRequest(const TRequestFacts& request) {
    const QString to = request.Target.scheme().toLower();
    // The reader's own navigation of a tab (typed, back, forward, reload) carries no initiator.
    if (request.TopLevelNavigation && request.ReaderNavigation && request.Initiator.isEmpty()) return true;
    if (to == kBookScheme) {
        // Book pages, and frames without an origin of their own inside book pages (they hold nothing they
        // could send out), each of its own book only; never a web page, a frame of one, or a frame without
        // origin navigating the top.
        const QString from = BookHostOfRequest(request);
        return !from.isEmpty() && SameBook(from, request.Target);
    }
    if (!IsBookContext(request)) return true;
    return IsSelfContained(to) || (request.TopLevelNavigation && IsWebScheme(to));
}

bool AllowsBookReply(const QUrl& initiator, const QUrl& target) {
    if (initiator.isEmpty()) return true;
    return IsBookScheme(initiator) && SameBook(initiator.host(), target);
}

void InstallPagePolicy(QWebEngineProfile* profile) {
    if (!profile) profile = QWebEngineProfile::defaultProfile();
    // One interceptor for the program's life: the profile keeps a plain pointer to it.
    static TPagePolicyInterceptor interceptor;
    profile->setUrlRequestInterceptor(&interceptor);
}

} // namespace wdx
