/*
 * Holds the page look (the theme, whether web pages take it, the reader's text settings and the
 * per-host text settings of books) and puts it on every attached browser. Menu triggers and the
 * text dialog build a changed copy of the current look and hand it to Commit. Commit applies the
 * copy, keeps the menu checks in step and writes to the settings only the parts that differ from
 * before. BookOpened must run when a book opens so that the current host and key are known;
 * without a host, book text settings are neither read nor written.
 */
#include "window/PageLook.h"

#include "book/BookOrigin.h"
#include "common/BaseForm.h"
#include "common/Registry.h"
#include "common/SettingsSaveNotice.h"
#include "webview/WebBrowser.h"
#include "window/PageTextDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCryptographicHash>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace wdx {

namespace {

// The text settings stored under `key` (the reader's under the program's key, a book's under its own);
// whatever a hand-edited value holds is brought into range.
TPageText TextStoredUnder(const QString& key) {
    TPageText text;
    text.Family = ReadRegStringOr(key, TPageLookControl::kFamilySetting, QString());
    // A missing value reads as 0, the value the dialog shows as the book's own style. A
    // hand-edited 90 becomes 72 and -5 becomes 0.
    text.SizePx = std::clamp(ReadRegIntegerOr(key, TPageLookControl::kSizeSetting, 0), 0, 72);
    text.LineSpacingPercent = std::clamp(ReadRegIntegerOr(key, TPageLookControl::kLineSetting, 0), 0, 400);
    text.MaxWidthEm = std::clamp(ReadRegIntegerOr(key, TPageLookControl::kWidthSetting, 0), 0, 400);
    return text;
}

bool StoreText(const QString& key, const TPageText& text) {
    // All four values go in one call; Commit passes the result to NoticeSettingsWrite.
    return WriteRegValues(key, {{TPageLookControl::kFamilySetting, text.Family},
                                {TPageLookControl::kSizeSetting, text.SizePx},
                                {TPageLookControl::kLineSetting, text.LineSpacingPercent},
                                {TPageLookControl::kWidthSetting, text.MaxWidthEm}});
}

std::optional<TPageText> TextOfBook(const TPageLook& look, const QString& host) {
    const auto it = look.BookText.find(host);
    // An empty host means no book is open, so no entry is used even if one is stored under the
    // empty string.
    if (host.isEmpty() || it == look.BookText.end()) return std::nullopt;
    return it->second;
}

} // namespace

TPageLookControl::TPageLookControl(Tfm_BaseForm& window, QMenu& viewMenu)
    : QObject(&window), FWindow(window) {
    FLook.Theme = PageThemeOf(FWindow.ReadSettingInteger(kThemeSetting, 0));
    FLook.WebPages = FWindow.ReadSettingInteger(kWebSetting, 0) != 0;
    FLook.Text = TextStoredUnder(ProgramSettingsKey());

    viewMenu.addSeparator();
    FThemeMenu = viewMenu.addMenu(QStringLiteral("页面主题"));
    FThemeMenu->setObjectName(QStringLiteral("mniPageTheme"));
    // The group is exclusive by default, so checking one theme item unchecks the other three.
    auto* group = new QActionGroup(FThemeMenu);
    const QString names[4] = {QStringLiteral("默认"), QStringLiteral("护眼"), QStringLiteral("羊皮纸"),
                              QStringLiteral("夜间")};
    for (int i = 0; i < 4; ++i) {
        QAction* item = FThemeMenu->addAction(names[i]);
        item->setCheckable(true);
        group->addAction(item);
        FThemeItems[i] = item;
        // Each item copies the current look and changes only the theme; SetLook keeps the books'
        // own text settings.
        connect(item, &QAction::triggered, this, [this, i] {
            TPageLook look = FLook;
            look.Theme = static_cast<TPageTheme>(i);
            SetLook(look);
        });
    }
    FThemeMenu->addSeparator();
    FWebItem = FThemeMenu->addAction(QStringLiteral("网页也使用页面主题"));
    FWebItem->setCheckable(true);
    connect(FWebItem, &QAction::triggered, this, [this](bool on) {
        TPageLook look = FLook;
        look.WebPages = on;
        SetLook(look);
    });
    FTextItem = viewMenu.addAction(QStringLiteral("字体与版式…"));
    FTextItem->setObjectName(QStringLiteral("mniPageText"));
    connect(FTextItem, &QAction::triggered, this, [this] { EditText(); });
    // Checks the stored theme and web flag before the menu is first shown.
    ShowChecks();
}

void TPageLookControl::Attach(TWebBrowser* browser) {
    if (!browser) return;
    // A QPointer turns null once its browser is destroyed; those entries are dropped here, before
    // the duplicate check.
    FBrowsers.erase(std::remove(FBrowsers.begin(), FBrowsers.end(), nullptr), FBrowsers.end());
    if (std::find(FBrowsers.begin(), FBrowsers.end(), browser) != FBrowsers.end()) return;
    FBrowsers.emplace_back(browser);
    // The newly attached page gets the current look at once; later changes reach it through
    // ApplyToBrowsers.
    ApplyPageLook(*browser->page(), FLook);
}

