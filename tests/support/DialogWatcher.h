#pragma once
// Answers every modal dialog but the message boxes (which the recorder answers) by rejecting it, and
// records its class: a print or save dialog that appears is seen, and no test waits on one.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <vector>

namespace wdx::test {

class DialogWatcher {
public:
    DialogWatcher() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox*>(dialog)) return;
            seen.push_back(dialog->metaObject()->className());
            dialog->reject();
        });
        timer_.start();
    }
    std::vector<QString> seen;

private:
    QTimer timer_;
};

} // namespace wdx::test
