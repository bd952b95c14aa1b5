#include "common/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <fcntl.h>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

#include "common/AtomicFile.h"
#include "common/DataFile.h"
#include "common/DebugLog.h"
#include "common/SettingsIni.h"

namespace wdx {

namespace {

QString GroupOf(const QString& keyPath) {
    QString group = keyPath;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

// A key as the store files it: its parts joined by single "/", none empty.
QString FullKey(const QString& group, const QString& name) {
    return (group + QLatin1Char('/') + name)
        .split(QLatin1Char('/'), Qt::SkipEmptyParts)
        .join(QLatin1Char('/'));
}

// The user's files the store reads as it is made: its own and the one of the same name beside its folder.
// Each must be a regular file or missing: the store opens them itself and a pipe there would block it.
bool StoreFilesAreRegular() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& file :
         {config + QStringLiteral("/WDXReader3/WDXReader3.ini"), config + QStringLiteral("/WDXReader3.ini")})
        if (DataFileKind(QFile::encodeName(file).toStdString()) == TDataFileKind::Other) return false;
    return true;
}

// A fresh store object per call, as a registry object per call: every call sees what other
// processes have written since, and nothing is held open between calls. Without a settings object
// (a store file that is no regular file) every value reads as missing and nothing is written.
struct Store {
    std::unique_ptr<QSettings> settings;

    explicit Store(const QString& keyPath) {
        if (!StoreFilesAreRegular()) return;
        settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               QStringLiteral("WDXReader3"), QStringLiteral("WDXReader3"));
        settings->beginGroup(GroupOf(keyPath));
    }
    bool Contains(const QString& name) const { return settings && settings->contains(name); }
};

[[noreturn]] void RaiseInvalidType(const QString& name) {
    throw std::runtime_error("Invalid data type for '" + name.toStdString() + "'");
}

// Decimal text of a 32-bit integer: optional sign, digits only.
std::optional<int> ParseInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool IsIntegerType(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Every value of the file itself (no fallback files); nothing when the file exists but cannot be read,
// since writing then would drop what it holds.
std::optional<QMap<QString, QVariant>> ReadWholeFile(const QString& path) {
    QMap<QString, QVariant> values;
    const TDataFileKind kind = DataFileKind(QFile::encodeName(path).toStdString());
    if (kind == TDataFileKind::Missing) return values;
    if (kind != TDataFileKind::Regular || !QFile(path).open(QIODevice::ReadOnly)) return std::nullopt;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() == QSettings::AccessError) return std::nullopt;
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

struct timespec ModificationTime(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return st.st_mtim;
}

long long Milliseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Store objects skip re-reading a file whose size and time (to the millisecond) they already know; a
// rewrite within the same millisecond gets a later time so that no reader keeps the values it replaced.
void KeepTimeAhead(const QString& path, const struct timespec& before) {
    const struct timespec now = ModificationTime(path);
    if (Milliseconds(now) > Milliseconds(before)) return;
    const long long later = Milliseconds(before) + 1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {later / 1000, (later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// QSettings writes its file itself and, on a full disk, may put an empty file in place of the old one
// and still report success. So the whole file is made in memory, changed by `edit` and replaced by us: the
// old file stays byte for byte whenever any step fails.
template <class Edit> bool EditStore(Edit&& edit) {
    const Store store{QString()};
    if (!store.settings) return false;
    const QString path = store.settings->fileName();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // The lock file QSettings writers take too: two readers saving at once do not lose each other's values.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) return false;
    std::optional<QMap<QString, QVariant>> file = ReadWholeFile(path);
    if (!file) return false;
    edit(*file);
    const struct timespec before = ModificationTime(path);
    if (!ReplaceFileAtomically(QFile::encodeName(path).toStdString(), SettingsIniText(*file).toStdString()))
        return false;
    KeepTimeAhead(path, before);
    return true;
}

bool WriteValues(const QString& keyPath, const std::vector<std::pair<QString, QVariant>>& values) {
    return EditStore([&](QMap<QString, QVariant>& file) {
        const QString group = GroupOf(keyPath);
        for (const auto& [name, value] : values)
            file.insert(FullKey(group, name), value);
    });
}

bool WriteValue(const QString& keyPath, const QString& name, const QVariant& value) {
    return WriteValues(keyPath, {{name, value}});
}

template <class T, class Read> T ValueOr(const QString& keyPath, const T& fallback, Read read) {
    try {
        return read();
    } catch (const std::exception& e) {
        DebugLog("Registry", keyPath.toStdString() + ": " + e.what() + ", the default is used");
        return fallback;
    }
}

} // namespace

int ReadRegInteger(const QString& keyPath, const QString& name, int fallback) {
    Store store(keyPath);
    if (!store.Contains(name)) return fallback;
    const QVariant value = store.settings->value(name);
    if (IsIntegerType(value)) {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (ok && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
        RaiseInvalidType(name);
    }
    if (value.metaType().id() == QMetaType::QString) {
        if (const std::optional<int> number = ParseInteger(value.toString())) return *number;
    }
    RaiseInvalidType(name);
}

QString ReadRegString(const QString& keyPath, const QString& name, const QString& fallback) {
    Store store(keyPath);
    if (!store.Contains(name)) return fallback;
    const QVariant value = store.settings->value(name);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // A hand-edited line with unquoted commas; our own writes quote them.
        return value.toStringList().join(QStringLiteral(", "));
    default:
        if (IsIntegerType(value)) return value.toString();
        RaiseInvalidType(name);
    }
}

int ReadRegIntegerOr(const QString& keyPath, const QString& name, int fallback) {
    return ValueOr(keyPath, fallback, [&] { return ReadRegInteger(keyPath, name, fallback); });
}

QString ReadRegStringOr(const QString& keyPath, const QString& name, const QString& fallback) {
    return ValueOr(keyPath, fallback, [&] { return ReadRegString(keyPath, name, fallback); });
}

QStringList RegValueNames(const QString& keyPath) {
    const Store store(keyPath);
    return store.settings ? store.settings->childKeys() : QStringList();
}

bool WriteRegInteger(const QString& keyPath, const QString& name, int value) {
    return WriteValue(keyPath, name, QVariant(value));
}

bool WriteRegString(const QString& keyPath, const QString& name, const QString& value) {
    return WriteValue(keyPath, name, QVariant(value));
}

bool WriteRegValues(const QString& keyPath, const std::vector<std::pair<QString, QVariant>>& values) {
    return WriteValues(keyPath, values);
}

bool DeleteRegKey(const QString& keyPath) {
    // Every value whose full key starts with the key's parts: "A/B" takes "A/B/x" and "A/B/C/y", not
    // "A/BC/z".
    const QString prefix = FullKey(GroupOf(keyPath), QString()) + QLatin1Char('/');
    if (prefix == QLatin1String("/")) return false; // never the whole store
    return EditStore([&](QMap<QString, QVariant>& file) {
        for (auto it = file.begin(); it != file.end();)
            it = it.key().startsWith(prefix) ? file.erase(it) : std::next(it);
    });
}

} // namespace wdx
