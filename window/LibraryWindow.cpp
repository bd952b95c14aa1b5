/*
 * Builds the library window, keeps its book list and writes it back to disk. The list file is read
 * on FReader; ListRead then installs it in the model, replays the folders and opened books that
 * arrived before loading finished, and queues a scan of listed files, folders and history books.
 * Scan batches are posted back to the window's thread and applied in TakeBatch. Every edit goes
 * through FModel->Change followed by ListEdited, whose single-shot timer lets Save write one file
 * for a burst of changes. The destructor resets the scanner and joins the reader before the window
 * goes, and writes any change still waiting.
 */
#include "window/LibraryWindow.h"

#include "common/DebugLog.h"
#include "library/BookList.h"
#include "window/EnterKey.h"
#include "window/LibraryModel.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace wdx {

namespace {

// Findings reach the list at most this often; a list changed is written this long after the change.
constexpr int kSaveDelayMs = 2000;

// Makes every spelling of a path compare equal in the list: relative to /home/u, "books/../x.wdx"
// becomes "/home/u/x.wdx", then encoded in the file system's 8-bit form.
std::string FileSystemName(const QString& path) {
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
}

} // namespace

// A function-local static, so one hook is shared by all windows; ChooseFolder calls it in place of
// the dialog whenever it holds a target.
std::function<QString()>& FolderDialogHook() {
    static std::function<QString()> hook;
    return hook;
}

Tfm_Library::Tfm_Library(QString file, QWidget* parent)
    : Tfm_BaseForm(parent, Qt::Window), FFile(QFile::encodeName(file).toStdString()),
      FModel(new TLibraryModel(this)) {
    setObjectName("fm_Library");
    setWindowTitle("书架");
    resize(860, 520);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    edt_Filter = new QLineEdit(central);
    edt_Filter->setObjectName("edt_Filter");
    edt_Filter->setPlaceholderText("筛选：书名、作者或文件名（简体繁体皆可）");
    edt_Filter->setClearButtonEnabled(true);
    btn_AddFolder = new QPushButton("添加文件夹…", central);
    btn_AddFolder->setObjectName("btn_AddFolder");
    btn_RemoveFolder = new QPushButton("移除文件夹", central);
    btn_RemoveFolder->setObjectName("btn_RemoveFolder");
    btn_RemoveFolder->setToolTip("把一个文件夹从书架移除（读过的书留在书架上）");
    auto* folderMenu = new QMenu(btn_RemoveFolder);
    folderMenu->setObjectName("pm_Folders");
    // The menu is refilled each time it opens, so it reflects folders added or removed since it
    // last showed.
    connect(folderMenu, &QMenu::aboutToShow, this, [this, folderMenu] { FillFolderMenu(*folderMenu); });
    btn_RemoveFolder->setMenu(folderMenu);
    btn_Remove = new QPushButton("从书架移除", central);
    btn_Remove->setObjectName("btn_Remove");
    btn_Remove->setToolTip("移除所选的、文件已不存在的书");
    top->addWidget(edt_Filter, 1);
    top->addWidget(btn_AddFolder);
    top->addWidget(btn_RemoveFolder);
    top->addWidget(btn_Remove);
    layout->addLayout(top);

    tv_Library = new QTreeView(central);
    tv_Library->setObjectName("tv_Library");
    tv_Library->setModel(FModel);
    // A flat list of rows of one height: the view never measures rows it does not show.
    tv_Library->setRootIsDecorated(false);
    tv_Library->setUniformRowHeights(true);
    tv_Library->setAllColumnsShowFocus(true);
    tv_Library->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv_Library->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv_Library->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_Library->setContextMenuPolicy(Qt::CustomContextMenu);
    tv_Library->setSortingEnabled(true);
    tv_Library->sortByColumn(0, Qt::AscendingOrder);
    // Two books of one title and file name are told apart by their folders, in the last column.
    const int widths[] = {240, 110, 70, 120, 140};
    // The loop bound matches the five entries of widths.
    for (int column = 0; column < 5; ++column)
        tv_Library->header()->resizeSection(column, widths[column]);
    tv_Library->header()->setStretchLastSection(true);
    // The header shows with the window: a header on the screen is measured, in a bold face of the window's
    // font that nothing else of the start-up needs (about a megabyte of font data).
    tv_Library->header()->hide();
    layout->addWidget(tv_Library, 1);
    setCentralWidget(central);
    lbl_Count = new QLabel(this);
    statusBar()->addWidget(lbl_Count);

    connect(edt_Filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { FModel->SetFilter(text); });
    // Every change of the rows, whatever made it, shows in the count.
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { ShowCount(); });
    // Enter in the filter opens the row chosen, or the first one shown.
    connect(edt_Filter, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex current = tv_Library->currentIndex();
        // With no current row, row 0 is the first row the filter leaves visible.
        OpenRow(current.isValid() ? current.row() : 0);
    });
    connect(tv_Library, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    tv_Library->installEventFilter(this);
    connect(btn_AddFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(btn_Remove, &QPushButton::clicked, this, [this] { RemoveMissing(); });
    connect(tv_Library, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        const QModelIndex at = tv_Library->indexAt(pos);
        // at.row() is -1 when the click fell on no row, so the item is disabled there.
        menu.addAction("打开", this, [this, row = at.row()] { OpenRow(row); })->setEnabled(at.isValid());
        menu.addAction("从书架移除", this, [this] { RemoveMissing(); });
        menu.addSeparator();
        menu.addAction("添加文件夹…", this, [this] { ChooseFolder(); });
        QMenu* folders = menu.addMenu("移除文件夹");
        // The context menu is built anew on each right click, so its folder submenu is filled at
        // once rather than on aboutToShow.
        FillFolderMenu(*folders);
        menu.exec(tv_Library->viewport()->mapToGlobal(pos));
    });

    // This callback runs on the scanning thread; posting a queued call with this window as context
    // makes TakeBatch run on the window's thread.
    FScan = std::make_unique<TLibraryScan>([this](TScanBatch batch) {
        // From the scanning thread into the window's.
        auto moved = std::make_shared<TScanBatch>(std::move(batch));
        QMetaObject::invokeMethod(
            this, [this, moved] { TakeBatch(std::move(*moved)); }, Qt::QueuedConnection);
    });
    FSaveTimer.setSingleShot(true);
    connect(&FSaveTimer, &QTimer::timeout, this, [this] { Save(); });
    FormCreate();
    ShowCount();
}

