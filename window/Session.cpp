#include "window/Session.h"

#include "book/BookOrigin.h"
#include "common/AnsiCodec.h"
#include "common/AtomicFile.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/TextUtils.h"
#include "library/PageSeal.h"
#include "webview/WebBrowser.h"
#include "window/WDXReader3.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QWebEnginePage>

#include <algorithm>
#include <set>

namespace wdx {

namespace {

// A session reaches the disk at most this long after it changed.
constexpr int kSaveEveryMs = 1000;
// How long the status bar says which books were left out.
constexpr int kNoticeMs = 20000;
const char* const kPendingProperty = "wdxSessionPending";

bool IsBookAddress(const QString& address) {
    return address.startsWith(QLatin1String(Tdm_wdxServer::kBaseURL), Qt::CaseInsensitive);
}

QString OpenBook(Tfm_WDXReader3& window) {
    TWDXManage* book = window.Server().Book();
    return book ? QFileInfo(QString::fromStdString(book->FileName())).absoluteFilePath() : QString();
}

// The address of a tab's page as the reader keeps it ("wdx://reader/…" for every book's page) and, for a
// page of a book, that book's file: the open one's, or one closed since, whose page the engine still shows
// under the origin that book had.
QString ReaderAddress(const QString& address, const QString& openBook, QString& book) {
    book.clear();
    QUrl url(address);
    if (url.scheme().compare(QLatin1String("wdx"), Qt::CaseInsensitive) != 0) return address;
    if (url.host() == QLatin1String(TBookOrigins::kReaderHost)) {
        book = openBook;
        return address;
    }
    const auto closed = BookOrigins().ClosedBook(url.host().toStdString());
    if (!closed) return address;
    book = QFileInfo(QString::fromStdString(*closed)).absoluteFilePath();
    url.setHost(QLatin1String(TBookOrigins::kReaderHost));
    return url.toString();
}

// What tells a book file from a changed one.
QJsonObject StampOf(const QString& path) {
    const QFileInfo info(path);
    return {{"size", QString::number(info.size())},
            {"modified", QString::number(info.lastModified().toMSecsSinceEpoch())}};
}

} // namespace

TSession::TSession(Tfm_WDXReader3& window, QString file)
    : QObject(&window), FWindow(window), FFile(std::move(file)) {
    FItem = FWindow.mm1Tools->addAction(QStringLiteral("启动时恢复上次打开的书"));
    FItem->setObjectName(QStringLiteral("act_RestoreSession"));
    FItem->setCheckable(true);
    FItem->setChecked(FWindow.ReadSettingInteger(kSettingName, 1) != 0);
    connect(FItem, &QAction::toggled, this,
            [this](bool on) { FWindow.WriteSettingInteger(kSettingName, on ? 1 : 0); });
    QFile stored(FFile);
    if (stored.open(QIODevice::ReadOnly)) FWritten = stored.readAll();
    FLast = QJsonDocument::fromJson(FWritten).object();
    connect(FWindow.pgc_Main, &QTabWidget::currentChanged, this, [this](int index) {
        if (!FRestoring) ShowPending(index);
    });
    // Reading the tabs costs no page a thing (their addresses and scroll positions are the engine's own
    // numbers), so they are simply read every second and written when they changed.
    connect(&FTimer, &QTimer::timeout, this, [this] { Save(); });
    FTimer.start(kSaveEveryMs);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Save(); });
}

bool TSession::Enabled() const {
    return FItem->isChecked();
}

