#include "book/WdxSchemeQt.h"

#include <QWebEngineUrlScheme>

namespace wdx {

void RegisterWdxUrlScheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QWebEngineUrlScheme scheme("wdx");
    // "wdx://reader/…" has a host, so relative links, images and style sheets resolve against it.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace wdx
