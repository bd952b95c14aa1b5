// Opening books: the single entry for paths, the contents tree and index, showing entries,
// the tree following the served page, and saving archive resources.
#include "window/WDXReader3.h"

#include "book/PathHelpers.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/InputDialog.h"
#include "common/PageControl.h"
#include "common/TextUtils.h"
#include "common/UrlCache.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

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

TContentItem* ItemOf(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<TContentItem*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Selected node blue, the others green, white while drawn selected.
class TContentsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        const bool current = view && view->currentIndex() == index;
        option->palette.setColor(QPalette::Text, current ? QColor(0, 0, 255) : QColor(0, 128, 0));
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
};

} // namespace

void Tfm_WDXReader3::act_openfileExecute(QAction* action) {
    switch (action->property("Tag").toInt()) {
    case 2: {
        QString path;
        if (OpenDialogHook()) {
            path = OpenDialogHook()();
        } else {
            path = QFileDialog::getOpenFileName(this, QString(), QString(), "Wdx File(*.wdx);;All File(*.*)");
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
    auto navigate = [&] {
        if (UpdateActiveBrowser()) FActiveBrowser->Navigate(path);
        AddAddress(path);
    };
    TWDXManage* open = dm_wdxServer->Book();
    if (!open) {
        if (StartsWith(path, "http://")) {
            navigate();
            return;
        }
    } else {
        const QString current = QFileInfo(QString::fromStdString(open->FileName())).absoluteFilePath();
        const QString wanted = QFileInfo(FromGbk(path)).absoluteFilePath();
        if (current.compare(wanted, Qt::CaseInsensitive) == 0) {
            ShowMessageBox("文件已打开", MB_ICONINFORMATION);
            return;
        }
        if (!IsFile(path)) {
            if (StartsWith(path, "http://")) {
                navigate();
            } else {
                ShowMessageBox(QString("文件不存在：%1").arg(FromGbk(path)), MB_ICONEXCLAMATION);
            }
            return;
        }
        if (AnsiLowerCase(FileExt(path)) != ".wdx") {
            navigate();
            return;
        }
        dm_wdxServer->SetBook(nullptr);
    }
    // Book files are named in the file system's own encoding (UTF-8 here); the reader opens that name.
    auto book = std::make_unique<TWDXManage>(FromGbk(path).toStdString());
    TWDXManage* reader = book.get();
    dm_wdxServer->SetBook(std::move(book));
    try {
        reader->Open([this](TWDXManage&, std::string& password) {
            QString value = FromGbk(password);
            if (InputDialog("输入密码", "请输入密码：   ", value, true, this)) {
                password = ToGbk(value);
            } else {
                password.clear();
            }
        });
    } catch (const std::exception& e) {
        dm_wdxServer->SetBook(nullptr);
        if (AnsiLowerCase(FileExt(path)) == ".wdx") {
            act_WDXComment->setEnabled(false);
            act_WDXShared->setEnabled(false);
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
    tv_dirlist->setUpdatesEnabled(false);
    lst_Indexs->setUpdatesEnabled(false);
    lst_ResList->setUpdatesEnabled(false);
    try {
        if (!act_NavTree->isChecked()) act_NavTree->trigger();
        // The old tree and lines point into the old map: they go before it does.
        tv_dirlist->clear();
        lst_Indexs->clear();
        lst_ResList->clear();
        lst_search->clear();
        FTreeItems.clear();
        FItemTreeItems.clear();
        FContents.Clear();
        dm_wdxServer->NewItems();
        if (UpdateActiveBrowser() && StartsWith(FActiveBrowser->LocationURL(), Tdm_wdxServer::kBaseURL))
            ShowHomePage();
        act_WDXComment->setEnabled(true);
        dm_wdxServer->LoadContents(contents, FContents);
        RebuildContentsWidgets();
        AddAddress(path);
        pgc_Main->widget(0)->setProperty("Hint", FromGbk(path));
        tbs_WdxDir->setProperty("Hint", FromGbk(path));
        const auto& h = reader->Header;
        act_WDXCopy->setEnabled(h.CanCopy != 0);
        act_WDXAddComent->setEnabled(h.CanModify != 0);
        act_WDXModified->setEnabled(h.CanCopy != 0);
        act_WDXSelectAll->setEnabled(act_WDXCopy->isEnabled());
        act_WDXViewSource->setEnabled(act_WDXCopy->isEnabled());
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.OpenWdx", e.what());
    }
    tv_dirlist->setUpdatesEnabled(true);
    lst_Indexs->setUpdatesEnabled(true);
    lst_ResList->setUpdatesEnabled(true);
    if (tv_dirlist->topLevelItemCount() > 0) ShowFirstPage();
}

void Tfm_WDXReader3::RebuildContentsWidgets() {
    if (!tv_dirlist->itemDelegate() || !dynamic_cast<TContentsDelegate*>(tv_dirlist->itemDelegate()))
        tv_dirlist->setItemDelegate(new TContentsDelegate(tv_dirlist));
    for (TContentNode* node : FContents.NodesInOrder()) {
        QTreeWidgetItem* parent = node->Parent ? FTreeItems.at(node->Parent) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv_dirlist);
        item->setText(0, FromGbk(node->Text));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node->Data)));
        FTreeItems[node] = item;
        if (node->Data) FItemTreeItems[node->Data] = item;
    }
    for (QTreeWidgetItemIterator it(tv_dirlist); *it; ++it)
        UpdateNodeImage(*it);
    for (const TContentLine& line : FContents.Index) {
        auto* item = new QListWidgetItem(FromGbk(line.Text), lst_Indexs);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(line.Item)));
    }
    for (const TContentLine& line : FContents.Resources) {
        auto* item = new QListWidgetItem(FromGbk(line.Text), lst_ResList);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(line.Item)));
    }
}