QJsonObject TSession::Capture() {
    QJsonArray tabs;
    std::set<QString> books;
    const QString open = OpenBook(FWindow);
    if (!open.isEmpty()) books.insert(open);
    std::shared_ptr<TPageSeal> seal = open.isEmpty() ? nullptr : FWindow.BookSeal();
    if (seal != FSeal) {
        FSeal = std::move(seal);
        FSealedAddresses.clear();
    }
    if (FSeal) FLockedBooks.insert(open);
    for (int i = 0; i < FWindow.pgc_Main->count(); ++i) {
        QWidget* tab = FWindow.pgc_Main->widget(i);
        const QJsonObject pending = tab->property(kPendingProperty).toJsonObject();
        if (!pending.isEmpty()) {
            tabs.append(pending);
            books.insert(pending.value("book").toString());
            continue;
        }
        TWebBrowser* browser = FWindow.BrowserOfPage(tab);
        if (!browser) continue;
        QString book;
        const QString address = ReaderAddress(FromGbk(browser->LocationURL()), open, book);
        QJsonObject entry;
        // The home page is written into a blank page: it is written again.
        if (!address.isEmpty() && address != QLatin1String("about:blank")) {
            const QPointF scroll = browser->page()->scrollPosition();
            entry = {{"url", address}, {"x", qRound(scroll.x())}, {"y", qRound(scroll.y())}};
            if (!book.isEmpty()) {
                entry.insert("book", book);
                books.insert(book);
                if (book == open && FSeal) {
                    const QString sealed = Sealed(address);
                    if (sealed.isEmpty())
                        entry.remove("url");
                    else
                        entry.insert("url", sealed);
                } else if (FLockedBooks.count(book)) {
                    entry.remove("url");
                }
            }
        }
        tabs.append(entry);
    }
    QJsonObject stamps;
    for (const QString& book : books)
        if (!book.isEmpty()) stamps.insert(book, StampOf(book));
    return {{"book", open},
            {"stamps", stamps},
            {"tabs", tabs},
            {"active", FWindow.pgc_Main->currentIndex()},
            {"side", FWindow.pgc_navTree->currentIndex()}};
}

QString TSession::Sealed(const QString& address) {
    const auto known = FSealedAddresses.find(address);
    if (known != FSealedAddresses.end()) return known->second;
    const QByteArray plain = address.toUtf8();
    const QString sealed =
        QString::fromStdString(FSeal->Seal(std::string_view(plain.constData(), size_t(plain.size()))));
    if (!sealed.isEmpty()) FSealedAddresses.emplace(address, sealed);
    return sealed;
}

void TSession::Save() {
    // Until the last session was brought back (or not asked for), the file is that session.
    if (FRestoring || FHeld) return;
    const QByteArray bytes = QJsonDocument(Capture()).toJson(QJsonDocument::Indented);
    if (bytes == FWritten) return;
    if (ReplaceFileAtomically(QFile::encodeName(FFile).toStdString(),
                              std::string_view(bytes.data(), bytes.size())))
        FWritten = bytes;
    else
        DebugLog("TSession.Save", "cannot write " + QFile::encodeName(FFile).toStdString());
}

void TSession::Show(TWebBrowser* browser, const QJsonObject& tab) {
    QString address = tab.value("url").toString();
    if (address.isEmpty()) return;
    // Shown once its book is open again, with the password given: that book's seal opens it.
    if (const QByteArray stored = address.toUtf8(); TPageSeal::IsSealed(stored.toStdString())) {
        const std::shared_ptr<TPageSeal> seal = FWindow.BookSeal();
        const std::optional<std::string> plain = seal ? seal->Open(stored.toStdString()) : std::nullopt;
        if (!plain) return;
        address = QString::fromStdString(*plain);
    }
    const int x = tab.value("x").toInt(), y = tab.value("y").toInt();
    QPointer<TWebBrowser> alive(browser);
    auto once = std::make_shared<QMetaObject::Connection>();
    // Another load of the tab may end first (a book's reading position, cut short by this one): only the
    // load of this address counts.
    *once =
        connect(browser->page(), &QWebEnginePage::loadFinished, this, [alive, once, address, x, y](bool ok) {
            if (!alive || FromGbk(alive->LocationURL()) != address) return;
            disconnect(*once);
            if (ok && (x > 0 || y > 0))
                alive->RunJavaScript(QStringLiteral("window.scrollTo(%1, %2);").arg(x).arg(y), nullptr);
        });
    if (IsBookAddress(address)) {
        FWindow.HookBrowserWindow(browser);
        browser->Navigate(ToGbk(address), navNoReadFromCache | navNoWriteToCache);
    } else {
        browser->Navigate(ToGbk(address));
    }
}

