#include "window/PageTextDialog.h"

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

QSpinBox* NumberBox(QWidget* parent, int value, int minimum, int maximum, int step, const QString& suffix) {
    auto* box = new QSpinBox(parent);
    // The lowest value is the book's own style; 0 stands for it.
    box->setRange(minimum - step, maximum);
    box->setSingleStep(step);
    box->setSpecialValueText(kBookOwn);
    box->setSuffix(suffix);
    box->setValue(value > 0 ? value : minimum - step);
    return box;
}

int NumberOf(const QSpinBox* box) {
    return box->value() > box->minimum() ? box->value() : 0;
}

} // namespace

bool EditPageText(QWidget* parent, const TPageText& text,
                  const std::function<void(const TPageText&)>& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("fm_PageText"));
    dialog.setWindowTitle(QStringLiteral("字体与版式"));
    auto* form = new QFormLayout(&dialog);

    auto* family = new QComboBox(&dialog);
    family->setObjectName(QStringLiteral("cbb_Family"));
    family->addItem(kBookOwn, QString());
    // The system's faces that write Chinese.
    for (const QString& name : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!QFontDatabase::isPrivateFamily(name)) family->addItem(name, name);
    family->setCurrentIndex(std::max(0, family->findData(text.Family)));
    auto* size = NumberBox(&dialog, text.SizePx, 10, 48, 1, QStringLiteral(" 像素"));
    size->setObjectName(QStringLiteral("spn_Size"));
    auto* line = NumberBox(&dialog, text.LineSpacingPercent, 100, 300, 10, QStringLiteral("%"));
    line->setObjectName(QStringLiteral("spn_Line"));
    auto* width = NumberBox(&dialog, text.MaxWidthEm, 20, 120, 5, QStringLiteral(" 字"));
    width->setObjectName(QStringLiteral("spn_Width"));
    form->addRow(QStringLiteral("字体："), family);
    form->addRow(QStringLiteral("字号："), size);
    form->addRow(QStringLiteral("行距："), line);
    form->addRow(QStringLiteral("最大行宽："), width);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const auto changed = [&] {
        TPageText now;
        now.Family = family->currentData().toString();
        now.SizePx = NumberOf(size);
        now.LineSpacingPercent = NumberOf(line);
        now.MaxWidthEm = NumberOf(width);
        if (preview) preview(now);
    };
    QObject::connect(family, &QComboBox::currentIndexChanged, &dialog, changed);
    for (QSpinBox* box : {size, line, width})
        QObject::connect(box, &QSpinBox::valueChanged, &dialog, changed);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace wdx
