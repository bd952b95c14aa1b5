#include "webview/WebBrowser.h"

#include "book/BookOrigin.h"
#include "common/DebugLog.h"
#include "common/DesktopOpener.h"
#include "common/FileDialogs.h"
#include "webview/GbkText.h"
#include "webview/PageHardening.h"
#include "webview/WebDocument.h"

#include <csignal>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace wdx {

namespace {

// Carries a clicked link's text, exactly as the page wrote it, from the program's script world to the
// before-navigate event.
const QString kLinkScheme = QStringLiteral("wdx-link");
const QString kLinkScriptName = QStringLiteral("wdx-link-hook");
const QString kHostScriptName = QStringLiteral("wdx-host-style");
const QString kGuardScriptName = QStringLiteral("wdx-content-guard");
// Carries a refusal of the content guard from the program's script world to the host's command filter.
const QString kGuardScheme = QStringLiteral("wdx-guard");

// Whether a frame shows a book: the frame's own scheme, else its top document's, else (a frame that may not
// look at its top) the origin of its top document; a top origin hidden from the frame counts as a book's.
// Kept on the frame's window of the program's world, so every script of that world asks it once.
const char kBookFrameTest[] = R"JS((function () {
  if (window.__wdxBookFrame === undefined) {
    window.__wdxBookFrame = (function () {
      if (/^wdx:$/i.test(location.protocol)) return true;
      if (/^(https?|ftp|file):$/i.test(location.protocol)) return false;
      try { return /^wdx:$/i.test(window.top.location.protocol); } catch (e) {}
      var a = location.ancestorOrigins;
      if (!a || !a.length) return false;
      var top = a[a.length - 1];
      return /^wdx:/i.test(top) || top === 'null';
    })();
  }
  return window.__wdxBookFrame;
})())JS";

// Runs in the program's world of every frame: the user's clicks (trusted events only, never a script's)
// on links to schemes the engine does not load, and in a book's pages on links to web pages, are taken
// from the page and reported to the browser as "wdx-link:" + this browser's token + ":" + "t" (a new tab)
// or "s" + ":" + the link's text. The report is a console message of this world: pages cannot read this
// world nor its messages, so they never see the token and cannot make up a report; the browser acts on
// one only together with the user's real click or key that it saw itself. Page handlers of the click
// still run. Run again on a written document (document.open() removes the window's listeners); adding the
// same function twice adds it once.
const char kLinkHookScript[] = R"JS(
(function (token) {
  var engine = /^(https?|file|ftp|data|about|blob|javascript|wdx|wdx-link|view-source|qrc|chrome|filesystem|wss?):/i;
  var book = %2;
  var report = console.log.bind(console);
  window.__wdxLinkHandler = window.__wdxLinkHandler || function (ev) {
    if (!ev.isTrusted || ev.defaultPrevented || !ev.target || !ev.target.closest) return;
    if (ev.button !== 0 && !(ev.type === 'auxclick' && ev.button === 1)) return;
    var a = ev.target.closest('a[href], area[href]');
    if (!a) return;
    var href = a.getAttribute('href').trim();
    var command = /^[a-zA-Z][a-zA-Z0-9+.\-]*:/.test(href) && !engine.test(href);
    var web = !command && book && /^https?:$/i.test(a.protocol || '');
    if (!command && !web) return;
    ev.preventDefault();
    var tab = web && (ev.button === 1 || ev.ctrlKey || ev.shiftKey || ev.metaKey ||
                      /^_blank$/i.test(a.getAttribute('target') || ''));
    report('wdx-link:' + token + ':' + (tab ? 't' : 's') + ':' + encodeURIComponent(command ? href : a.href));
  };
  window.addEventListener('click', window.__wdxLinkHandler, true);
  window.addEventListener('auxclick', window.__wdxLinkHandler, true);
})(%1);
)JS";

// Runs in the program's world of every frame (hostNoContentCopy). Only frames of book pages are guarded
// (kBookFrameTest). Copy and cut events are
// cancelled before any handler of the page sees them (an event listener of the window, capturing, added
// before the page's scripts run), so neither the selection nor data a page script sets reaches the
// clipboard; drags are refused at their start. A refused copy or cut of the engine's own is reported, at most
// once a second, by a message of this world (as the link hook reports). A document rewritten with
// document.open() loses the window's listeners: they are added again every 200 ms (adding a listener that is
// there already does nothing).
const char kGuardScript[] = R"JS(
(function (token, on) {
  var g = window.__wdxGuard;
  if (!g) {
    var book = %3;
    g = window.__wdxGuard = { on: on, book: book, last: 0 };
    if (!book) return;
    var say = console.log.bind(console); // this world's messages reach only the browser
    var report = function (command) {
      var now = Date.now();
      if (now - g.last < 1000) return;
      g.last = now;
      try { say('wdx-guard:' + token + ':' + command); } catch (e) {}
    };
    var refuse = function (command) {
      return function (ev) {
        if (!g.on) return;
        ev.preventDefault();
        ev.stopImmediatePropagation();
        if (command && ev.isTrusted) report(command);
      };
    };
    var handlers = [['copy', refuse(15)], ['cut', refuse(16)], ['dragstart', refuse(0)]];
    var arm = function () {
      for (var i = 0; i < handlers.length; ++i) window.addEventListener(handlers[i][0], handlers[i][1], true);
    };
    arm();
    setInterval(arm, 200);
  }
  g.on = on;
})(%1, %2);
)JS";