void TSession::ShowPending(int index) {
    QWidget* page = FWindow.pgc_Main->widget(index);
    if (!page) return;
    const QJsonObject tab = page->property(kPendingProperty).toJsonObject();
    if (tab.isEmpty()) return;
    page->setProperty(kPendingProperty, QVariant());
    const QString book = tab.value("book").toString();
    if (OpenBook(FWindow) != book) FWindow.OpenWdx(ToGbk(book));
    TWebBrowser* browser = FWindow.BrowserOfPage(page);
    if (browser && OpenBook(FWindow) == book) Show(browser, tab);
}

bool TSession::Restore(bool bring) {
    FHeld = false;
    if (!bring || !Enabled()) return false;
    const QJsonObject session = FLast;
    const QJsonArray tabs = session.value("tabs").toArray();
    if (tabs.isEmpty()) return false;
    const QJsonObject stamps = session.value("stamps").toObject();
    QStringList skipped;
    const auto usable = [&](const QString& book) {
        if (book.isEmpty()) return true;
        const bool same = QFileInfo(book).isFile() && stamps.value(book).toObject() == StampOf(book);
        if (!same && !skipped.contains(book)) skipped.append(book);
        return same;
    };
    FRestoring = true;
    QString book = session.value("book").toString();
    if (!usable(book)) book.clear();
    // The tabs first, the book's tab in front: the book opens into it.
    std::vector<std::pair<TWebBrowser*, QJsonObject>> now;
    const int wasActive = session.value("active").toInt();
    int active = 0, count = 0;
    for (int i = 0; i < tabs.size(); ++i) {
        const QJsonObject tab = tabs[i].toObject();
        const QString tabBook = tab.value("book").toString();
        if (!usable(tabBook)) continue;
        TWebBrowser* browser = count == 0 ? FWindow.wb_home : FWindow.NewBrowserTab();
        if (!browser) break;
        if (i <= wasActive) active = count;
        ++count;
        if (tabBook.isEmpty() || tabBook == book) {
            now.emplace_back(browser, tab);
        } else {
            QWidget* page = FWindow.TabOf(*browser);
            page->setProperty(kPendingProperty, QVariant::fromValue(tab));
            FWindow.pgc_Main->setTabText(FWindow.pgc_Main->indexOf(page),
                                         QFileInfo(tabBook).completeBaseName());
        }
    }
    FWindow.pgc_Main->setCurrentIndex(active);
    FRestoring = false;
    if (!book.isEmpty()) {
        FWindow.OpenWdx(ToGbk(book));
        // A password not given: the book stays closed, and so do its tabs.
        if (OpenBook(FWindow) != book) {
            for (auto& [browser, tab] : now)
                if (!tab.value("book").toString().isEmpty()) tab = {};
        }
    }
    FRestoring = true;
    for (const auto& [browser, tab] : now)
        Show(browser, tab);
    FWindow.pgc_navTree->setCurrentIndex(session.value("side").toInt());
    FRestoring = false;
    // The tab in front may be one of another book's.
    ShowPending(FWindow.pgc_Main->currentIndex());
    if (!skipped.isEmpty()) {
        QStringList names;
        for (const QString& path : skipped)
            names.append(QFileInfo(path).fileName());
        // A message of its own: the page's status texts that follow do not wipe it.
        FWindow.statusBar()->showMessage(
            QStringLiteral("上次打开的书已不存在或已改变，未恢复：") + names.join("、"), kNoticeMs);
    }
    return true;
}

} // namespace wdx
