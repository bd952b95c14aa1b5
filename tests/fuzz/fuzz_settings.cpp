// The settings file and the histories beside the program, as a user, another version or a half-written save
// may leave them: every read falls back or reads, and what the reader writes it reads back as written.
#include "common/Registry.h"
#include "window/RecentFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace wdx;

namespace {

const QString& Folder() {
    static const QString folder = [] {
        char tmpl[] = "/tmp/fuzz-settings-XXXXXX";
        const QString f = QString::fromLocal8Bit(::mkdtemp(tmpl));
        ::setenv("XDG_CONFIG_HOME", f.toLocal8Bit().constData(), 1);
        QDir().mkpath(f + "/WDXReader3");
        return f;
    }();
    return folder;
}

void Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool IsBlank(const std::string& s) {
    return QString::fromLatin1(s.c_str()).compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& folder = Folder();
    FuzzedDataProvider in(data, size);
    const int pick = in.ConsumeIntegralInRange(0, 2);
    if (pick == 0) {
        const QString value = QString::fromUtf8(in.ConsumeRandomLengthString(64));
        Write(folder + "/WDXReader3/WDXReader3.ini", in.ConsumeRemainingBytesAsString());
        for (const char* key : {"Software\\WDXReader3", "Software\\WDXReader3\\book", "Software"}) {
            for (const QString& name : RegValueNames(key)) {
                (void)ReadRegIntegerOr(key, name, 0);
                (void)ReadRegStringOr(key, name, QString());
            }
            (void)ReadRegIntegerOr(key, "FackColor-WDXReader3", 0);
        }
        // What is written is read back, beside whatever the file held.
        if (WriteRegValues("Software\\WDXReader3\\book", {{"BookName0", value}, {"MaskerCount", 7}})) {
            if (ReadRegStringOr("Software\\WDXReader3\\book", "BookName0", "<none>") != value)
                __builtin_trap();
            if (ReadRegIntegerOr("Software\\WDXReader3\\book", "MaskerCount", -1) != 7) __builtin_trap();
        }
        return 0;
    }
    const QString file = folder + (pick == 1 ? "/RURLs.dat" : "/SearchKey.dat");
    const QString again = file + ".again";
    Write(file, in.ConsumeRemainingBytesAsString());
    std::vector<std::string> first, second;
    if (pick == 1) {
        (void)LoadRecentURLs(file, first);
        QFile::remove(again);
        if (!SaveRecentURLs(again, first) || !LoadRecentURLs(again, second)) return 0;
        std::erase_if(first, IsBlank); // the history never keeps the blank page
    } else {
        (void)LoadSearchKeys(file, first);
        if (!SaveSearchKeys(again, first) || !LoadSearchKeys(again, second)) return 0;
    }
    if (first != second) __builtin_trap();
    return 0;
}