const QString kHardeningScriptName = QStringLiteral("wdx-page-hardening");

// How long after the user's click or key press its link's navigation may arrive.
constexpr qint64 kUserGestureMs = 2000;

// The link of the page shown for a lost renderer; only the user's click on it reaches the browser.
const QString kReloadLink = QStringLiteral("wdx-reload:");

// The page shown in place of one whose renderer ended.
QString PageGoneHtml(bool hung) {
    const QString what = hung ? QStringLiteral("此页长时间没有响应，已被停止。")
                              : QStringLiteral("显示此页的进程意外结束（可能是内存不足）。");
    return QStringLiteral(
               "<html><head><title>此页已停止</title></head><body style=\"margin:24px;font-size:14px\">"
               "<p>%1</p><p><a href=\"%2\">重新载入</a></p></body></html>")
        .arg(what, kReloadLink);
}

QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A script of the program's own world, run in every page the browser loads.
QWebEngineScript ProgramScript(const QString& name, const QString& source,
                               QWebEngineScript::InjectionPoint point, bool subFrames) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

int MenuKindOf(const QWebEngineContextMenuRequest* request) {
    if (!request) return cmkDefault;
    if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage) return cmkImage;
    if (request->linkUrl().isValid() && !request->linkUrl().isEmpty()) return cmkAnchor;
    if (request->isContentEditable()) return cmkControl;
    if (!request->selectedText().isEmpty()) return cmkTextSelect;
    return cmkDefault;
}

// Document command of an engine action, 0 for actions that pass unfiltered.
int DocumentCommandOf(QWebEnginePage::WebAction action) {
    switch (action) {
    case QWebEnginePage::Copy:
    case QWebEnginePage::CopyImageToClipboard:
    case QWebEnginePage::CopyImageUrlToClipboard:
    case QWebEnginePage::CopyMediaUrlToClipboard:
        return docCopy;
    case QWebEnginePage::Cut:
        return docCut;
    case QWebEnginePage::SavePage:
        return docSaveAs;
    case QWebEnginePage::DownloadImageToDisk:
    case QWebEnginePage::DownloadMediaToDisk:
    case QWebEnginePage::DownloadLinkToDisk:
        return docSave;
    case QWebEnginePage::ViewSource:
    case QWebEnginePage::InspectElement: // the developer tools show the source too
        return docViewSource;
    default:
        return 0;
    }
}

// Whether the main thread of process `pid` is running or waiting only for a processor ('R' in
// /proc/PID/stat): a renderer caught in a script is, a renderer that waits for the window is not.
// Unknown (no such file) counts as running.
bool MainThreadRunnable(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.read(1024);
    // The command name in parentheses may hold anything; the state follows the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'R';
}

} // namespace

bool IsEngineScheme(const QString& scheme) {
    static const QSet<QString> builtIn{"http",   "https",      "file",       "ftp",         "data",
                                       "about",  "blob",       "javascript", "view-source", "qrc",
                                       "chrome", "filesystem", "ws",         "wss"};
    const QString lower = scheme.toLower();
    if (builtIn.contains(lower)) return true;
    // Schemes the program registered with the engine (the book scheme).
    return QWebEngineUrlScheme::schemeByName(lower.toLatin1()).name() == lower.toLatin1();
}

// ---------------------------------------------------------------------------------------------------------
// TWebPage

TWebPage::TWebPage(QWebEngineProfile* profile, TWebBrowser& browser)
    : QWebEnginePage(profile, &browser), browser_(browser) {
    // The engine asks before every unknown scheme; acceptNavigationRequest decides.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // New windows only on the user's click (the engine's own rule of one window per click), never from a
    // script by itself.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void TWebPage::triggerAction(WebAction action, bool checked) {
    const int command = DocumentCommandOf(action);
    if (command == 0) {
        QWebEnginePage::triggerAction(action, checked);
        return;
    }
    const int allowed = browser_.FilterCommand(command);
    if (allowed == 0) return;
    if (allowed != command) {
        browser_.ExecDocumentCommand(allowed);
        return;
    }
    if (action == SavePage)
        browser_.SaveAsWithDialog();
    else
        QWebEnginePage::triggerAction(action, checked);
}

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return browser_.OnNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* TWebPage::createWindow(WebWindowType type) {
    if (!browser_.OnNewWindow) return nullptr;
    auto* target = dynamic_cast<TWebBrowser*>(browser_.OnNewWindow(browser_));
    if (!target) return nullptr;
    // A window a book page opens is the book's until the reader itself navigates it.
    if (browser_.ShowsBook()) target->openedByBook_ = true;
    return target->page_;
}

void TWebPage::javaScriptAlert(const QUrl&, const QString& msg) {
    browser_.PageDialog(TPageDialogKind::Alert, msg, {});
}

bool TWebPage::javaScriptConfirm(const QUrl&, const QString& msg) {
    return browser_.PageDialog(TPageDialogKind::Confirm, msg, {}).accepted;
}