void TPageLookControl::SetLook(const TPageLook& look) {
    TPageLook next = look;
    // The caller's copy may hold older book entries; taking BookText from FLook keeps a book's
    // settings from being lost or changed through this path.
    next.BookText = FLook.BookText;
    Commit(next);
}

QString TPageLookControl::BookTextKey(const std::string& bookKey) {
    // A book's file name is anyone's text: the key is made of hex digits only.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(bookKey), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return ProgramSettingsKey() + QLatin1Char('\\') + QLatin1String(kBookTextKey) + QLatin1Char('\\') +
           QString::fromLatin1(digest);
}

void TPageLookControl::BookOpened(const std::string& bookKey) {
    FBookKey = bookKey;
    FBookHost = QString::fromStdString(BookOrigins().Current()).toLower();
    // Without a key there is nothing to store under, so the host is cleared and the book-text
    // paths do nothing.
    if (FBookKey.empty()) FBookHost.clear();
    // Tabs may still show pages of books opened before, under their hosts; hosts no longer served go.
    TPageLook look = FLook;
    for (auto it = look.BookText.begin(); it != look.BookText.end();)
        it = BookOrigins().ClosedBook(it->first.toStdString()) ? std::next(it) : look.BookText.erase(it);
    if (!FBookHost.isEmpty()) {
        const QString key = BookTextKey(FBookKey);
        // A book with no stored values gets no entry and follows the reader's text.
        if (!RegValueNames(key).isEmpty()) look.BookText[FBookHost] = TextStoredUnder(key);
    }
    // The look is set directly, not through Commit, so opening a book only reads settings and
    // never writes them. An unchanged look skips reapplying to every page.
    if (look == FLook) return;
    FLook = std::move(look);
    ApplyToBrowsers();
}

std::optional<TPageText> TPageLookControl::BookText() const {
    return TextOfBook(FLook, FBookHost);
}

void TPageLookControl::SetBookText(const std::optional<TPageText>& text) {
    Commit(WithBookText(FLook, text));
}

TPageLook TPageLookControl::WithBookText(TPageLook look, const std::optional<TPageText>& text) const {
    // With no open book the look comes back unchanged.
    if (FBookHost.isEmpty()) return look;
    if (text)
        look.BookText[FBookHost] = *text;
    else
        look.BookText.erase(FBookHost);
    return look;
}

void TPageLookControl::Commit(const TPageLook& look) {
    const TPageLook before = std::exchange(FLook, look);
    // Checks are refreshed even when nothing changed: a checkable item toggles itself on trigger,
    // and this puts it back in line with FLook.
    ShowChecks();
    if (FLook == before) return;
    ApplyToBrowsers();
    // The theme and the web flag are written together whenever either changes.
    if (FLook.Theme != before.Theme || FLook.WebPages != before.WebPages) {
        FWindow.WriteSettingInteger(kThemeSetting, static_cast<int>(FLook.Theme));
        FWindow.WriteSettingInteger(kWebSetting, FLook.WebPages ? 1 : 0);
    }
    if (!(FLook.Text == before.Text))
        NoticeSettingsWrite(&FWindow, StoreText(ProgramSettingsKey(), FLook.Text));
    // Only the open book's entry is compared; entries for other hosts are never stored here.
    // Example: unchecking 仅用于本书 leaves had set and has empty, so the book's key is deleted.
    const std::optional<TPageText> had = TextOfBook(before, FBookHost), has = TextOfBook(FLook, FBookHost);
    if (had != has) {
        const QString key = BookTextKey(FBookKey);
        NoticeSettingsWrite(&FWindow, has ? StoreText(key, *has) : DeleteRegKey(key));
    }
}

void TPageLookControl::ApplyToBrowsers() {
    for (const QPointer<TWebBrowser>& browser : FBrowsers)
        if (browser) ApplyPageLook(*browser->page(), FLook);
}

void TPageLookControl::ShowChecks() {
    FThemeItems[static_cast<int>(FLook.Theme)]->setChecked(true);
    FWebItem->setChecked(FLook.WebPages);
}

void TPageLookControl::EditText() {
    // These are the values from before the dialog opened, used to restore everything on cancel.
    const TPageText reader = FLook.Text;
    const std::optional<TPageText> book = BookText();
    // Applied live while the dialog is open; a cancel takes the change back. The book's own settings and
    // the reader's change together: one pass over the pages.
    const auto show = [this](const TPageText& readerText, const std::optional<TPageText>& bookText) {
        TPageLook look = WithBookText(FLook, bookText);
        look.Text = readerText;
        Commit(look);
    };
    const auto preview = [&](const TPageTextChoice& choice) {
        // A book-only preview leaves the reader's text as it was. Otherwise the fields become the
        // reader's text and the book's own settings are removed, so unchecking the box already
        // deletes the stored book settings until a cancel writes them back.
        if (choice.BookOnly)
            show(reader, choice.Text);
        else
            show(choice.Text, std::nullopt);
    };
    // A cancel restores both the reader's and the book's settings in one Commit; an accepted
    // dialog keeps what the last preview committed.
    if (!EditPageText(&FWindow, reader, book, !FBookHost.isEmpty(), preview)) show(reader, book);
}

} // namespace wdx
