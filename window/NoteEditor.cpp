/*
 * Shows a modal dialog for editing a mark's note, with the quoted passage as plain wrapped text
 * above and the current note in a plain-text editor below. The caller gets the edited text on
 * accept and an empty optional on cancel.
 */
#include "window/NoteEditor.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wdx {

std::optional<QString> EditNoteDialog(QWidget* parent, const QString& quote, const QString& note) {
    QDialog dialog(parent);
    dialog.setWindowTitle("笔记");
    auto* layout = new QVBoxLayout(&dialog);
    // The quote is shown cut to a few lines: a long passage would push the note out of the dialog.
    QString shown = quote.simplified();
    // The quote is first simplified, so its line breaks and runs of spaces become single spaces. A
    // 350-character quote then shows its first 200 characters and an ellipsis.
    if (shown.size() > 200) shown = shown.left(200) + "…";
    auto* label = new QLabel(shown, &dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QPlainTextEdit(note, &dialog);
    edit->setObjectName(kNoteEditorTextName);
    edit->setTabChangesFocus(true);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    buttons->addButton("取消", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, 260);
    edit->setFocus();
    // Rejecting or closing the dialog yields no value, so a caller can tell a cancel apart from a
    // note that was emptied.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->toPlainText();
}

} // namespace wdx
