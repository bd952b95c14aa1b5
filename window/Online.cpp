// The online channel in the window: the recommended-books tree, the advertising strip, the logo and
// "更多资源", and the hand-over from the news worker.
#include "window/WDXReader3.h"

#include "common/DebugLog.h"
#include "common/ServerAddress.h"
#include "online/NewsDocument.h"
#include "webview/BrowserHost.h"
#include "webview/ColorText.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"
#include "window/RecentFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace wdx {

namespace {

constexpr char kAdBodyStyle[] =
    "margin-top:2px;margin-bottom:0px;margin-left:0px;margin-right:5px;font-size:12px;";

// Calls `click` on a left click of the watched widget.
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), FClick(std::move(click)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FClick();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FClick;
};

std::string AdvertisementPage(const std::string& background, const std::string& fragment) {
    return "<html><head><title>adSense</title><head>\r\n<body style=\"" + std::string(kAdBodyStyle) +
           "\" bgcolor=\"" + background + "\">" + fragment + "</body><html>";
}

// The node images of the recommendations tree: open or closed folder for a node with children, a page
// for the others.
void UpdateNodeImage(QTreeWidgetItem* item) {
    const QStyle* s = item->treeWidget()->style();
    if (item->childCount() == 0)
        item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
    else
        item->setIcon(
            0, s->standardIcon(item->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

} // namespace

std::string Tfm_WDXReader3::HomePageAddress() {
    return ToGbk(GetServerAddress(1));
}

std::string Tfm_WDXReader3::ResourceSiteAddress() {
    return ToGbk(GetServerAddress(1)) + "/share";
}

TWebBrowser* Tfm_WDXReader3::CreateAdSenseBrowser(QWidget* parent) {
    // A profile of its own, in memory only, without the book scheme's handler: a remote page in the strip
    // cannot read book pages, local files or the clipboard, and opens no window by itself.
    auto* profile = new QWebEngineProfile();
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    auto* browser = new TWebBrowser(parent, profile);
    browser->page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The profile goes after the browser and all its children (its page, new-window catchers): a widget
    // announces its destruction before its children go.
    QObject::connect(browser, &QObject::destroyed, profile, &QObject::deleteLater);
    // Only web pages load in the strip: no book pages, local files, reader links or desktop handlers.
    browser->OnBeforeNavigate = [](TBrowser&, const std::string& address, bool& cancel) {
        cancel = !IsWebAddress(address) && address != "about:blank";
    };
    return browser;
}

void Tfm_WDXReader3::ConnectOnlineEvents() {
    connect(tv_Ebooks, &QTreeWidget::itemClicked, this, [this] { tv_EbooksClick(); });
    connect(tv_Ebooks, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* i) { UpdateNodeImage(i); });
    connect(tv_Ebooks, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* i) { UpdateNodeImage(i); });
    connect(act_ref, &QAction::triggered, this, [this] { act_refExecute(); });
    connect(this, &Tfm_WDXReader3::ColorSchemeChanged, this, [this] { RestyleAdvertisement(); });
    img2->installEventFilter(new TClickFilter(img2, [this] { img2Click(); }));
    img2->setToolTip(FromGbk(HomePageAddress()));
    wb_AdSense->OnNewWindow = [this](TBrowser& sender) { return wb_AdSenseNewWindow2(sender); };
}

void Tfm_WDXReader3::FillRecommendations(const std::vector<std::string>* lines) {
    tv_Ebooks->clear();
    const std::vector<TRecommendationNode> nodes =
        lines && !lines->empty() ? ParseRecommendations(*lines)
                                 : DefaultRecommendations(HomePageAddress(), ResourceSiteAddress());
    FRecommendations.clear();
    std::vector<QTreeWidgetItem*> items;
    for (const TRecommendationNode& node : nodes) {
        auto* item =
            node.Parent < 0 ? new QTreeWidgetItem(tv_Ebooks) : new QTreeWidgetItem(items[node.Parent]);
        item->setText(0, FromGbk(node.Record.Caption));
        item->setData(0, Qt::UserRole, static_cast<int>(FRecommendations.size()));
        FRecommendations.push_back(node.Record);
        items.push_back(item);
    }
    if (!lines || lines->empty()) items[1]->setExpanded(true);
    for (QTreeWidgetItem* item : items)
        UpdateNodeImage(item);
}

