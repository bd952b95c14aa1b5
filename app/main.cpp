// The reader's entry: the main window first (it is the application's main window), then the loop.
#include "book/WdxSchemeQt.h"
#include "common/BaseForm.h"
#include "common/EngineSwitches.h"
#include "common/FileTypeRegistration.h"
#include "common/IconSearch.h"
#include "common/ToolkitTranslations.h"
#include "window/ReaderApplication.h"
#include "window/SingleInstance.h"
#include "window/WDXReader3.h"

#include <QIcon>

int main(int argc, char** argv) {
    // Nothing may open the engine's remote debugging: it would hand protected pages to other programs.
    wdx::DisableRemoteDebugging(argc, argv);
    wdx::AddEngineSafetySwitches();
    wdx::RegisterWdxUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    wdx::TReaderApplication app(argc, argv);
    wdx::InstallToolkitTranslations(app);
    wdx::LeaveOutUncachedUserIcons();
    // The desktop matches the windows to the desktop entry (and its icon) by this name; the window's own
    // icon is the one the package installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("wdxreader3"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/apps/wdxreader3.svg")));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (wdx::HandleServerSwitches(arguments, QCoreApplication::applicationFilePath())) return 0;
    // One window per profile: a reader already running on it takes the books named here, unless the user
    // asks for a reader of its own.
    wdx::TReaderInstance instance;
    if (arguments.removeAll(QStringLiteral("--new-instance")) == 0) {
        const QString socket = wdx::TReaderInstance::SocketPath(wdx::Tfm_BaseForm::AppDir());
        if (wdx::TReaderInstance::HandOver(socket, arguments)) return 0;
        instance.Listen(socket);
    }
    wdx::InstallWdxSchemeRegistry();
    wdx::Tfm_WDXReader3 window(arguments);
    QObject::connect(&instance, &wdx::TReaderInstance::Arrived, &window,
                     [&window](const QStringList& handed) { window.OpenHandedOver(handed); });
    window.show();
    return app.exec();
}
