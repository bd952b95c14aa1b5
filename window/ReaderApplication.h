#pragma once
#include <QApplication>

namespace wdx {

// The application object: an exception that reaches the event loop goes to the diagnostic log and the
// program goes on, without a dialog.
class TReaderApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace wdx
