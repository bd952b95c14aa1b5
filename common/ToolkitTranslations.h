#pragma once
// The toolkit's own texts (message-box buttons, the open, colour and print dialogs) in the reader's
// language: the system's own when the toolkit has a translation for it, otherwise Chinese, since the whole
// window is Chinese.
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace wdx {

// Loads and installs the translations for `locale` (the system's by default) into the application.
// Returns the language that was installed ("zh_CN", "en", ...), empty when none could be loaded.
QString InstallToolkitTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

} // namespace wdx
