#pragma once
// The toolkit's open and save dialogs, with the columns of their detailed list wide enough to read (the
// toolkit's own widths cut a size to "11....KiB" in a Chinese font). A desktop's own dialog, where the
// platform gives one, is left as it is.
#include <QString>

class QFileDialog;
class QWidget;

namespace wdx {

// The chosen file, or an empty string when the user cancels.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// Widens the size, type and date columns of the dialog's detailed list for its font and makes the dialog
// wide enough to show them beside the names.
void WidenFileDialogColumns(QFileDialog& dialog);

} // namespace wdx