const TRecommendation* Tfm_WDXReader3::RecommendationOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    const QVariant index = item->data(0, Qt::UserRole);
    if (!index.isValid() || index.toInt() < 0 || index.toInt() >= static_cast<int>(FRecommendations.size()))
        return nullptr;
    return &FRecommendations[index.toInt()];
}

void Tfm_WDXReader3::tv_EbooksClick() {
    const TRecommendation* record = RecommendationOf(tv_Ebooks->currentItem());
    if (!record || !UpdateActiveBrowser() || record->Link.empty()) return;
    // The links come from the news server: only web pages, never the reader's commands, scripts or files.
    if (!IsWebAddress(record->Link)) {
        DebugLog("Tfm_WDXReader3.tv_EbooksClick", "not a web address: " + record->Link);
        return;
    }
    FActiveBrowser->Navigate(record->Link);
}

void Tfm_WDXReader3::ShowAdvertisement(const std::string& fragment) {
    // The strip's blank page is loaded only now, the first time it is filled (FormCreate).
    if (!wb_AdSense->HasDocument()) NavigateBlankAndWait(*wb_AdSense);
    PreviewWebDesignHTML(*wb_AdSense,
                         AdvertisementPage(ColorToHtml(static_cast<TColorValue>(Color())), fragment));
    FAdvertisementShown = true;
    pnl_ad->setVisible(true);
}

void Tfm_WDXReader3::RestyleAdvertisement() {
    if (!FAdvertisementShown) return;
    WebBodyStyle(*wb_AdSense, kAdBodyStyle + std::string("background-color: ") +
                                  ColorToHtml(static_cast<TColorValue>(Color())));
}

TBrowser* Tfm_WDXReader3::wb_AdSenseNewWindow2(TBrowser& sender) {
    if (!UpdateActiveBrowser()) return nullptr;
    // The new page is caught by a hidden browser of the strip's profile before it loads and opened in the
    // active tab as a fresh navigation, with no link back to the strip's page.
    auto* catcher = new TWebBrowser(wb_AdSense, wb_AdSense->page()->profile());
    catcher->hide();
    QPointer<TWebBrowser> guard(catcher);
    catcher->OnBeforeNavigate = [this, guard](TBrowser&, const std::string& address, bool& cancel) {
        cancel = true;
        if (!guard) return;
        guard->OnBeforeNavigate = nullptr;
        guard->deleteLater();
        if (IsWebAddress(address) && UpdateActiveBrowser()) FActiveBrowser->Navigate(address);
    };
    // A new window that never names a page is not kept.
    QTimer::singleShot(30000, catcher, [guard] {
        if (guard) guard->deleteLater();
    });
    return catcher;
}

void Tfm_WDXReader3::img2Click() {
    GoToAddress(HomePageAddress());
}

void Tfm_WDXReader3::act_refExecute() {
    GoToAddress(ResourceSiteAddress());
}

void Tfm_WDXReader3::OnlineResult(std::vector<std::string> lines) {
    const std::optional<TNewsParts> parts = ReadNewsDocument(lines);
    if (!parts) return;
    if (parts->ShowAdvertisement) {
        ShowAdvertisement(parts->Advertisement);
        // The strip is painted before the tree is built.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (parts->Recommendations) FillRecommendations(&*parts->Recommendations);
}

void Tfm_WDXReader3::StartOnlineWorker() {
    if (!OnlineChannelEnabled(ReadSettingInteger("Online", 1) != 0)) return;
    std::vector<std::string> fallbacks;
    for (const char* name : {"OnlineFallback1", "OnlineFallback2"}) {
        const QString page = ReadSettingString(name, QString()).trimmed();
        if (!page.isEmpty()) fallbacks.push_back(ToGbk(page));
    }
    FUpdater = new TGetUpdater(
        this, [this](std::vector<std::string> lines) { OnlineResult(std::move(lines)); },
        std::string(kClientName), ToGbk(GetServerAddress(3)), std::move(fallbacks));
}

void Tfm_WDXReader3::StopOnlineWorker() {
    // The exit never waits on the network: a worker that does not end at once is left to end by itself.
    TGetUpdater::Stop(FUpdater, 100);
}

} // namespace wdx