bool TWebPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                                QString* result) {
    const TPageDialogAnswer answer = browser_.PageDialog(TPageDialogKind::Prompt, msg, defaultValue);
    if (answer.accepted && result) *result = answer.value;
    return answer.accepted;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                        int lineNumber, const QString& sourceID) {
    if (level == InfoMessageLevel && browser_.OnProgramReport(message)) return;
    if (level != ErrorMessageLevel) return;
    DebugLog("TWebBrowser.Script",
             ToGbk(QStringLiteral("%1 (%2:%3)").arg(message, sourceID).arg(lineNumber)));
    if (!browser_.Silent()) browser_.ReportScriptError(message, lineNumber, sourceID);
}

// ---------------------------------------------------------------------------------------------------------
// TWebBrowser

TWebBrowser::TWebBrowser(QWidget* parent, QWebEngineProfile* profile) : QWebEngineView(parent) {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (quint32 word : words)
        linkToken_ += QString::number(word, 16).rightJustified(8, QLatin1Char('0'));
    page_ = new TWebPage(profile ? profile : QWebEngineProfile::defaultProfile(), *this);
    setPage(page_);
    setAccessibleName(QStringLiteral("页面"));
    InstallScripts();

    std::weak_ptr<bool> alive = alive_;
    connect(page_, &QWebEnginePage::loadingChanged, this, [this, alive](const QWebEngineLoadingInfo& info) {
        if (alive.expired()) return;
        const auto status = info.status();
        OnLoadingChanged(status == QWebEngineLoadingInfo::LoadStartedStatus,
                         status == QWebEngineLoadingInfo::LoadSucceededStatus ||
                             status == QWebEngineLoadingInfo::LoadFailedStatus,
                         status == QWebEngineLoadingInfo::LoadStoppedStatus, info.url());
    });
    // The window system's primary selection (what a middle click pastes) is a copy as well.
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->supportsSelection())
        connect(clipboard, &QClipboard::selectionChanged, this, [this, alive] {
            if (!alive.expired()) GuardPrimarySelection();
        });
    // A navigation within the document (an anchor) changes the address without a load.
    connect(page_, &QWebEnginePage::urlChanged, this, [this, alive] {
        if (!alive.expired() && !loading_) requested_ = false;
    });
    connect(page_, &QWebEnginePage::titleChanged, this, [this, alive] {
        if (!alive.expired()) OnTitleChanged();
    });
    connect(page_, &QWebEnginePage::linkHovered, this, [this, alive](const QString& url) {
        if (!alive.expired() && OnStatusTextChange)
            OnStatusTextChange(*this,
                               ToGbk(QString::fromStdString(BookOrigins().FromEngine(url.toStdString()))));
    });
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this, alive] {
        if (!alive.expired() && OnWindowCloseRequested) OnWindowCloseRequested(*this);
    });
    // window.print() of a page is the document's print command.
    connect(this, &QWebEngineView::printRequested, this, [this, alive] {
        if (!alive.expired()) OnPrintRequested();
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this, alive](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (alive.expired() || status == QWebEnginePage::NormalTerminationStatus) return;
                // Not from inside the engine's own report: the page loads anew.
                QTimer::singleShot(0, this, [this, alive] {
                    if (!alive.expired()) OnRenderProcessGone(std::exchange(killedForHang_, false));
                });
            });
}

TWebBrowser::~TWebBrowser() {
    *alive_ = false;
    alive_.reset();
    if (host_) host_->HostedBrowserDestroyed();
}

bool TWebBrowser::TakeUserGesture() {
    if (!userGesture_.isValid() || userGesture_.elapsed() > kUserGestureMs) return false;
    userGesture_.invalidate(); // one click, one action
    return true;
}

TPageDialogAnswer TWebBrowser::PageDialog(TPageDialogKind kind, const QString& text,
                                          const QString& defaultValue) {
    if (Silent() || !dialogs_.Begin()) return {};
    std::weak_ptr<bool> alive = alive_;
    // The window is the parent: the box outlives a tab closed meanwhile.
    const TPageDialogAnswer answer = ShowPageDialog(window(), kind, text, defaultValue, dialogs_.OfferStop());
    if (!alive.expired()) dialogs_.End(answer.stopDialogs);
    return answer;
}

void TWebBrowser::OnPrintRequested() {
    // A script's print is the user's only right after the user's click or key in the page: a page printing in
    // a loop stacks no dialogs (nor refusals of a book that may not be printed).
    if (!TakeUserGesture() || !dialogs_.Begin()) {
        DebugLog("TWebBrowser.Print", "refused: not on the user's input");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    if (const int command = FilterCommand(docPrint)) ExecDocumentCommand(command);
    if (!alive.expired()) dialogs_.End(false);
}

void TWebBrowser::OnRenderProcessGone(bool hung) {
    if (!hung) lostUrl_ = page_->url();
    DebugLog("TWebBrowser.RendererGone",
             ToGbk((hung ? QStringLiteral("hung: ") : QStringLiteral("ended: ")) + lostUrl_.toString()));
    requested_ = false;
    loading_ = false;
    if (hangWatch_) hangWatch_->stop();
    // The message is written into a blank page, as the reader's other pages are.
    std::weak_ptr<bool> alive = alive_;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(page_, &QWebEnginePage::loadFinished, this, [this, alive, once, hung](bool) {
        disconnect(*once);
        if (!alive.expired() && page_->url() == QUrl(QStringLiteral("about:blank")))
            PreviewWebDesignHTML(*this, ToGbk(PageGoneHtml(hung)));
    });
    StartLoad(QUrl(QStringLiteral("about:blank")), 0);
}

void TWebBrowser::ReloadLostPage() {
    // Asked from inside a navigation request: load once the engine has its answer.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (!alive.expired() && !lostUrl_.isEmpty()) StartLoad(lostUrl_, navNoReadFromCache);
    });
}