void Tfm_WDXReader3::UpdateNodeImage(QTreeWidgetItem* item) {
    const QStyle* s = style();
    if (item->childCount() == 0) {
        item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
    } else {
        item->setIcon(
            0, s->standardIcon(item->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    }
}

QTreeWidgetItem* Tfm_WDXReader3::TreeItemOf(const TContentNode* node) const {
    auto it = FTreeItems.find(node);
    return it == FTreeItems.end() ? nullptr : it->second;
}

void Tfm_WDXReader3::OpenCommandLineFile() {
    if (FArguments.isEmpty() || !QFileInfo(FArguments.first()).isFile()) return;
    QCoreApplication::processEvents();
    OpenWdx(ToGbk(FArguments.first()));
}

void Tfm_WDXReader3::ShowFirstPage() {
    // The contents tab lies inside the side bar's books tab: both come to the front, or a book opened
    // while the recommendations are in front would show them instead of its contents.
    pgc_navTree->setCurrentWidget(tbs_Books);
    pgc_Nave->setCurrentWidget(tbs_WdxDir);
    for (QTreeWidgetItemIterator it(tv_dirlist); *it; ++it) {
        if (!ItemOf(*it)) continue;
        (*it)->setExpanded(true);
        tv_dirlist->setCurrentItem(*it);
        QCoreApplication::processEvents();
        tv_dirlistClick();
        return;
    }
}

void Tfm_WDXReader3::tv_dirlistClick() {
    if (!dm_wdxServer->Book()) return;
    if (QTreeWidgetItem* node = tv_dirlist->currentItem()) ShowEntry(ItemOf(node), "");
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

void Tfm_WDXReader3::ExpandContents(bool collapse) {
    std::function<void(QTreeWidgetItem*)> deep = [&](QTreeWidgetItem* item) {
        item->setExpanded(!collapse);
        for (int i = 0; i < item->childCount(); ++i)
            deep(item->child(i));
    };
    for (int i = 0; i < tv_dirlist->topLevelItemCount(); ++i)
        deep(tv_dirlist->topLevelItem(i));
}

void Tfm_WDXReader3::SelectContentsNode(TContentItem* item) {
    // A page of a book that has since been replaced may still report itself: look before touching it.
    auto it = FItemTreeItems.find(item);
    if (it == FItemTreeItems.end()) return;
    QTreeWidgetItem* node = it->second;
    if (tv_dirlist->currentItem() == node) return;
    tv_dirlist->setCurrentItem(node);
    node->setExpanded(true);
    tv_dirlist->scrollToItem(node);
}

bool Tfm_WDXReader3::SaveArchiveRecord(const std::string& address) {
    static const char* const kArchives[] = {".rar", ".zip", ".7z",  ".gzip", ".jar",
                                            ".iso", ".ico", ".tar", ".arj",  ".cab"};
    const std::string ext = FileExt(address);
    if (std::find(std::begin(kArchives), std::end(kArchives), ext) == std::end(kArchives)) return false;
    const std::string base = Tdm_wdxServer::kBaseURL;
    TContentItem* item =
        dm_wdxServer->FindItem(address.size() > base.size() ? address.substr(base.size()) : "");
    if (!item) return false;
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
            target = QFileDialog::getSaveFileName(this, QString(), FromGbk(name), "All file (*.*)");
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