Tfm_Library::~Tfm_Library() {
    // The threads report into this window: they end before it does.
    FScan.reset();
    if (FReader.joinable()) FReader.join();
    // A change still waiting on the timer is written now rather than lost.
    if (FSaveTimer.isActive()) Save();
}

void Tfm_Library::Start(const QStringList& historyBooks) {
    // FReader is only joined in the destructor, so it stays joinable and any later call returns
    // here: the list is read once per window.
    if (FReader.joinable()) return;
    for (const QString& path : historyBooks)
        if (const std::string name = FileSystemName(path); HasBookExtension(name))
            FHistoryBooks.push_back(name);
    // The thread works on its own copy of the file name. A list that failed to load is still
    // handed over, so the window becomes loaded either way.
    FReader = std::thread([this, file = FFile] {
        auto list = std::make_shared<std::unique_ptr<TBookList>>(std::make_unique<TBookList>());
        if (!(*list)->Load(file)) DebugLog("Tfm_Library", "cannot read the library " + file);
        QMetaObject::invokeMethod(
            this, [this, list] { ListRead(std::move(*list)); }, Qt::QueuedConnection);
    });
}

void Tfm_Library::ListRead(std::unique_ptr<TBookList> list) {
    FModel->Change([&](TBookList& books) { books = std::move(*list); });
    // FLoaded is set before the replays below, because AddFolder and BookOpened would otherwise
    // queue themselves again.
    FLoaded = true;
    // std::exchange empties each early queue as it is replayed; paths go back to QString because
    // AddFolder and BookOpened take one.
    for (const std::string& folder : std::exchange(FFoldersEarly, {}))
        AddFolder(TLibraryModel::FileName(folder));
    for (const auto& [path, time] : std::exchange(FOpenedEarly, {}))
        BookOpened(TLibraryModel::FileName(path));
    // History books are joined only to this first scan.
    QueueScan(std::exchange(FHistoryBooks, {}));
    ShowCount();
    emit ListChanged();
}

