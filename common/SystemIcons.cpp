/*
 * Keeps one process-wide, append-only list of icons and hands out indexes into it. Icons() builds
 * the list on first use with the generic file icon at index 0. GetFileIconIndex turns a drive,
 * folder or file name into an icon through the file icon provider or the MIME database, and
 * AddIcon stores each identity once, so equal icons share an index. SystemIcon and SystemIconCount
 * read the list back, and AttachSystemImageList only sets a widget's icon size. Every entry point
 * does nothing off the GUI thread.
 */
#include "common/SystemIcons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>

#include <map>
#include <vector>

#include "common/DebugLog.h"

namespace wdx {

namespace {

// Icons are only appended and never removed, so an index once handed out keeps naming the same
// icon.
struct IconList {
    std::vector<QIcon> icons;
    std::map<QString, int> byKey;       // one index per distinct icon
    std::map<QString, int> byExtension; // upper-case extension -> index
};

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int AddIcon(IconList& list, const QIcon& icon, const QString& key) {
    if (icon.isNull()) return -1;
    // Theme icons are shared by name; the others by what the caller says they stand for.
    const QString id = icon.name().isEmpty() ? key : QStringLiteral("theme:") + icon.name();
    // An identity seen before returns its first index, so asking for the same icon twice does not
    // grow the list.
    if (const auto it = list.byKey.find(id); it != list.byKey.end()) return it->second;
    list.icons.push_back(icon);
    const int index = static_cast<int>(list.icons.size()) - 1;
    list.byKey.emplace(id, index);
    return index;
}

IconList& Icons() {
    static IconList list;
    // This is checked on every call: if the provider's file icon is null, AddIcon stores nothing
    // and seeding is tried again next time.
    if (list.icons.empty()) {
        // Index 0: an unknown document, as callers expect of the first icon.
        QFileIconProvider provider;
        AddIcon(list, provider.icon(QFileIconProvider::File), QStringLiteral("provider:file"));
    }
    return list;
}

// ".htm" of "C:/x/test.htm", in upper case; empty when the file name has no dot.
QString UpperExtension(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot of the file name counts: "a.tar.gz" gives ".GZ", ".profile" gives
    // ".PROFILE", and a dot in a folder name is ignored.
    return dot < 0 ? QString() : fileName.mid(dot).toUpper();
}

QIcon TypeIcon(const QString& fileName, QString& key) {
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    key = QStringLiteral("mime:") + type.name();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        QFileIconProvider provider;
        icon = provider.icon(QFileIconProvider::File);
        key = QStringLiteral("provider:file");
    }
    return icon;
}

} // namespace

int SystemIconPixelSize(int iconSize) {
    return iconSize == kIconSizeSmall ? 16 : 32;
}

void AttachSystemImageList(QWidget* control, int iconSize) {
    if (!control || !OnGuiThread()) return;
    Icons();
    const int pixels = SystemIconPixelSize(iconSize);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setIconSize(QSize(pixels, pixels));
    else if (auto* view = qobject_cast<QAbstractItemView*>(control))
        view->setIconSize(QSize(pixels, pixels));
}

int GetFileIconIndex(int kind, const QString& name) {
    if (!OnGuiThread()) return -1;
    try {
        IconList& list = Icons();
        QFileIconProvider provider;
        if (kind & (kIconKindDrive | kIconKindFolder)) {
            // A path such as "/" or "C:/" is keyed by the path itself, so each root keeps its own
            // entry; a longer or missing path shares the one folder icon.
            if (name.size() < 4 && QFileInfo::exists(name))
                return AddIcon(list, provider.icon(QFileInfo(name)), QStringLiteral("path:") + name);
            return AddIcon(list, provider.icon(QFileIconProvider::Folder), QStringLiteral("provider:folder"));
        }

        QString path = name;
        if (path.startsWith(QLatin1Char('"'))) path.remove(0, 1);
        if (path.endsWith(QLatin1Char('"'))) path.chop(1);
        if (path.isEmpty()) return -1;
        const QString extension = UpperExtension(path);
        // Names without a dot are cacheable too, so they all share the entry of the empty
        // extension.
        const bool cacheable = extension != QStringLiteral(".EXE");
        if (cacheable)
            if (const auto it = list.byExtension.find(extension); it != list.byExtension.end())
                return it->second;

        QString key;
        QIcon icon;
        const QFileInfo info(path);
        if (info.exists()) {
            icon = provider.icon(info);
            key = QStringLiteral("file:") + info.absoluteFilePath();
        } else {
            icon = TypeIcon(info.fileName(), key);
        }
        const int index = AddIcon(list, icon, key);
        // The first name stored for an extension decides its icon: a later existing file with that
        // extension gets the cached index, not its own icon.
        if (index != -1 && cacheable) list.byExtension[extension] = index;
        return index;
    } catch (const std::exception& e) {
        DebugLog("GetFileIconIndex", e.what());
        return -1;
    }
}

QIcon SystemIcon(int index) {
    if (!OnGuiThread()) return {};
    const IconList& list = Icons();
    return index >= 0 && index < static_cast<int>(list.icons.size()) ? list.icons[static_cast<size_t>(index)]
                                                                     : QIcon();
}

int SystemIconCount() {
    return OnGuiThread() ? static_cast<int>(Icons().icons.size()) : 0;
}

} // namespace wdx