void TWebBrowser::StartHangWatch() {
    if (!hangWatch_) {
        hangWatch_ = new QTimer(this);
        hangWatch_->setSingleShot(true);
        connect(hangWatch_, &QTimer::timeout, this, [this] { CheckHang(); });
    }
    hangWatch_->start(hangCheckMs_);
}

void TWebBrowser::CheckHang() {
    // A slow page still answers a script; a renderer caught in a script of its own does not. No answer
    // alone proves nothing: while the window waits inside one of the engine's own tasks (a dialog opened
    // from a key the engine passed on, a wait for a page), no page answers at all. So the renderer is
    // looked at meanwhile as well: one caught in a script runs all the time, one that waits sleeps. A busy
    // healthy page on a loaded machine can run and answer late once, so two probes in a row must go
    // unanswered (`earlier`: the answer to the one before, still awaited).
    auto probeOnce = std::make_shared<std::function<void(std::shared_ptr<bool>)>>();
    std::weak_ptr<std::function<void(std::shared_ptr<bool>)>> again = probeOnce;
    *probeOnce = [this, again](std::shared_ptr<bool> earlier) {
        if (!Busy()) return;
        const qint64 pid = page_->renderProcessPid();
        if (pid <= 0 || pid == QCoreApplication::applicationPid()) return;
        const quint64 probe = ++hangProbe_;
        struct TProbe {
            int samples = 0;
            int running = 0;
        };
        auto state = std::make_shared<TProbe>();
        auto answered = std::make_shared<bool>(false);
        page_->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                             Guarded([answered](const QVariant&) { *answered = true; }));
        auto* sampler = new QTimer(this);
        connect(sampler, &QTimer::timeout, this, [state, pid] {
            ++state->samples;
            if (MainThreadRunnable(pid)) ++state->running;
        });
        sampler->start(50);
        std::weak_ptr<bool> alive = alive_;
        // The page the user asked for, which the hung renderer keeps from showing.
        const QUrl wanted = requested_ ? requestedUrl_ : loading_ ? loadingUrl_ : page_->url();
        auto next = again.lock(); // kept alive by the timer until the verdict
        QTimer::singleShot(
            std::min(hangCheckMs_, 3000), this,
            [this, alive, probe, state, answered, earlier, wanted, pid, sampler, next] {
                if (alive.expired()) return;
                sampler->deleteLater();
                if (*answered || (earlier && *earlier) || probe != hangProbe_ || !Busy() ||
                    pid != page_->renderProcessPid())
                    return;
                // Running in nine samples of ten: a scheduler that lets it wait its turn under load still
                // shows it runnable; a sleeping renderer is not hung, and the watch looks again after its
                // period.
                if (state->samples < 4 || state->running * 10 < state->samples * 9) {
                    DebugLog("TWebBrowser.HangWatch",
                             ToGbk(QStringLiteral("no answer, but the renderer waits (%1 of %2 running): %3")
                                       .arg(state->running)
                                       .arg(state->samples)
                                       .arg(wanted.toString())));
                    StartHangWatch();
                    return;
                }
                if (!earlier) {
                    (*next)(answered); // the second probe at once; the first may still be answered meanwhile
                    return;
                }
                lostUrl_ = wanted;
                killedForHang_ = true;
                // The engine has no call to stop a renderer; it reports the end like any other loss.
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            });
    };
    (*probeOnce)(nullptr);
}

std::function<void(const QVariant&)> TWebBrowser::Guarded(std::function<void(const QVariant&)> fn) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, fn = std::move(fn)](const QVariant& value) {
        if (!alive.expired() && fn) fn(value);
    };
}

QString TWebBrowser::LinkHookScript() const {
    return QString::fromUtf8(kLinkHookScript).arg(JsString(linkToken_), QString::fromUtf8(kBookFrameTest));
}

void TWebBrowser::InstallScripts() {
    page_->scripts().insert(
        ProgramScript(kLinkScriptName, LinkHookScript(), QWebEngineScript::DocumentCreation, true));
    QWebEngineScript hardening =
        ProgramScript(kHardeningScriptName, PageHardeningScript(), QWebEngineScript::DocumentCreation, true);
    hardening.setWorldId(QWebEngineScript::MainWorld);
    page_->scripts().insert(hardening);
}

// --- navigation ------------------------------------------------------------------------------------------

bool TWebBrowser::FireBeforeNavigate(const std::string& address, TNavigationSource source) {
    bool cancel = false;
    if (OnBeforeNavigate) {
        const bool outer = inNavigationRequest_;
        const TNavigationSource outerSource = navigationSource_;
        inNavigationRequest_ = true;
        navigationSource_ = source;
        OnBeforeNavigate(*this, address, cancel);
        inNavigationRequest_ = outer;
        navigationSource_ = outerSource;
    }
    return !cancel;
}