void Tfm_Library::QueueScan(std::vector<std::string> extraBooks) {
    TScanJob job;
    const TBookList& list = FModel->List();
    // Each listed book goes with its stored stamp and missing flag; an extra path is added only
    // when not yet listed, with an empty stamp.
    for (const TBookEntry& entry : list.Books())
        job.Files.push_back({entry.Book.Path, entry.Book.Stamp, entry.Missing});
    for (std::string& path : extraBooks)
        if (list.Find(path) < 0) job.Files.push_back({std::move(path), {}, false});
    job.Folders = list.Folders();
    // Counted up here and down in TakeBatch when a batch reports JobDone.
    ++FPendingScans;
    FScan->Queue(std::move(job));
    ShowCount();
}

void Tfm_Library::TakeBatch(TScanBatch batch) {
    // A batch that only closes a job still lowers the count.
    if (batch.JobDone) --FPendingScans;
    if (!batch.Books.empty() || !batch.Missing.empty() || !batch.Present.empty() || !batch.Rejected.empty()) {
        FModel->Change([&](TBookList& list) {
            const auto under = [](const std::string& path, const std::string& folder) {
                // The trailing '/' keeps folder "/b/a" from claiming "/b/ab/x.wdx".
                return path.rfind(folder.back() == '/' ? folder : folder + '/', 0) == 0;
            };
            for (TBookRecord& book : batch.Books) {
                // A new book of a folder taken out meanwhile, and of no folder still listed, stays out.
                const bool removed = std::any_of(FRemovedFolders.begin(), FRemovedFolders.end(),
                                                 [&](const std::string& f) { return under(book.Path, f); }) &&
                                     std::none_of(list.Folders().begin(), list.Folders().end(),
                                                  [&](const std::string& f) { return under(book.Path, f); });
                // A book already listed is updated even so; only a new one is kept out.
                if (removed && list.Find(book.Path) < 0) continue;
                list.Put(std::move(book));
            }
            // Missing flags are set, then cleared for files seen again, then rejected paths are
            // dropped.
            for (const std::string& path : batch.Missing)
                list.SetMissing(path, true);
            for (const std::string& path : batch.Present)
                list.SetMissing(path, false);
            for (const std::string& path : batch.Rejected)
                list.Remove(path);
        });
        // A save is scheduled only when the batch carried findings; the count and ListChanged
        // follow every batch, since the pending count may have changed.
        ListEdited();
    }
    ShowCount();
    emit ListChanged();
}

void Tfm_Library::BookOpened(const QString& path) {
    const std::string name = FileSystemName(path);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // Before the list is read the open is queued for ListRead to replay.
    if (!FLoaded) {
        FOpenedEarly.emplace_back(name, now);
        return;
    }
    FModel->Change([&](TBookList& list) {
        const int row = list.Find(name);
        // The header is read again only for a new book, one flagged missing, or one whose stamp
        // changed; if it cannot be read the book is neither added nor given a time.
        if (row < 0 || list.Books()[static_cast<size_t>(row)].Missing ||
            list.Books()[static_cast<size_t>(row)].Book.Stamp != StampOf(name)) {
            std::string error;
            auto book = ReadBookRecord(name, error);
            if (!book) return;
            list.Put(std::move(*book));
        }
        list.SetLastRead(name, now);
    });
    ListEdited();
}

void Tfm_Library::AddFolder(const QString& folder) {
    const std::string name = FileSystemName(folder);
    if (!FLoaded) {
        FFoldersEarly.push_back(name);
        return;
    }
    bool added = false;
    // AddFolder yields false for a folder already listed, and then nothing is saved or scanned.
    FModel->Change([&](TBookList& list) { added = list.AddFolder(name); });
    if (!added) return;
    ListEdited();
    QueueScan({});
}

void Tfm_Library::RemoveFolder(const QString& folder) {
    const std::string name = FileSystemName(folder);
    bool removed = false;
    FModel->Change([&](TBookList& list) { removed = list.RemoveFolder(name); });
    if (!removed) return;
    // Remembered for TakeBatch, which keeps out new books that a running scan still reports from
    // this folder.
    FRemovedFolders.push_back(name);
    ListEdited();
}

