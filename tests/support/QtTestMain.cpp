// Test entry for programs that need a QApplication (and the browser engine):
// the book scheme must be registered before the application object exists.
#include <QApplication>
#include <gtest/gtest.h>

#include "book/WdxSchemeQt.h"
#include "common/EngineSwitches.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest also starts the program bare to list its tests; it must come up without a display then too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    // The engine as the reader runs it.
    wdx::AddEngineSafetySwitches();
    wdx::RegisterWdxUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    wdx::InstallWdxSchemeRegistry();
    return RUN_ALL_TESTS();
}

// The engine's own code trips these checks of AddressSanitizer (it pairs allocations its own way); ours is
// still checked for everything else. Used only when the program is built with the sanitizer.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}
