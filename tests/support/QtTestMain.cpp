// Test entry for programs that need a QApplication (and the browser engine):
// the book scheme must be registered before the application object exists.
#include <QApplication>
#include <gtest/gtest.h>

#include "book/WdxSchemeQt.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wdx::RegisterWdxUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
