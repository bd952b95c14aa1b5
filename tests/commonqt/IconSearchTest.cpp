#include "common/IconSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace wdx;

void Touch(const QString& path, time_t when) {
    const struct utimbuf times { when, when };
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// The user's icon folder is left out of the theme search only when searching it can find nothing the
// reader asks for and costs a test of every hicolor folder there.
TEST(IconSearch, TheUserFolderIsLeftOutOnlyWhenItHoldsNothingButAnUncachedHicolor) {
    struct Case {
        const char* what;
        QStringList themes; // folders made under the user's icon folder
        int cacheAge;       // seconds the cache is newer (+) or older (-) than hicolor; 0: no cache
        bool leftOut;
    };
    const Case cases[] = {
        {"programs' icons without a cache", {"hicolor"}, 0, true},
        {"a cache older than the folder", {"hicolor"}, -60, true},
        {"a current cache", {"hicolor"}, 60, false},
        {"a theme of the user's own beside it", {"hicolor", "Papirus"}, 0, false},
        {"only a theme of the user's own", {"Papirus"}, 0, false},
        {"no icon folder at all", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString user = home.path() + "/icons";
        for (const QString& theme : c.themes)
            ASSERT_TRUE(QDir().mkpath(user + "/" + theme + "/scalable/apps"));
        const time_t base = 1700000000;
        if (c.themes.contains("hicolor")) {
            if (c.cacheAge != 0) {
                QFile cache(user + "/hicolor/icon-theme.cache");
                ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
                cache.close();
                Touch(cache.fileName(), base + c.cacheAge);
            }
            Touch(user + "/hicolor", base);
        }
        const QStringList paths{home.path() + "/.icons", user + "/", "/usr/share/icons", ":/icons"};
        const QStringList result = IconSearchPaths(paths, user);
        QStringList expected = paths;
        if (c.leftOut) expected.removeAt(1);
        EXPECT_EQ(result, expected);
    }
}

} // namespace
