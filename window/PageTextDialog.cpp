/*
 * Shows a modal dialog for the reader's or the open book's text settings and reports each user
 * edit at once through `preview`, so the caller can apply it live. `show` fills the fields with
 * the `showing` flag set, which keeps those programmatic changes from reaching `preview`. Only
 * user changes build a TPageTextChoice. The return value tells an accepted dialog from a cancelled
 * one; undoing the previews on cancel is left to the caller.
 */
#include "window/PageTextDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace wdx {

namespace {

const QString kBookOwn = QStringLiteral("使用书中设定");

void ShowNumber(QSpinBox* box, int value) {
    // Zero or less shows the lowest value, which carries the special text. The box clamps values
    // outside its range, so a stored 5 px shows as the book's own and a stored 400% line spacing
    // shows as 300%.
    box->setValue(value > 0 ? value : box->minimum());
}

QSpinBox* NumberBox(QWidget* parent, int minimum, int maximum, int step, const QString& suffix) {
    auto* box = new QSpinBox(parent);
    // The lowest value is the book's own style; 0 stands for it.
    box->setRange(minimum - step, maximum);
    box->setSingleStep(step);
    box->setSpecialValueText(kBookOwn);
    box->setSuffix(suffix);
    return box;
}

int NumberOf(const QSpinBox* box) {
    // Maps the special lowest value back to 0.
    return box->value() > box->minimum() ? box->value() : 0;
}

} // namespace

bool EditPageText(QWidget* parent, const TPageText& reader, const std::optional<TPageText>& book,
                  bool bookOpen, const std::function<void(const TPageTextChoice&)>& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("fm_PageText"));
    dialog.setWindowTitle(QStringLiteral("字体与版式"));
    auto* form = new QFormLayout(&dialog);

    auto* family = new QComboBox(&dialog);
    family->setObjectName(QStringLiteral("cbb_Family"));
    // The empty family data at index 0 stands for the book's own face.
    family->addItem(kBookOwn, QString());
    // The system's faces that write Chinese.
    for (const QString& name : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!QFontDatabase::isPrivateFamily(name)) family->addItem(name, name);
    auto* size = NumberBox(&dialog, 10, 48, 1, QStringLiteral(" 像素"));
    size->setObjectName(QStringLiteral("spn_Size"));
    auto* line = NumberBox(&dialog, 100, 300, 10, QStringLiteral("%"));
    line->setObjectName(QStringLiteral("spn_Line"));
    auto* width = NumberBox(&dialog, 20, 120, 5, QStringLiteral(" 字"));
    width->setObjectName(QStringLiteral("spn_Width"));
    auto* bookOnly = new QCheckBox(QStringLiteral("仅用于本书"), &dialog);
    bookOnly->setObjectName(QStringLiteral("chk_BookOnly"));
    bookOnly->setToolTip(
        bookOpen ? QStringLiteral("这些设定只用于正在阅读的这本书；取消勾选则这本书恢复使用通用设定")
                 : QStringLiteral("打开一本书后才能为它单独设定"));
    bookOnly->setEnabled(bookOpen);
    // The box is checked only when a book is open and has its own settings, so `*book` below is
    // read only when it holds a value.
    bookOnly->setChecked(bookOpen && book.has_value());
    form->addRow(QStringLiteral("字体："), family);
    form->addRow(QStringLiteral("字号："), size);
    form->addRow(QStringLiteral("行距："), line);
    form->addRow(QStringLiteral("最大行宽："), width);
    form->addRow(QString(), bookOnly);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    bool showing = false; // the fields are being filled, not changed by the user
    const auto show = [&](const TPageText& text) {
        showing = true;
        // findData gives -1 for a face not in the list; index 0 is taken then.
        family->setCurrentIndex(std::max(0, family->findData(text.Family)));
        ShowNumber(size, text.SizePx);
        ShowNumber(line, text.LineSpacingPercent);
        ShowNumber(width, text.MaxWidthEm);
        showing = false;
    };
    show(bookOnly->isChecked() ? *book : reader);
    const auto changed = [&] {
        if (showing) return;
        TPageTextChoice now;
        now.Text.Family = family->currentData().toString();
        now.Text.SizePx = NumberOf(size);
        now.Text.LineSpacingPercent = NumberOf(line);
        now.Text.MaxWidthEm = NumberOf(width);
        now.BookOnly = bookOnly->isChecked();
        if (preview) preview(now);
    };
    QObject::connect(family, &QComboBox::currentIndexChanged, &dialog, changed);
    for (QSpinBox* box : {size, line, width})
        QObject::connect(box, &QSpinBox::valueChanged, &dialog, changed);
    // Checked: what the fields show becomes the book's own. Unchecked: the book follows the reader's
    // settings again, and the fields show them.
    QObject::connect(bookOnly, &QCheckBox::toggled, &dialog, [&](bool on) {
        // When the box is unchecked, `show` fills in the reader's values without previews, and the
        // single `changed` call after it sends them with BookOnly false.
        if (!on) show(reader);
        changed();
    });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace wdx