void TWebBrowser::OpenExternally(const QString& address, TNavigationSource source) {
    if (!AllowsExternalProgram(source)) return;
    const QUrl url(address);
    // A page's link reaches the desktop only for web and mail addresses: a local file or a launcher the
    // desktop's opener would run is never handed over.
    if (source == TNavigationSource::UserClick && !AllowsDesktopProgramFor(url.scheme())) {
        DebugLog("TWebBrowser.ProgramRefused", ToGbk(address.left(200)));
        return;
    }
    OpenWithDesktop(url);
}

bool TWebBrowser::OnProgramReport(const QString& message) {
    static const QString linkPrefix = kLinkScheme + QLatin1Char(':');
    static const QString guardPrefix = kGuardScheme + QLatin1Char(':');
    const bool link = message.startsWith(linkPrefix);
    if (!link && !message.startsWith(guardPrefix)) return false;
    const QString rest = message.mid(link ? linkPrefix.size() : guardPrefix.size());
    // Only the program's own scripts know the token; anything else is a page's text, dropped unread.
    if (!rest.startsWith(linkToken_ + QLatin1Char(':'))) return true;
    const QString body = rest.mid(linkToken_.size() + 1);
    if (!link) {
        // The content guard refused a copy or a cut: the host's filter hears of it (and tells the user).
        const int command = body.toInt();
        if (command == docCopy || command == docCut) FilterCommand(command);
        return true;
    }
    // A link acts once, for the user's own click or key that the browser saw.
    if (body.size() < 2 || body[1] != QLatin1Char(':') || !TakeUserGesture()) {
        DebugLog("TWebBrowser.LinkRefused", ToGbk(body.left(200)));
        return true;
    }
    const bool newTab = body[0] == QLatin1Char('t');
    const QString text = QUrl::fromPercentEncoding(body.mid(2).toUtf8());
    if (text == kReloadLink) {
        ReloadLostPage();
        return true;
    }
    std::weak_ptr<bool> alive = alive_;
    const QUrl url(text);
    if (url.isValid() && IsEngineScheme(url.scheme())) {
        // A web page a book links to: loaded by the reader, in this tab or a new one.
        if (!FireBeforeNavigate(ToGbk(text), TNavigationSource::UserClick) || alive.expired()) return true;
        TBrowser* target = this;
        if (newTab && OnNewWindow) target = OnNewWindow(*this);
        if (target) target->Navigate(ToGbk(text));
        return true;
    }
    if (FireBeforeNavigate(ToGbk(text), TNavigationSource::UserClick) && !alive.expired())
        OpenExternally(text, TNavigationSource::UserClick);
    return true;
}

bool TWebBrowser::ShowsBook() const {
    return page_->url().scheme().compare(QLatin1String("wdx"), Qt::CaseInsensitive) == 0;
}

QString TWebBrowser::ReaderAddress(const QUrl& url) {
    return QString::fromStdString(BookOrigins().FromEngine(url.toString().toStdString()));
}

bool TWebBrowser::OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type,
                                      bool isMainFrame) {
    std::weak_ptr<bool> alive = alive_;
    const bool accepted = DecideNavigation(url, type, isMainFrame);
    // A refused navigation of the page itself ends the wait for it; a clicked link of the reader's
    // schemes never was a load.
    if (!accepted && isMainFrame && !alive.expired()) {
        if (url.scheme() != kLinkScheme && url.scheme() != kGuardScheme) requested_ = false;
        // A navigation the page started itself (a clicked link) is announced as a load, before or after
        // it is asked about, and the engine reports no end for it once refused: it is no load.
        if (loading_ && url == loadingUrl_)
            loading_ = false;
        else
            refusedUrl_ = url;
    }
    return accepted;
}

bool TWebBrowser::DecideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    std::weak_ptr<bool> alive = alive_;
    // The program's scripts report by messages, never by navigations: a page naming these schemes is refused.
    if (url.scheme() == kLinkScheme || url.scheme() == kGuardScheme) {
        DebugLog("TWebBrowser.LinkRefused", ToGbk(url.toString().left(200)));
        return false;
    }
    if (!url.isValid()) return false; // nothing the engine could load, and no text to report
    // Only navigations the reader starts itself come as typed, back/forward or reload; every other kind
    // may be a page's script.
    const bool ours = type == QWebEnginePage::NavigationTypeTyped ||
                      type == QWebEnginePage::NavigationTypeBackForward ||
                      type == QWebEnginePage::NavigationTypeReload;
    // A book page leaves its book only by the user's click on a link, which the program's link hook takes
    // and the reader loads itself: refreshes, scripts, forms and downloads a page starts never reach the
    // web, nor does a window a book page opened.
    if (isMainFrame && !ours && (ShowsBook() || openedByBook_) &&
        url.scheme().compare(QLatin1String("wdx"), Qt::CaseInsensitive) != 0 &&
        url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) != 0) {
        DebugLog("TWebBrowser.LeaveBookRefused", ToGbk(url.toString().left(200)));
        return false;
    }
    // A page's first top-level navigation right after the user's click or key in it is taken as the user's
    // (a link clicked); it may start a save, never a reader command or a program.
    const TNavigationSource source = ours ? TNavigationSource::Program
                                     : isMainFrame && TakeUserGesture()
                                         ? TNavigationSource::PageAfterUserInput
                                         : TNavigationSource::Page;
    if (!FireBeforeNavigate(ToGbk(ReaderAddress(url)), source) || alive.expired()) return false;
    // The engine would hand other schemes to the desktop; the user's clicks on them come through the
    // program's link script instead.
    return IsEngineScheme(url.scheme());
}

