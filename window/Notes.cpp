/*
 * Highlights and notes on book pages are tied to a mark store, the open book and the window's
 * browsers. The edit menu and the page's popup menu read the page selection, build a mark keyed by
 * book and page, store it and repaint every tab that shows that page. A single left click on a
 * painted mark, delayed to rule out a double click, opens a menu to edit, recolour or remove the
 * mark. After each load of a watched browser, its marks are found again in the page text by their
 * quotes and painted, and the lost flags are updated. BookOpened must run whenever the book
 * changes, because the book key, quote policy, password and chapter index used later all come from
 * it.
 */
#include "window/Notes.h"

#include "common/AtomicFile.h"
#include "common/DebugLog.h"
#include "common/FileDialogs.h"
#include "common/InputDialog.h"
#include "common/PageControl.h"
#include "webview/GbkText.h"
#include "webview/MarkPage.h"
#include "webview/WebBrowser.h"
#include "window/NoteEditor.h"
#include "window/NotesModel.h"
#include "window/NotesPane.h"
#include "window/WDXReader3.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <utility>

namespace wdx {

namespace {

bool IsBookAddress(const std::string& address) {
    return address.rfind(Tdm_wdxServer::kBaseURL, 0) == 0;
}

} // namespace

// When this hook is set, AskNote calls it instead of showing the dialog. It is a function-local
// static, so it starts empty and lasts for the whole program.
std::function<std::optional<QString>(const QString&, const QString&)>& NoteEditorHook() {
    static std::function<std::optional<QString>(const QString&, const QString&)> hook;
    return hook;
}

TNotes::TNotes(Tfm_WDXReader3& window, const QString& file) : QObject(&window), FWindow(window) {
    // A store that fails to open is only logged, and the object is still built; later store
    // failures are reported through Failed.
    if (!FStore.Open(QFile::encodeName(file).toStdString())) DebugLog("TNotes", FStore.Error());
    if (!FStore.Notice().empty()) {
        // Told once the window is there.
        const QString notice = QString::fromStdString(FStore.Notice());
        QTimer::singleShot(0, this, [this, notice] { FWindow.ShowMessageBox(notice, MB_ICONEXCLAMATION); });
    }
    try {
        // The saved index is clamped to 0..kMarkColourCount-1, so a stored 99 picks the last
        // colour. A read that throws falls back to the first colour.
        FColour = std::clamp(FWindow.ReadSettingInteger(kColourSetting, 0), 0, kMarkColourCount - 1);
    } catch (const std::exception&) {
        FColour = 0;
    }

    act_Highlight = new QAction("高亮", &FWindow);
    act_Highlight->setObjectName("act_Highlight");
    act_Highlight->setShortcut(QKeySequence("Ctrl+Shift+H"));
    act_AddNote = new QAction("添加笔记…", &FWindow);
    act_AddNote->setObjectName("act_AddNote");
    act_AddNote->setShortcut(QKeySequence("Ctrl+Shift+N"));
    act_ExportNotes = new QAction("导出笔记…", &FWindow);
    act_ExportNotes->setObjectName("act_ExportNotes");
    // The keys work wherever the focus is in the window, the page included.
    for (QAction* a : {act_Highlight, act_AddNote}) {
        a->setShortcutContext(Qt::WindowShortcut);
        FWindow.addAction(a);
    }
    // Both actions use the default colour FColour and differ only in whether a note is asked for.
    connect(act_Highlight, &QAction::triggered, this, [this] { MarkSelection(FColour, false); });
    connect(act_AddNote, &QAction::triggered, this, [this] { MarkSelection(FColour, true); });
    connect(act_ExportNotes, &QAction::triggered, this, [this] { ExportNotes(); });

    mniHighlightColour = new QMenu("高亮颜色", &FWindow);
    mniHighlightColour->setObjectName("mniHighlightColour");
    // The exclusive action group keeps exactly one colour item checked, the current default.
    FColours = new QActionGroup(this);
    for (int i = 0; i < kMarkColourCount; ++i) {
        QAction* a = mniHighlightColour->addAction(QString::fromUtf8(kMarkColours[i].Name));
        a->setCheckable(true);
        a->setChecked(i == FColour);
        FColours->addAction(a);
        // Choosing a colour highlights the selection with it, and it becomes the colour of "高亮".
        connect(a, &QAction::triggered, this, [this, i] {
            FColour = i;
            FWindow.WriteSettingInteger(kColourSetting, i);
            MarkSelection(i, false);
        });
    }
    for (QMenu* menu : {FWindow.mm1Edit, FWindow.pm_Webwdx}) {
        // A separator is added only when the menu does not already end in one, so the notes items
        // are set apart without a doubled separator.
        if (menu->actions().isEmpty() || !menu->actions().last()->isSeparator()) menu->addSeparator();
        menu->addAction(act_Highlight);
        menu->addMenu(mniHighlightColour);
        menu->addAction(act_AddNote);
        menu->addAction(act_ExportNotes);
    }

    // The timer delays a left click by the double-click interval. A press, a key or a double click
    // stops it, so only a lone click reaches ClickedInPage.
    FClickTimer = new QTimer(this);
    FClickTimer->setSingleShot(true);
    connect(FClickTimer, &QTimer::timeout, this, [this] {
        if (FClickBrowser) ClickedInPage(FClickBrowser, FClickPos, FClickGlobal);
    });

    FPane = new TNotesPane(*this, FWindow);
    Watch(FWindow.wb_home);
}

TNotes::~TNotes() = default;

void TNotes::Watch(TWebBrowser* browser) {
    // The property marks the browser as watched, so a second Watch call installs no second filter
    // or load handler.
    if (!browser || browser->property("wdxNotesWatched").toBool()) return;
    browser->setProperty("wdxNotesWatched", true);
    TMarkPage::Install(*browser->page());
    browser->installEventFilter(this);
    // Child widgets that already exist are filtered now; those the engine adds later are caught by
    // the ChildAdded case in eventFilter.
    for (QObject* child : browser->children())
        if (child->isWidgetType()) child->installEventFilter(this);
    QPointer<TWebBrowser> alive(browser);
    connect(browser->page(), &QWebEnginePage::loadFinished, this, [this, alive](bool ok) {
        if (!alive || !ok) return;
        Paint(alive, [this, alive] {
            // A pending scroll set by ShowMark is used only by the browser it was meant for.
            // exchange clears it, so it runs once.
            if (!alive || alive != FScrollBrowser || !FScrollTo) return;
            TMarkPage::ScrollTo(*alive, std::exchange(FScrollTo, 0));
        });
    });
}

void TNotes::BookOpened() {
    TWDXManage* book = FWindow.Server().Book();
    // Clearing the pending scroll keeps a mark of the previous book from being scrolled to in the
    // new one.
    FScrollTo = 0;
    if (!book) {
        FBook.clear();
        FChapters = TChapterIndex();
    } else {
        const QString path = QFileInfo(FromGbk(book->FileName())).absoluteFilePath();
        // The key is built from the absolute path, so the same file reached through different
        // relative paths gets the same key.
        FBook = wdx::BookKey(QFile::encodeName(path).toStdString());
        FPolicy = QuotePolicyOf(*book);
        FKey = book->Password();
        FChapters = TChapterIndex(FWindow.Contents());
    }
    emit MarksChanged();
}

std::string TNotes::PageOf(TWebBrowser* browser) const {
    if (FBook.empty() || !browser) return {};
    const std::string address = browser->LocationURL();
    if (!IsBookAddress(address)) return {};
    // The page key comes from the part of the address after the base URL. An empty result means
    // "not a book page" to every caller.
    return PageKey(address.substr(std::string_view(Tdm_wdxServer::kBaseURL).size()));
}

TWebBrowser* TNotes::ActiveBookBrowser() const {
    if (!FWindow.UpdateActiveBrowser()) return nullptr;
    auto* browser = dynamic_cast<TWebBrowser*>(FWindow.ActiveBrowser());
    return PageOf(browser).empty() ? nullptr : browser;
}

// Each stored mark is located again by searching the page's current text for its quote, using the
// book password via FindQuote, and only the marks found are painted. For a page that is not a book
// page, then runs at once.
void TNotes::Paint(TWebBrowser* browser, std::function<void()> then) {
    const std::string page = PageOf(browser);
    if (page.empty()) {
        if (then) then();
        return;
    }
    std::vector<TMark> marks = FStore.MarksOfPage(FBook, page);
    QPointer<TWebBrowser> alive(browser);
    auto paint = [this, alive, then](std::vector<TPaintedMark> painted) {
        if (!alive) return;
        TMarkPage::Paint(*alive, std::move(painted), [this, alive, then](int count) {
            if (alive) emit PagePainted(alive, count);
            if (then) then();
        });
    };
    // With no marks, Paint is still called with an empty list, so PagePainted is emitted with a
    // count of zero and then still runs.
    if (marks.empty()) {
        paint({});
        return;
    }
    TMarkPage::ReadText(*browser, [this, alive, page, book = FBook, marks = std::move(marks),
                                   paint](std::optional<std::u16string> text) {
        // The text arrives asynchronously. If the browser closed, the book changed or the tab
        // moved to another page meanwhile, the result is dropped and then is not called.
        if (!alive || !text || book != FBook || PageOf(alive) != page) return;
        std::vector<TPaintedMark> painted;
        std::vector<std::pair<int64_t, bool>> lost;
        for (const TMark& m : marks) {
            const auto range = FindQuote(*text, m.Quote, FKey);
            if (range)
                painted.push_back(
                    {m.Id, range->Start, range->End, QString::fromUtf8(MarkColour(m.Colour).Css)});
            // Only changed states are written. A mark stored as found whose quote is now missing
            // gives (id, true), and a lost mark found again gives (id, false).
            if (m.Lost != !range) lost.emplace_back(m.Id, !range);
        }
        if (!lost.empty()) {
            if (FStore.SetLost(lost))
                emit MarksChanged();
            else
                DebugLog("TNotes", FStore.Error());
        }
        paint(std::move(painted));
    });
}

void TNotes::PaintPage(const std::string& page) {
    // Every browser of every tab that shows the page is repainted, so a mark made in one tab also
    // appears in the others.
    for (int i = 0; i < FWindow.pgc_Main->count(); ++i)
        for (TWebBrowser* browser : FWindow.pgc_Main->widget(i)->findChildren<TWebBrowser*>())
            if (PageOf(browser) == page) Paint(browser);
}

std::optional<QString> TNotes::AskNote(const QString& quote, const QString& note) {
    if (NoteEditorHook()) return NoteEditorHook()(quote, note);
    return EditNoteDialog(&FWindow, quote, note);
}

void TNotes::Failed(const QString& what) {
    DebugLog("TNotes", FStore.Error());
    FWindow.ShowMessageBox(what + "\n" + QString::fromStdString(FStore.Error()), MB_ICONEXCLAMATION);
}

void TNotes::MarkSelection(int colour, bool withNote) {
    // Stopping the click timer keeps a pending single click from opening a mark menu just as the
    // selection is being marked.
    FClickTimer->stop();
    TWebBrowser* browser = ActiveBookBrowser();
    if (!browser) {
        FWindow.SetStatusText(Utf8ToGbk("请先在书页中选择文字"), 0);
        return;
    }
    QPointer<TWebBrowser> alive(browser);
    TMarkPage::ReadSelection(*browser, [this, alive, colour, withNote, book = FBook,
                                        page = PageOf(browser)](std::optional<TPageSelection> selection) {
        // The same staleness check as in Paint applies: a closed browser, another book or another
        // page discards the selection.
        if (!alive || book != FBook || PageOf(alive) != page) return;
        if (!selection) {
            FWindow.SetStatusText(Utf8ToGbk("请先在书页中选择文字"), 0);
            return;
        }
        TMark mark;
        mark.Book = book;
        mark.Page = page;
        mark.Colour = colour;
        mark.Quote = QuoteOf(selection->Text, selection->Start, selection->End);
        if (withNote) {
            const auto note = AskNote(QuoteText(mark), QString());
            // The book is checked again after the dialog, because another book may have been
            // opened while the dialog was up.
            if (!note || book != FBook) return;
            mark.Note = note->toStdString();
        }
        // A password book keeps none of its words in the notes file.
        if (FPolicy == TQuotePolicy::Password) mark.Quote = DigestOf(mark.Quote, FKey);
        // Failed returns void, so this line both reports the error and leaves; nothing is painted
        // on failure.
        if (!FStore.Add(mark)) return Failed("无法保存高亮。");
        FWindow.SetStatusText("", 0);
        TMarkPage::Unselect(*alive);
        PaintPage(page);
        emit MarksChanged();
    });
}

void TNotes::EditNote(int64_t id) {
    std::optional<TMark> mark = FStore.Find(id);
    if (!mark) return;
    // Only the note text is replaced; the quote, colour, book and page of the stored mark are
    // kept.
    const auto note = AskNote(QuoteText(*mark), QString::fromStdString(mark->Note));
    if (!note) return;
    mark->Note = note->toStdString();
    if (!FStore.Update(*mark)) return Failed("无法保存笔记。");
    emit MarksChanged();
}

void TNotes::SetColour(int64_t id, int colour) {
    std::optional<TMark> mark = FStore.Find(id);
    if (!mark) return;
    mark->Colour = colour;
    if (!FStore.Update(*mark)) return Failed("无法保存高亮。");
    // Repainting happens only when the mark belongs to the open book, since pages of other books
    // are not shown.
    if (mark->Book == FBook) PaintPage(mark->Page);
    emit MarksChanged();
}

void TNotes::RemoveMark(int64_t id) {
    std::optional<TMark> mark = FStore.Find(id);
    if (!mark) return;
    if (!FStore.Remove(id)) return Failed("无法删除高亮。");
    if (mark->Book == FBook) PaintPage(mark->Page);
    emit MarksChanged();
}

void TNotes::ShowMark(const TMark& mark) {
    if (mark.Book != FBook) {
        FWindow.OpenWdx(ToGbk(QFile::decodeName(QByteArray::fromStdString(mark.Book))));
        // If opening did not make the mark's book the current one, for example because the open
        // failed, nothing is shown.
        if (mark.Book != FBook) return;
    }
    TContentItem* item = FWindow.Server().FindItem(mark.Page);
    TWebBrowser* browser =
        FWindow.UpdateActiveBrowser() ? dynamic_cast<TWebBrowser*>(FWindow.ActiveBrowser()) : nullptr;
    if (!item || !browser) return;
    // If the browser already shows the mark's page, it scrolls at once. Otherwise the target is
    // remembered for the load handler installed by Watch.
    if (PageOf(browser) == mark.Page) {
        TMarkPage::ScrollTo(*browser, mark.Id);
        return;
    }
    FScrollBrowser = browser;
    FScrollTo = mark.Id;
    // When ShowEntry reports no navigation, no load will come to use the target, so the scroll
    // happens now and the target is cleared.
    if (!FWindow.ShowEntry(item, "")) TMarkPage::ScrollTo(*browser, std::exchange(FScrollTo, 0));
}

bool TNotes::eventFilter(QObject* watched, QEvent* event) {
    // Every case falls through to the base filter's result, so the notes never consume an event;
    // they only observe it.
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The engine's input widget comes with the first page: it is where the user's clicks arrive.
        if (qobject_cast<TWebBrowser*>(watched)) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) child->installEventFilter(this);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        FClickTimer->stop();
        break;
    case QEvent::MouseButtonDblClick:
        // Its release ends a double click (a word selected), not a click on a mark.
        FClickTimer->stop();
        FDoubleClicked = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The browser is taken as the parent of the watched widget, so only the engine's child
        // widgets, not the browser itself, can start a click.
        auto* browser = widget ? qobject_cast<TWebBrowser*>(widget->parentWidget()) : nullptr;
        // The flag is consumed by the release that follows a double click, so that release starts
        // no timer.
        if (std::exchange(FDoubleClicked, false)) break;
        if (mouse->button() != Qt::LeftButton || !browser || PageOf(browser).empty()) break;
        FClickBrowser = browser;
        FClickPos = widget->mapTo(browser, mouse->position().toPoint());
        FClickGlobal = mouse->globalPosition().toPoint();
        FClickTimer->start(QApplication::doubleClickInterval());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TNotes::ClickedInPage(TWebBrowser* browser, QPoint position, QPoint global) {
    // Widget coordinates are divided by the zoom: a click at (300, 150) at zoom 1.5 looks up page
    // point (200, 100). A zoom of zero or less counts as 1.
    const qreal zoom = browser->zoomFactor() > 0 ? browser->zoomFactor() : 1.0;
    QPointer<TWebBrowser> alive(browser);
    TMarkPage::MarkAt(*browser, QPointF(position) / zoom, [this, alive, global](int64_t id) {
        // An id of zero or less means no mark lies under the point.
        if (!alive || id <= 0) return;
        const std::optional<TMark> mark = FStore.Find(id);
        // Only a mark of this page: a page cannot make up another one.
        if (!mark || mark->Book != FBook || mark->Page != PageOf(alive)) return;
        ShowMarkMenu(id, global);
    });
}

void TNotes::ShowMarkMenu(int64_t id, QPoint global) {
    auto* menu = new QMenu(&FWindow);
    menu->setObjectName("pm_Mark");
    // The menu deletes itself when closed. If the mark is no longer in the store, no colour item
    // is checked.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction("编辑笔记…"), &QAction::triggered, this, [this, id] { EditNote(id); });
    QMenu* colours = menu->addMenu("更改颜色");
    const std::optional<TMark> mark = FStore.Find(id);
    for (int i = 0; i < kMarkColourCount; ++i) {
        QAction* a = colours->addAction(QString::fromUtf8(kMarkColours[i].Name));
        a->setCheckable(true);
        a->setChecked(mark && mark->Colour == i);
        connect(a, &QAction::triggered, this, [this, id, i] { SetColour(id, i); });
    }
    connect(menu->addAction("删除高亮"), &QAction::triggered, this, [this, id] { RemoveMark(id); });
    menu->popup(global);
}

bool TNotes::TakeKey(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad modifier is dropped, so a key typed on the keypad matches the same shortcut as on
    // the main keys.
    const QKeySequence typed(QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(key)));
    for (QAction* a : {act_Highlight, act_AddNote})
        if (a->isEnabled() && a->shortcut() == typed) {
            // The trigger is queued, so the action runs after the key event has been handled. A
            // return of true tells the caller the key is taken; a disabled action takes none.
            QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
    return false;
}

void TNotes::ExportNotes() {
    TWDXManage* book = FWindow.Server().Book();
    if (!book || FBook.empty()) {
        FWindow.ShowMessageBox("请先打开一本书。", MB_ICONINFORMATION);
        return;
    }
    // For a password book, the typed password must match the book's before any marks are written
    // out.
    if (FPolicy == TQuotePolicy::Password) {
        QString password;
        if (!InputDialog("导出笔记", "本书设有密码，导出笔记需要输入密码：", password, true, &FWindow))
            return;
        if (ToGbk(password) != book->Password()) {
            FWindow.ShowMessageBox("密码不正确。", MB_ICONEXCLAMATION);
            return;
        }
    }
    const TNotesBook about = NotesBookOf(*book);
    QString name = QString::fromStdString(about.Title).trimmed();
    // The title becomes the file name: "A/B" gives "A_B 笔记.md", and an empty title gives "笔记
    // 笔记.md".
    name.replace('/', '_');
    if (name.isEmpty()) name = "笔记";
    name += " 笔记.md";
    const QString target = SaveDialogHook() ? SaveDialogHook()(name)
                                            : AskSaveFileName(&FWindow, "导出笔记", name,
                                                              "Markdown (*.md);;HTML (*.html *.htm)");
    if (target.isEmpty()) return;
    const QString suffix = QFileInfo(target).suffix().toLower();
    // A .html or .htm suffix, in any case, selects HTML; every other suffix, or none, selects
    // Markdown.
    const TNotesFormat format =
        suffix == "html" || suffix == "htm" ? TNotesFormat::Html : TNotesFormat::Markdown;
    const std::vector<TMark> marks = FStore.MarksOf(FBook);
    const std::string text = wdx::ExportNotes(about, marks, FChapters, format);
    // The file is replaced atomically through ReplaceFileAtomically. On success, the status bar
    // shows how many marks were exported.
    if (!ReplaceFileAtomically(QFile::encodeName(target).toStdString(), text)) {
        FWindow.ShowMessageBox("无法写入文件：" + target, MB_ICONEXCLAMATION);
        return;
    }
    FWindow.SetStatusText(Utf8ToGbk("已导出 " + std::to_string(marks.size()) + " 条笔记"), 0);
}

} // namespace wdx
