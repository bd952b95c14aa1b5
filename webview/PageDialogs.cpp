#include "webview/PageDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wdx {

namespace {

// A dialog that opens this soon after the previous one closed counts as the next in a row.
constexpr qint64 kInRowMs = 3000;

} // namespace

TPageDialogAnswer ShowPageDialog(QWidget* parent, TPageDialogKind kind, const QString& text,
                                 const QString& defaultValue, bool offerStop) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("pageDialog"));
    box.setWindowTitle(QStringLiteral("网页消息"));
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(&box);
    // The page's text is shown as it is, never as markup of the toolkit's (which could load files).
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    QLineEdit* edit = nullptr;
    if (kind == TPageDialogKind::Prompt) {
        edit = new QLineEdit(defaultValue, &box);
        // The page's question is read as the box's description: its text is the page's, not a name.
        edit->setAccessibleName(QStringLiteral("回答"));
        edit->setAccessibleDescription(text);
        layout->addWidget(edit);
    }
    QCheckBox* stop = nullptr;
    if (offerStop) {
        stop = new QCheckBox(QStringLiteral("禁止此页再显示对话框"), &box);
        stop->setObjectName(QStringLiteral("stopDialogs"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    if (kind != TPageDialogKind::Alert)
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);

    TPageDialogAnswer answer;
    answer.accepted = box.exec() == QDialog::Accepted;
    answer.stopDialogs = stop && stop->isChecked();
    if (edit) answer.value = edit->text();
    return answer;
}

int TPageDialogGate::open_ = 0;

bool TPageDialogGate::Begin() {
    if (stopped_ || open_ > 0) return false;
    ++open_;
    mine_ = true;
    inRow_ = lastEnd_.isValid() && lastEnd_.elapsed() < kInRowMs ? inRow_ + 1 : 1;
    return true;
}

void TPageDialogGate::End(bool stopDialogs) {
    if (!mine_) return;
    mine_ = false;
    --open_;
    lastEnd_.start();
    if (stopDialogs) stopped_ = true;
}

void TPageDialogGate::Reset() {
    stopped_ = false;
    inRow_ = 0;
    lastEnd_.invalidate();
}

} // namespace wdx