void TWebBrowser::StartLoad(const QUrl& url, unsigned flags) {
    openedByBook_ = false; // the reader's own navigation
    requested_ = true;
    requestedUrl_ = url;
    StartHangWatch();
    if ((flags & navNoReadFromCache) && url == page_->url()) {
        page_->TriggerUnfiltered(QWebEnginePage::ReloadAndBypassCache);
        return;
    }
    if ((flags & navNoReadFromCache) && (url.scheme() == "http" || url.scheme() == "https")) {
        QWebEngineHttpRequest request(url);
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
        page_->load(request);
        return;
    }
    page_->load(url);
}

void TWebBrowser::Navigate(const std::string& address, unsigned flags) {
    // The window names the open book's pages "wdx://reader/…"; the engine loads them at the book's origin.
    const QString text = FromGbk(BookOrigins().ToEngine(address)).trimmed();
    // An address with a scheme is taken as written; anything else as a user would type it
    // ("www.example.com", "localhost:8080/x", "/home/user/page.html").
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z][A-Za-z0-9.\\-]*:\\d+(/|$)"));
    const bool hasScheme = schemePrefix.match(text).hasMatch() && !hostAndPort.match(text).hasMatch();
    const QUrl url = hasScheme ? QUrl(text) : QUrl::fromUserInput(text);
    if (!url.isValid() || !IsEngineScheme(url.scheme())) {
        // Not for the engine: the event decides, and an address it lets pass goes to the desktop.
        if (FireBeforeNavigate(address, TNavigationSource::Program))
            OpenExternally(text, TNavigationSource::Program);
        return;
    }
    if (inNavigationRequest_) {
        // Called from inside a navigation request of this page: load once the engine has its answer.
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, this, [this, alive, url, flags] {
            if (!alive.expired()) StartLoad(url, flags);
        });
        return;
    }
    StartLoad(url, flags);
}

void TWebBrowser::GoBack() {
    if (page_->history()->canGoBack()) page_->history()->back();
}

void TWebBrowser::GoForward() {
    if (page_->history()->canGoForward()) page_->history()->forward();
}

void TWebBrowser::GoHome() {
    Navigate(homeUrl_);
}

void TWebBrowser::Refresh() {
    page_->TriggerUnfiltered(QWebEnginePage::Reload);
}

void TWebBrowser::Stop() {
    page_->TriggerUnfiltered(QWebEnginePage::Stop);
}

bool TWebBrowser::CanGoBack() const {
    return page_->history()->canGoBack();
}

bool TWebBrowser::CanGoForward() const {
    return page_->history()->canGoForward();
}

void TWebBrowser::OnLoadingChanged(bool started, bool finished, bool stopped, const QUrl& url) {
    if (started) {
        const bool refused = !refusedUrl_.isEmpty() && url == refusedUrl_;
        refusedUrl_.clear();
        if (refused) return;
        // The user's input belongs to the document it was given to, never to the next one.
        userGesture_.invalidate();
        requested_ = false;
        loading_ = true;
        loadingUrl_ = url;
        dialogs_.Reset(); // another document: its dialogs are welcome again
        return;
    }
    if (!finished && !stopped) return;
    // The end of a load that a newer one replaced leaves the newer one busy.
    const bool wasLoading = loading_;
    if (url == loadingUrl_) loading_ = false;
    // After a refused navigation of the page's own, the engine may report the next load only by its end.
    if (!wasLoading && url == requestedUrl_) requested_ = false;
    if (stopped) return;
    // The document's own title first, so the event's handler reads it from Title().
    RunJavaScript(
        QStringLiteral("document.title"),
        [this, url](const QVariant& value) {
            title_ = ToGbk(value.toString());
            // The diagnostic log tells when a page is there (start-up measurements, the package check).
            DebugLog("TWebBrowser.DocumentComplete",
                     (ReaderAddress(url) + QLatin1Char(' ') + value.toString()).toUtf8().toStdString());
            if (OnDocumentComplete) OnDocumentComplete(*this, ToGbk(ReaderAddress(url)));
        },
        TScriptWorld::Program);
}

void TWebBrowser::OnTitleChanged() {
    RunJavaScript(
        QStringLiteral("document.title"),
        [this](const QVariant& value) {
            title_ = ToGbk(value.toString());
            // A page without a title of its own is announced by its address.
            if (OnTitleChange) OnTitleChange(*this, title_.empty() ? LocationURL() : title_);
        },
        TScriptWorld::Program);
}

// --- properties ------------------------------------------------------------------------------------------

std::string TWebBrowser::LocationURL() const {
    return ToGbk(ReaderAddress(page_->url()));
}

bool TWebBrowser::HasDocument() const {
    return !page_->url().isEmpty();
}

void TWebBrowser::SetRegisterAsDropTarget(bool on) {
    dropTarget_ = on;
    setAcceptDrops(on);
    if (focusProxy()) focusProxy()->setAcceptDrops(on);
}

// --- hosting ---------------------------------------------------------------------------------------------

void TWebBrowser::SetHost(TBrowserHost* host) {
    host_ = host;
    HostChanged();
}

int TWebBrowser::FilterCommand(int command) const {
    return host_ ? host_->FilterCommand(command) : command;
}

