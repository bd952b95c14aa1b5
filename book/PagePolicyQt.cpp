#include "book/PagePolicyQt.h"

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

class TPagePolicyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const bool topLevel = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        if (AllowsRequest(info.initiator(), info.requestUrl(), topLevel)) return;
        DebugLog("PagePolicy.Refused",
                 (info.initiator().toString() + QStringLiteral(" -> ") + info.requestUrl().toString())
                     .toStdString());
        info.block(true);
    }
};

} // namespace

bool AllowsRequest(const QUrl& initiator, const QUrl& target, bool topLevelNavigation) {
    const QString from = initiator.scheme().toLower();
    const QString to = target.scheme().toLower();
    if (from == kBookScheme)
        return to == kBookScheme || IsSelfContained(to) || (topLevelNavigation && IsWebScheme(to));
    if (to == kBookScheme) return initiator.isEmpty();
    return true;
}

void InstallPagePolicy(QWebEngineProfile* profile) {
    if (!profile) profile = QWebEngineProfile::defaultProfile();
    // One interceptor for the program's life: the profile keeps a plain pointer to it.
    static TPagePolicyInterceptor interceptor;
    profile->setUrlRequestInterceptor(&interceptor);
}

} // namespace wdx
