#include "common/FileDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace wdx {

namespace {

QString Ask(QWidget* parent, const QString& caption, const QString& dir, const QString& filter, bool save) {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    WidenFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

} // namespace

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return Ask(parent, caption, dir, filter, false);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return Ask(parent, caption, dir, filter, true);
}

void WidenFileDialogColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return; // the desktop's own dialog
    const QFontMetrics fm(tree->font());
    const int pad = fm.horizontalAdvance(QStringLiteral("MM"));
    const QLocale locale;
    // The widest texts each column shows: a size just under a unit's next step, a type in the language of
    // the dialog, a date and time with two-digit fields.
    const QString size = locale.formattedDataSize(1023 * 1024 + 1000, 2);
    const QString type =
        QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(QStringLiteral("wdx"));
    const QString date = locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    QHeaderView* header = tree->header();
    int extra = 0;
    const QString samples[] = {size, type, date};
    for (int column = 1; column <= 3 && column < header->count(); ++column) {
        const int want =
            std::max(fm.horizontalAdvance(samples[column - 1]) + pad, header->sectionSizeHint(column));
        if (header->sectionSize(column) < want) {
            extra += want - header->sectionSize(column);
            header->resizeSection(column, want);
        }
    }
    // The names keep the room they had.
    dialog.resize(std::max(dialog.width() + extra, 760), std::max(dialog.height(), 460));
    // The types are the desktop's descriptions of the files, known once a folder is read (and its rows'
    // details later still): each widens the columns to what the rows show (the view measures the rows on
    // screen only).
    const auto fit = [tree] {
        QHeaderView* h = tree->header();
        for (int column = 1; column <= 3 && column < h->count(); ++column) {
            const int before = h->sectionSize(column);
            tree->resizeColumnToContents(column);
            if (h->sectionSize(column) < before) h->resizeSection(column, before);
        }
    };
    // Once the rows are laid out: after the model's signal, not inside it.
    const auto fitLater = [tree, fit] { QTimer::singleShot(0, tree, fit); };
    if (auto* model = qobject_cast<QFileSystemModel*>(tree->model())) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, fitLater);
        QObject::connect(model, &QAbstractItemModel::dataChanged, tree, fitLater);
    }
}

} // namespace wdx