QString TWebBrowser::HostStyleScript() const {
    THostInfo info;
    if (!host_ || !host_->GetHostInfo(info)) info = THostInfo{};
    QString css = FromGbk(info.Css);
    if (info.Flags & hostScrollNo)
        css += QStringLiteral("\nhtml, body { overflow: hidden !important; }\n"
                              "::-webkit-scrollbar { display: none !important; }");
    if (info.Flags & hostDialog)
        css += QStringLiteral("\n* { -webkit-user-select: none !important; user-select: none !important; }");
    // One style element of the host's, put last in the head so it wins over the page's own sheets.
    return QStringLiteral("(function (css) {\n"
                          "  var s = document.getElementById('__wdxHostStyle');\n"
                          "  if (!css) { if (s) s.remove(); return; }\n"
                          "  if (!s) { s = document.createElement('style'); s.id = '__wdxHostStyle'; }\n"
                          "  (document.head || document.documentElement).appendChild(s);\n"
                          "  s.textContent = css;\n"
                          "})(%1);")
        .arg(JsString(css));
}

// The engine puts the user's selection into the primary selection as it is made; from a guarded book page
// it is taken out again at once, before any other program can ask for it. Only the page that has the focus
// makes a selection: a selection of the reader's own boxes, or of a web page in a tab, stays.
void TWebBrowser::GuardPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QWidget* focus = QApplication::focusWidget();
    if (!clipboard->ownsSelection() || !focus || (focus != this && !isAncestorOf(focus))) return;
    THostInfo info;
    if (!host_ || !host_->GetHostInfo(info) || !(info.Flags & hostNoContentCopy)) return;
    if (url().scheme().compare(QLatin1String("wdx"), Qt::CaseInsensitive) != 0) return;
    clipboard->clear(QClipboard::Selection);
}

QString TWebBrowser::GuardScript() const {
    THostInfo info;
    if (!host_ || !host_->GetHostInfo(info)) info = THostInfo{};
    const bool on = (info.Flags & hostNoContentCopy) != 0;
    return QString::fromUtf8(kGuardScript)
        .arg(JsString(linkToken_), on ? QStringLiteral("true") : QStringLiteral("false"),
             QString::fromUtf8(kBookFrameTest));
}

void TWebBrowser::HostChanged() {
    const QString script = HostStyleScript();
    const QString guard = GuardScript();
    auto& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(kHostScriptName))
        scripts.remove(old);
    for (const QWebEngineScript& old : scripts.find(kGuardScriptName))
        scripts.remove(old);
    scripts.insert(ProgramScript(kGuardScriptName, guard, QWebEngineScript::DocumentCreation, true));
    scripts.insert(ProgramScript(kHostScriptName, script, QWebEngineScript::DocumentReady, false));
    if (HasDocument()) {
        RunJavaScript(LinkHookScript(), {}, TScriptWorld::Program);
        RunJavaScript(guard, {}, TScriptWorld::Program);
        RunJavaScript(script, {}, TScriptWorld::Program);
    }
}

bool TWebBrowser::event(QEvent* event) {
    // The engine's input widget is a child created with the first page: watch it for the user's input.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool TWebBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        userGesture_.start();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) userGesture_.start();
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void TWebBrowser::contextMenuEvent(QContextMenuEvent* event) {
    const int kind = MenuKindOf(lastContextMenuRequest());
    const QPoint screenPos = event->globalPos();
    if (host_ && host_->ShowContextMenu(kind, screenPos) == S_OK) return;
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPos);
}

// --- the document ----------------------------------------------------------------------------------------

void TWebBrowser::RunJavaScript(const QString& script, std::function<void(const QVariant&)> done,
                                TScriptWorld world) {
    const quint32 worldId =
        world == TScriptWorld::Page ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
    if (done)
        page_->runJavaScript(script, worldId, Guarded(std::move(done)));
    else
        page_->runJavaScript(script, worldId);
}

// --- commands --------------------------------------------------------------------------------------------

bool TWebBrowser::ExecCommand(TBrowserCommand command, bool promptUser) {
    switch (command) {
    case TBrowserCommand::SaveAs:
        return SaveAsWithDialog();
    case TBrowserCommand::PrintPreview:
        if (promptUser) return PrintPreview();
        {
            QPrinter& printer = Printer();
            return PrintTo(printer);
        }
    case TBrowserCommand::Copy:
        page_->TriggerUnfiltered(QWebEnginePage::Copy);
        return true;
    case TBrowserCommand::SelectAll:
        page_->TriggerUnfiltered(QWebEnginePage::SelectAll);
        return true;
    }
    return false;
}

bool TWebBrowser::ExecDocumentCommand(int command) {
    if (!HasDocument()) return false;
    switch (command) {
    case docCopy:
        page_->TriggerUnfiltered(QWebEnginePage::Copy);
        return true;
    case docCut:
        page_->TriggerUnfiltered(QWebEnginePage::Cut);
        return true;
    case docSelectAll:
        page_->TriggerUnfiltered(QWebEnginePage::SelectAll);
        return true;
    case docPrint:
        return PrintWithDialog();
    case docPrintPreview:
        return PrintPreview();
    case docPageSetup:
        return PageSetup();
    case docSave:
    case docSaveAs:
        return SaveAsWithDialog();
    case docViewSource:
        // The engine opens "view-source:" + address as a new window: the new-window event gives it a tab.
        page_->TriggerUnfiltered(QWebEnginePage::ViewSource);
        return true;
    case docFind:
        if (OnFindRequested)
            OnFindRequested(*this);
        else
            ShowFindDialog();
        return true;
    case docProperties:
        if (OnPropertiesRequested)
            OnPropertiesRequested(*this);
        else
            ShowProperties();
        return true;
    default:
        return false;
    }
}

