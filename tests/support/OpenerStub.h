#pragma once
// A stand-in for the desktop's opener, first on PATH for the whole test program: it only records what it
// was asked to open, in the file named by WDX_OPENER_LOG. The desktop services look the opener up once
// per process, so it is put in place once, before the first window.
#include "support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace wdx::test {

inline void InstallOpenerStub() {
    static TempDir bin;
    const std::string opener =
        bin.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$WDX_OPENER_LOG\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray::fromStdString(bin.Path().string()) + ":" + qgetenv("PATH"));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

// What the stub was asked to open, a line each, from the log `file`.
inline QStringList OpenerCallsIn(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const QString lines = QString::fromStdString(text.str()).trimmed();
    return lines.isEmpty() ? QStringList() : lines.split('\n');
}

} // namespace wdx::test
