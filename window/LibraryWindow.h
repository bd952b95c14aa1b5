#pragma once
// The library "书架": a window of its own listing every book the reader knows — those opened before
// and those found in the folders the user added — sortable, filtered as the user types, opened by a
// double click or Enter. The list is kept in the program data folder; it is read and the files and
// folders are looked through on threads of their own, so neither the start nor the window waits.
#include "common/BaseForm.h"
#include "library/LibraryScan.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace wdx {

class TBookList;
class TLibraryModel;

// The folder dialog, answerable by tests: when set it answers instead of the dialog (empty: cancelled).
std::function<QString()>& FolderDialogHook();

class Tfm_Library : public Tfm_BaseForm {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "Library.dat";

    // The list is kept in `file`. Pass the main window as parent: the library is freed with it.
    Tfm_Library(QString file, QWidget* parent = nullptr);
    ~Tfm_Library() override;

    // Reads the list in the background, then looks through its files and folders and the given books
    // (those of the address history; other paths are passed over), adding the ones not listed yet.
    void Start(const QStringList& historyBooks);
    // The reader has opened the book: it is listed (its header read now when it is new) with the time.
    void BookOpened(const QString& path);
    // Adds a folder and looks through it in the background.
    void AddFolder(const QString& folder);
    // Takes a folder out of the library, with the books found there that were never opened.
    void RemoveFolder(const QString& folder);
    // The reader found the book's file gone (opening it): its row is greyed now.
    void BookMissing(const QString& path);
    // Takes the selected rows whose files are gone out of the list.
    void RemoveMissing();
    void ShowLibrary();

    TLibraryModel* Model() const { return FModel; }
    bool Loaded() const { return FLoaded; }
    // Scans queued or under way.
    int PendingScans() const { return FPendingScans; }

    QLineEdit* edt_Filter;
    QPushButton* btn_AddFolder;
    QPushButton* btn_RemoveFolder; // its menu lists the library's folders
    QPushButton* btn_Remove;
    QTreeView* tv_Library;
    QLabel* lbl_Count;

signals:
    // The user chose a book to read (its file system name).
    void OpenBook(const QString& path);
    // The list was read, or a scan's findings were taken in.
    void ListChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow() override;

private:
    void ListRead(std::unique_ptr<TBookList> list);
    void TakeBatch(TScanBatch batch);
    void QueueScan(std::vector<std::string> extraBooks);
    void OpenRow(int row);
    void ChooseFolder();
    // Fills `menu` with one entry per folder of the library, each removing its folder.
    void FillFolderMenu(QMenu& menu);
    void ListEdited();
    void Save();
    void ShowCount();

    std::string FFile;
    TLibraryModel* FModel;
    std::unique_ptr<TLibraryScan> FScan;
    std::thread FReader; // reads the list file at the start
    bool FLoaded = false;
    int FPendingScans = 0;
    std::vector<std::string> FHistoryBooks;
    // Books opened before the list was read: taken in once it is.
    std::vector<std::pair<std::string, int64_t>> FOpenedEarly;
    std::vector<std::string> FFoldersEarly;
    // Folders taken out this session: a scan under way when it happened still reports their books.
    std::vector<std::string> FRemovedFolders;
    QTimer FSaveTimer;
};

} // namespace wdx