void Tfm_Library::FillFolderMenu(QMenu& menu) {
    menu.clear();
    const std::vector<std::string>& folders = FModel->List().Folders();
    // A disabled entry stands in for an empty folder list.
    if (folders.empty()) menu.addAction("（书架上没有文件夹）")->setEnabled(false);
    for (const std::string& folder : folders) {
        const QString shown = QDir::toNativeSeparators(TLibraryModel::FileName(folder));
        // "&" in a folder's name is shown, not taken for a shortcut.
        QAction* a = menu.addAction(QString(shown).replace('&', "&&"));
        // shown uses native separators; RemoveFolder turns it back into the stored name.
        connect(a, &QAction::triggered, this, [this, shown] { RemoveFolder(shown); });
    }
}

void Tfm_Library::BookMissing(const QString& path) {
    const std::string name = FileSystemName(path);
    // A path not in the list changes nothing, so no save is scheduled.
    if (FModel->List().Find(name) < 0) return;
    FModel->Change([&](TBookList& list) { list.SetMissing(name, true); });
    ListEdited();
}

void Tfm_Library::ChooseFolder() {
    const QString folder = FolderDialogHook() ? FolderDialogHook()()
                                              : QFileDialog::getExistingDirectory(this, "添加文件夹到书架");
    // An empty answer, from the dialog or the hook, means cancelled.
    if (!folder.isEmpty()) AddFolder(folder);
}

void Tfm_Library::RemoveMissing() {
    std::vector<std::string> gone;
    for (const QModelIndex& index : tv_Library->selectionModel()->selectedRows())
        if (const TBookEntry* entry = FModel->EntryAt(index.row()); entry && entry->Missing)
            gone.push_back(entry->Book.Path);
    if (gone.empty()) return;
    FModel->Change([&](TBookList& list) {
        for (const std::string& path : gone)
            list.Remove(path);
    });
    ListEdited();
    ShowCount();
}

void Tfm_Library::OpenRow(int row) {
    const TBookEntry* entry = FModel->EntryAt(row);
    if (!entry) return;
    const QString path = TLibraryModel::FileName(entry->Book.Path);
    // The reader says the file is gone; the row shows it at once.
    if (!QFileInfo::exists(path)) BookMissing(path);
    // The book is still offered to the reader after being marked missing.
    emit OpenBook(path);
}

void Tfm_Library::FormShow() {
    // The header hidden in the constructor appears once the window is shown.
    tv_Library->header()->show();
}

void Tfm_Library::ShowLibrary() {
    // Files may have gone or come back since the last look: the list is checked again as it shows.
    if (FLoaded && FPendingScans == 0) QueueScan({});
    show();
    raise();
    activateWindow();
    edt_Filter->setFocus();
}

bool Tfm_Library::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tv_Library && event->type() == QEvent::KeyPress) {
        if (IsEnterKey(event) && tv_Library->currentIndex().isValid()) {
            OpenRow(tv_Library->currentIndex().row());
            // Returning true keeps the view from also acting on the key.
            return true;
        }
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            RemoveMissing();
            return true;
        }
    }
    return Tfm_BaseForm::eventFilter(watched, event);
}

void Tfm_Library::ListEdited() {
    // A running timer is not restarted, so a stream of edits is written kSaveDelayMs after the
    // first one, not the last.
    if (!FSaveTimer.isActive()) FSaveTimer.start(kSaveDelayMs);
}

void Tfm_Library::Save() {
    // Stopping the timer lets a direct call, as from the destructor, count the change as written.
    FSaveTimer.stop();
    if (!FModel->List().Save(FFile)) DebugLog("Tfm_Library", "cannot write the library " + FFile);
}

void Tfm_Library::ShowCount() {
    // For 500 books, 12 shown by the filter and a scan running: "共 500 本，显示 12 本，正在查找…".
    QString text = QString("共 %1 本").arg(FModel->List().Books().size());
    if (FModel->rowCount() != static_cast<int>(FModel->List().Books().size()))
        text += QString("，显示 %1 本").arg(FModel->rowCount());
    if (!FLoaded || FPendingScans > 0) text += "，正在查找…";
    lbl_Count->setText(text);
}

} // namespace wdx
