// Opening books: the single entry for paths, loading the contents, showing entries and saving archive
// resources.
#include "window/BookPassword.h"
#include "window/WDXReader3.h"

#include "book/PathHelpers.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/FileDialogs.h"
#include "common/InputDialog.h"
#include "common/PageControl.h"
#include "common/TextUtils.h"
#include "common/UrlCache.h"
#include "library/Ebook.h"
#include "library/EbookCache.h"
#include "library/NoteStore.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"
#include "window/LibraryWindow.h"
#include "window/Notes.h"
#include "window/PageLook.h"
#include "window/ReadingPosition.h"
#include "window/RecentFiles.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <malloc.h>
#include <utility>

namespace wdx {

namespace {

bool IsFile(const std::string& path) {
    return QFileInfo(FromGbk(path)).isFile();
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Extension from the last "." after the last folder separator, letter case kept.
std::string FileExt(const std::string& path) {
    const size_t dot = path.find_last_of(".\\/:");
    return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
}

} // namespace

void Tfm_WDXReader3::act_openfileExecute(QAction* action) {
    switch (action->property("Tag").toInt()) {
    case 2: {
        QString path;
        if (OpenDialogHook()) {
            path = OpenDialogHook()();
        } else {
            path = AskOpenFileName(
                this, QString(), QString(),
                "电子书(*.wdx *.chm *.epub);;Wdx File(*.wdx);;CHM File(*.chm);;EPUB File(*.epub);;"
                "All File(*.*)");
        }
        if (!path.isEmpty()) OpenWdx(ToGbk(path));
        break;
    }
    case 3:
        // The action is checkable: the trigger has toggled it already.
        pgc_navTree->setVisible(act_NavTree->isChecked());
        break;
    case 4:
        ExpandContents(false);
        break;
    case 5:
        ExpandContents(true);
        break;
    }
}

void Tfm_WDXReader3::OpenWdx(const std::string& path) {
    // Opening processes window events (the password dialog, the home page, the contents load): a book
    // named meanwhile opens once this one is done, never into the middle of it.
    if (FOpening) {
        FPendingOpen = path;
        return;
    }
    FOpening = true;
    struct OpenScope {
        Tfm_WDXReader3& w;
        ~OpenScope() {
            w.FOpening = false;
            if (std::exchange(w.FSearchAfterOpen, false))
                QMetaObject::invokeMethod(
                    &w, [&w = w] { w.btn_SearchAllClick(); }, Qt::QueuedConnection);
            if (w.FPendingOpen.empty()) return;
            QMetaObject::invokeMethod(
                &w, [&w = w, next = std::exchange(w.FPendingOpen, {})] { w.OpenWdx(next); },
                Qt::QueuedConnection);
        }
    } scope{*this};
    auto navigate = [&] {
        if (UpdateActiveBrowser()) FActiveBrowser->Navigate(path);
        AddAddress(path);
    };
    TWDXManage* open = dm_wdxServer->Book();
    if (!open) {
        if (IsWebAddress(path)) {
            navigate();
            return;
        }
    } else {
        // The same file under any name that leads to it (a link, "..", another folder); file names keep
        // their letter case here, so "Book.wdx" and "book.wdx" are two books.
        const QFileInfo current(QString::fromStdString(open->FileName()));
        const QFileInfo wanted(FromGbk(path));
        if (current.exists() && wanted.exists() &&
            current.canonicalFilePath() == wanted.canonicalFilePath()) {
            ShowMessageBox("文件已打开", MB_ICONINFORMATION);
            return;
        }
        if (!IsFile(path)) {
            if (IsWebAddress(path)) {
                navigate();
            } else {
                fm_Library->BookMissing(FromGbk(path));
                ShowMessageBox(QString("文件不存在：%1").arg(FromGbk(path)), MB_ICONEXCLAMATION);
            }
            return;
        }
        if (AnsiLowerCase(FileExt(path)) != ".wdx" && !IsEbookFileName(FromGbk(path).toStdString())) {
            navigate();
            return;
        }
    }
    // A CHM or EPUB book opens as the WDX book converted from it into the cache folder (once; again when
    // the file changed or the converted book is damaged). One that cannot be read leaves the open book.
    std::string fileName = FromGbk(path).toStdString();
    const bool ebook = IsEbookFileName(fileName);
    if (ebook) {
        SetStatusText(Utf8ToGbk("正在转换电子书..."), 0);
        std::string error;
        fileName = ConvertedBook(fileName, DefaultEbookFolder(), error);
        SetStatusText("", 0);
        if (fileName.empty()) {
            ShowMessageBox(QString("无法打开电子书 %1：%2").arg(FromGbk(path), QString::fromStdString(error)),
                           MB_ICONEXCLAMATION);
            return;
        }
    }
    // The open book stays open until the new one has opened and its contents were read: a cancelled
    // password or a file that is no book leaves the window showing what it showed, all of it working.
    // Book files are named in the file system's own encoding (UTF-8 here); the reader opens that name.
    // The book is known by its whole path from here on: the history and the library reopen it from any
    // folder.
    // (A CHM or EPUB book is known by its own file, not the converted one.)
    const QString fullPath = QFileInfo(FromGbk(path)).absoluteFilePath();
    if (!ebook) fileName = fullPath.toStdString();
    auto book = std::make_unique<TWDXManage>(fileName);
    TWDXManage* reader = book.get();
    bool cancelled = false;
    try {
        reader->Open([&](TWDXManage& opening, std::string& password) {
            if (AskBookPassword(opening, FromGbk(path), password, this) == TPasswordAnswer::Cancelled) {
                cancelled = true;
                password.clear();
            }
        });
    } catch (const std::exception& e) {
        // A cancel is the user's own choice: nothing to tell, nothing changed.
        if (cancelled) return;
        if (!QFileInfo::exists(FromGbk(path))) fm_Library->BookMissing(FromGbk(path));
        if (ebook || AnsiLowerCase(FileExt(path)) == ".wdx") {
            if (!dm_wdxServer->Book()) {
                act_WDXComment->setEnabled(false);
                act_WDXShared->setEnabled(false);
            }
            ShowMessageBox(QString::fromUtf8(e.what()), MB_ICONEXCLAMATION);
        }
        return;
    }
    std::string contents;
    try {
        if (!reader->ReadDataByString(1, contents)) {
            ShowMessageBox("文件目录已损坏.", MB_ICONEXCLAMATION);
            return;
        }
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.OpenWdx", e.what());
        return;
    }
    // The search of the book being replaced reads it and its items: it ends before they go.
    EndFullSearch();
    FReadingPosition->Leave();
    dm_wdxServer->SetBook(std::move(book));
    try {
        if (!act_NavTree->isChecked()) act_NavTree->trigger();
        // The views and lines point into the old contents and map: they let go before those go.
        ShowContents(false);
        FSearchModel->Clear();
        ++FContentsGeneration;
        FContents.Clear();
        dm_wdxServer->NewItems();
        // Give the old book's memory back to the system before the new book takes its own.
        malloc_trim(0);
        if (UpdateActiveBrowser() && StartsWith(FActiveBrowser->LocationURL(), Tdm_wdxServer::kBaseURL))
            ShowHomePage();
        act_WDXComment->setEnabled(true);
        SetStatusText(Utf8ToGbk("正在载入目录..."), 0);
        dm_wdxServer->LoadContents(contents, FContents);
        AddAddress(ToGbk(fullPath));
        fm_Library->BookOpened(fullPath);
        pgc_Main->widget(0)->setProperty("Hint", fullPath);
        tbs_WdxDir->setProperty("Hint", fullPath);
        ClearBookmarks();
        LoadBookmarks();
        const auto& h = reader->Header;
        act_WDXCopy->setEnabled(h.CanCopy != 0);
        act_WDXAddComent->setEnabled(h.CanModify != 0);
        act_WDXModified->setEnabled(h.CanCopy != 0);
        act_WDXSelectAll->setEnabled(act_WDXCopy->isEnabled());
        act_WDXViewSource->setEnabled(act_WDXCopy->isEnabled());
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.OpenWdx", e.what());
    }
    SetStatusText("", 0);
    contents = std::string();
    ShowContents(true);
    // The book's index is looked for, or made, off this thread at low priority (after start-up: the
    // background work follows the book then).
    if (FBackgroundStarted) FBookIndex->Follow(*reader);
    FNotes->BookOpened();
    // The book's own text settings reach its first page.
    FPageLook->BookOpened(BookKey(QFile::encodeName(fullPath).toStdString()));
    if (!FContents.Roots.empty() && !FReadingPosition->Restore()) ShowFirstPage();
    // Reading goes on from the keyboard at once (scrolling, links).
    FocusPage();
}

bool Tfm_WDXReader3::NamesBook(const QStringList& arguments) {
    return !arguments.isEmpty() && QFileInfo(arguments.first()).isFile();
}

void Tfm_WDXReader3::OpenHandedOver(const QStringList& arguments) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-'))) continue;
        const bool book = QFileInfo(argument).isFile();
        const bool frontIsFree = UpdateActiveBrowser() && FActiveBrowser == wb_home &&
                                 !dm_wdxServer->Book() && !StartsWith(FActiveBrowser->LocationURL(), "http");
        TWebBrowser* target = frontIsFree ? nullptr : NewBrowserTab();
        if (book) {
            OpenWdx(ToGbk(argument));
        } else if (target) {
            target->Navigate(ToGbk(argument));
        } else if (UpdateActiveBrowser()) {
            FActiveBrowser->Navigate(ToGbk(argument));
        }
    }
}

