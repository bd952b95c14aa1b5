#pragma once
// The window's side of highlights and notes: the "高亮" and "添加笔记…" items of the 编辑 menu and of the
// page's menu (Ctrl+Shift+H, Ctrl+Shift+N), the marks painted on every book page each time it is shown, the
// menu of a clicked mark, the "笔记" pane and "导出笔记…". The marks themselves live in library/NoteStore;
// the page is reached only through webview/MarkPage.
#include "library/NoteStore.h"
#include "library/NotesExport.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QTimer;

namespace wdx {

class Tfm_WDXReader3;
class TWebBrowser;
class TNotesPane;

// The note editor, answerable by tests: when set it answers instead of the dialog (nothing: cancelled).
std::function<std::optional<QString>(const QString& quote, const QString& note)>& NoteEditorHook();

class TNotes : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kColourSetting = "HighlightColour";

    // Marks are kept in `file`; the window's menus get the items, its side bar the pane.
    TNotes(Tfm_WDXReader3& window, const QString& file);
    ~TNotes() override;

    // Every tab's browser: its book pages get their marks painted.
    void Watch(TWebBrowser* browser);
    // The server's book has been opened and its contents loaded.
    void BookOpened();

    // The selection of the page in front becomes a mark of the colour; with `withNote` the editor asks for
    // its note first.
    void MarkSelection(int colour, bool withNote);
    // Shows the mark's page (opening its book when another one is open) and scrolls to the mark.
    void ShowMark(const TMark& mark);
    void EditNote(int64_t id);
    void SetColour(int64_t id, int colour);
    void RemoveMark(int64_t id);
    void ExportNotes();
    // A key typed in a page that is one of the highlight keys: its item runs once the key is delivered.
    bool TakeKey(int key, Qt::KeyboardModifiers modifiers);

    TNoteStore& Store() { return FStore; }
    const std::string& BookKey() const { return FBook; }
    const TChapterIndex& Chapters() const { return FChapters; }
    TNotesPane* Pane() const { return FPane; }

    QAction *act_Highlight, *act_AddNote, *act_ExportNotes;
    QMenu* mniHighlightColour;

signals:
    // Marks were added, changed, removed or found lost or again.
    void MarksChanged();
    // A book page shown in the browser has its marks painted (`count` of them found in its text).
    void PagePainted(TWebBrowser* browser, int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's marks found in its text and painted; then `then` (if any) runs.
    void Paint(TWebBrowser* browser, std::function<void()> then = {});
    void PaintPage(const std::string& page);
    // The book page a browser shows now (its key), empty when it shows none of the open book.
    std::string PageOf(TWebBrowser* browser) const;
    TWebBrowser* ActiveBookBrowser() const;
    void ClickedInPage(TWebBrowser* browser, QPoint position, QPoint global);
    void ShowMarkMenu(int64_t id, QPoint global);
    std::optional<QString> AskNote(const QString& quote, const QString& note);
    void Failed(const QString& what);

    Tfm_WDXReader3& FWindow;
    TNoteStore FStore;
    std::string FBook; // the open book's key, empty when none
    TQuotePolicy FPolicy = TQuotePolicy::Quote;
    std::string FKey; // what a password book's quotes are digested with
    TChapterIndex FChapters;
    TNotesPane* FPane = nullptr;
    QActionGroup* FColours = nullptr;
    int FColour = 0;
    // A click on a mark shows its menu once it proved not to be the first half of a double click.
    QTimer* FClickTimer = nullptr;
    QPointer<TWebBrowser> FClickBrowser;
    QPoint FClickPos, FClickGlobal;
    bool FDoubleClicked = false;
    // A mark to scroll to once its page is painted in the browser.
    QPointer<TWebBrowser> FScrollBrowser;
    int64_t FScrollTo = 0;
};

} // namespace wdx
