#pragma once
// Qt WebEngine side of the `wdx:` scheme: the scheme declaration, and a handler that answers each
// request through the protocol object, installed while the registration object is active.
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace wdx {

// Declares the `wdx` scheme to the engine. Must run before the QApplication is created.
void RegisterWdxUrlScheme();

// Lets the registration object install its handler into the profile (the default one when none is
// given), and applies the pages' request policy to that profile. Call once the QApplication exists.
void InstallWdxSchemeRegistry(QWebEngineProfile* profile = nullptr);

class TWdxSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace wdx