QPrinter& TWebBrowser::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool TWebBrowser::PrintTo(QPrinter& printer) {
    if (!HasDocument()) return false;
    bool result = false;
    QEventLoop loop;
    const auto connection = connect(this, &QWebEngineView::printFinished, &loop, [&](bool success) {
        result = success;
        loop.quit();
    });
    print(&printer);
    loop.exec();
    disconnect(connection);
    return result;
}

bool TWebBrowser::PrintWithDialog() {
    QPrintDialog dialog(&Printer(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    return PrintTo(Printer());
}

bool TWebBrowser::PrintPreview() {
    QPrintPreviewDialog dialog(&Printer(), this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintTo(*printer); });
    return dialog.exec() == QDialog::Accepted;
}

bool TWebBrowser::PageSetup() {
    QPageSetupDialog dialog(&Printer(), this);
    return dialog.exec() == QDialog::Accepted;
}

bool TWebBrowser::SavePageTo(const QString& path) {
    if (!HasDocument() || path.isEmpty()) return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const auto format = (suffix == "mht" || suffix == "mhtml")
                            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    page_->save(path, format);
    return true;
}

bool TWebBrowser::SaveAsWithDialog() {
    if (!HasDocument()) return false;
    QString name = FromGbk(title_).trimmed();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    if (name.isEmpty()) name = QStringLiteral("page");
    const QString path =
        AskSaveFileName(this, QStringLiteral("另存为"), name + QStringLiteral(".htm"),
                        QStringLiteral("网页 (*.htm *.html);;单个文件网页 (*.mht *.mhtml);;所有文件 (*)"));
    return SavePageTo(path);
}

void TWebBrowser::ShowFindDialog() {
    if (!findDialog_) {
        auto* dialog = new QDialog(this);
        dialog->setWindowTitle(QStringLiteral("查找"));
        auto* edit = new QLineEdit(dialog);
        edit->setAccessibleName(QStringLiteral("查找内容"));
        auto* matchCase = new QCheckBox(QStringLiteral("区分大小写"), dialog);
        auto* next = new QPushButton(QStringLiteral("查找下一个"), dialog);
        auto* previous = new QPushButton(QStringLiteral("查找上一个"), dialog);
        auto* close = new QPushButton(QStringLiteral("关闭"), dialog);
        next->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("查找内容："), dialog));
        row->addWidget(edit);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(matchCase);
        buttons->addStretch();
        buttons->addWidget(previous);
        buttons->addWidget(next);
        buttons->addWidget(close);
        auto* layout = new QVBoxLayout(dialog);
        layout->addLayout(row);
        layout->addLayout(buttons);
        auto find = [this, edit, matchCase](bool backward) {
            QWebEnginePage::FindFlags flags;
            if (backward) flags |= QWebEnginePage::FindBackward;
            if (matchCase->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
            page_->findText(edit->text(), flags);
        };
        connect(next, &QPushButton::clicked, dialog, [find] { find(false); });
        connect(previous, &QPushButton::clicked, dialog, [find] { find(true); });
        connect(edit, &QLineEdit::returnPressed, dialog, [find] { find(false); });
        connect(close, &QPushButton::clicked, dialog, &QDialog::close);
        connect(dialog, &QDialog::finished, this, [this] { page_->findText(QString()); });
        findDialog_ = dialog;
    }
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void TWebBrowser::ShowProperties() {
    if (!propertiesBox_) {
        propertiesBox_ = new QMessageBox(QMessageBox::Information, QStringLiteral("属性"), QString(),
                                         QMessageBox::Ok, this);
        propertiesBox_->setAttribute(Qt::WA_DeleteOnClose);
        propertiesBox_->setModal(false);
    }
    propertiesBox_->setText(
        QStringLiteral("标题：%1\n地址：%2").arg(FromGbk(title_), page_->url().toString()));
    propertiesBox_->show();
}

void TWebBrowser::ReportScriptError(const QString& message, int line, const QString& source) {
    // One box, never modal: a page that keeps failing must not pile up windows or stop the program.
    if (!scriptErrorBox_) {
        scriptErrorBox_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("脚本错误"), QString(),
                                          QMessageBox::Ok, this);
        scriptErrorBox_->setAttribute(Qt::WA_DeleteOnClose);
        scriptErrorBox_->setModal(false);
        // The page's message is shown as text, never as the toolkit's markup.
        scriptErrorBox_->setTextFormat(Qt::PlainText);
        QAbstractButton* ok = scriptErrorBox_->button(QMessageBox::Ok);
        ok->setText(QStringLiteral("确定"));
        scriptErrorBox_->setDefaultButton(QMessageBox::Ok);
        scriptErrorBox_->setEscapeButton(ok);
    }
    scriptErrorBox_->setText(
        QStringLiteral("此页上的脚本发生错误。\n\n%1\n%2 第 %3 行").arg(message, source).arg(line));
    scriptErrorBox_->show();
}

} // namespace wdx