void Tfm_WDXReader3::OpenCommandLineFile() {
    if (!NamesBook(FArguments)) return;
    QCoreApplication::processEvents();
    OpenWdx(ToGbk(FArguments.first()));
}

bool Tfm_WDXReader3::ShowEntry(TContentItem* item, const std::string& suffix) {
    if (!item || item->RecordNo == -1 || !UpdateActiveBrowser()) return false;
    std::string current = WebDocumentURL(*FActiveBrowser);
    std::string target = std::string(Tdm_wdxServer::kBaseURL) + item->PathText() + suffix;
    ReplaceChar(target, '\\', '/');
    if (!current.empty() && current.back() == '/') current.pop_back();
    if (AnsiLowerCase(UrlDecode(current)) == AnsiLowerCase(target)) return false;
    if (IsBookPage()) DeleteUrlCache(FromGbk(FActiveBrowser->LocationURL()));
    NavigateEntry(target, item);
    return true;
}

void Tfm_WDXReader3::NavigateEntry(const std::string& address, TContentItem*) {
    if (!UpdateActiveBrowser()) return;
    HookBrowserWindow(FActiveBrowser);
    FActiveBrowser->Navigate(address, navNoReadFromCache | navNoWriteToCache);
}

bool Tfm_WDXReader3::SaveArchiveRecord(const std::string& address, bool save) {
    static const char* const kArchives[] = {".rar", ".zip", ".7z",  ".gzip", ".jar",
                                            ".iso", ".ico", ".tar", ".arj",  ".cab"};
    const std::string ext = FileExt(address);
    if (std::find(std::begin(kArchives), std::end(kArchives), ext) == std::end(kArchives)) return false;
    const std::string base = Tdm_wdxServer::kBaseURL;
    TContentItem* item =
        dm_wdxServer->FindItem(address.size() > base.size() ? address.substr(base.size()) : "");
    if (!item) return false;
    if (!save) {
        DebugLog("Tfm_WDXReader3.SaveArchiveRecord", "refused, not the user's: " + address);
        return true;
    }
    if (item->RecordNo == -1 || !dm_wdxServer->Book()) return true;
    try {
        TMemoryStream stream;
        if (!dm_wdxServer->Book()->ReadDataByStream(item->RecordNo, stream)) return true;
        std::string name = item->PathText();
        ReplaceChar(name, '\\', '/');
        name = name.substr(name.find_last_of('/') + 1);
        QString target;
        if (SaveDialogHook()) {
            target = SaveDialogHook()(FromGbk(name));
        } else {
            target = AskSaveFileName(this, QString(), FromGbk(name), "All file (*.*)");
        }
        if (target.isEmpty()) return true;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(stream.Data().data(), static_cast<qint64>(stream.Data().size())) != stream.Size())
            throw std::runtime_error(out.errorString().toStdString());
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.SaveArchiveRecord", e.what());
        ShowMessageBox("读取文件失败", MB_ICONINFORMATION);
    }
    return true;
}

} // namespace wdx
