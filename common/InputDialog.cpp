/*
 * Asks the user for one line of text. InputDialog first offers the request to the hook that
 * InputDialogHook holds. Without a hook, it builds a fixed-size dialog and places the label, edit
 * box and buttons by hand, in units of the dialog font's average character: horizontal values in
 * quarters of its width, vertical ones in eighths of its height, each scaled by MulDiv. The edit
 * box uses FixedPitchFont, and the value is written back only when the dialog is accepted.
 */
#include "common/InputDialog.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace wdx {

namespace {

// Multiply then divide, rounded to the nearest integer.
int MulDiv(int number, int numerator, int denominator) {
    // The product is taken in 64 bits so that it cannot overflow, and half the denominator is
    // added away from zero before dividing: MulDiv(180, 7, 4) = (1260 + 2) / 4 = 315.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Average character width over the 52 letters, and the character height.
// The platform's fixed font when it really is fixed-pitch; some platforms (the offscreen one among them)
// answer with a proportional face, so known monospaced families are tried next.
QFont FixedPitchFont() {
    // When no candidate is fixed-pitch either, the platform's font is returned as it is.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch()) return font;
    for (const char* family :
         {"Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC", "monospace"}) {
        QFont candidate(QString::fromLatin1(family));
        candidate.setStyleHint(QFont::TypeWriter);
        candidate.setFixedPitch(true);
        if (QFontInfo(candidate).fixedPitch()) return candidate;
    }
    return font;
}

// The max(1, ...) keeps a font without metrics from making every width and height zero.
QSize AverageCharSize(const QFont& font) {
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize(std::max(1, fm.horizontalAdvance(letters) / 52), std::max(1, fm.height()));
}

} // namespace

// One hook for the whole program; while it is set, InputDialog shows no window and returns the
// hook's answer.
std::function<std::optional<QString>(const InputDialogRequest&)>& InputDialogHook() {
    static std::function<std::optional<QString>(const InputDialogRequest&)> hook;
    return hook;
}

bool InputDialog(const QString& caption, const QString& prompt, QString& value, bool masked,
                 QWidget* parent) {
    if (const auto& hook = InputDialogHook()) {
        std::optional<QString> answer = hook(InputDialogRequest{caption, prompt, value, masked});
        // No answer counts as a cancel and leaves value unchanged.
        if (!answer) return false;
        // Cut to the same length that the edit box enforces.
        value = answer->left(kInputDialogMaxLength);
        return true;
    }

    QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(caption);
    const QSize unit = AverageCharSize(dialog.font());
    const int x = unit.width();
    const int y = unit.height();
    // The dialog is 180 quarters wide: a margin of 8 on each side of the 164-wide edit box (8 +
    // 164 + 8).
    const int clientWidth = MulDiv(180, x, 4);

    auto* label = new QLabel(prompt, &dialog);
    label->setObjectName(QString::fromLatin1(kInputDialogPromptName));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    const int left = MulDiv(8, x, 4);
    const int editWidth = MulDiv(164, x, 4);
    // The prompt wraps within the width of the edit box, so it never runs past the dialog's edge.
    label->setGeometry(left, MulDiv(8, y, 8), editWidth, label->heightForWidth(editWidth));

    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QString::fromLatin1(kInputDialogEditName));
    edit->setFont(FixedPitchFont());
    edit->setMaxLength(kInputDialogMaxLength);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    // A screen reader names the box by its prompt.
    edit->setAccessibleName(prompt.trimmed());
    edit->setText(value);
    edit->selectAll();
    // QRect::bottom() is the last pixel row, so + 1 is the first row below the label and + 5 is
    // the gap.
    edit->setGeometry(left, label->geometry().bottom() + 1 + 5, editWidth, edit->sizeHint().height());

    const int buttonTop = edit->geometry().bottom() + 1 + 15;
    const int buttonWidth = MulDiv(50, x, 4);
    const int buttonHeight = std::max(MulDiv(14, y, 8), 1);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QString::fromLatin1(kInputDialogOkName));
    ok->setDefault(true);
    // Buttons 50 wide at 38 and 92 span 38 to 142, centred on 90, the middle of the width of 180.
    ok->setGeometry(MulDiv(38, x, 4), buttonTop, buttonWidth, buttonHeight);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QString::fromLatin1(kInputDialogCancelName));
    cancel->setGeometry(MulDiv(92, x, 4), buttonTop, buttonWidth, buttonHeight);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    // The height leaves 13 pixels below the buttons, and the size cannot be changed by the user.
    dialog.setFixedSize(clientWidth, buttonTop + buttonHeight + 13);
    // Centred on the parent's screen, or on the primary screen when there is no parent or it has
    // no screen; with no screen at all, the dialog keeps its place.
    if (const QScreen* screen =
            parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), dialog.size());
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    // The whole text was selected above, so the first key typed replaces it.
    edit->setFocus();

    // On cancel or close, value keeps what the caller passed.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = edit->text();
    return true;
}

} // namespace wdx
