#include "common/Registry.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <optional>
#include <stdexcept>

namespace wdx {

namespace {

// A fresh store object per call, as a registry object per call: every call sees what other
// processes have written since, and nothing is held open between calls.
struct Store {
    QSettings settings{QSettings::IniFormat, QSettings::UserScope, QStringLiteral("WDXReader3"),
                       QStringLiteral("WDXReader3")};

    explicit Store(const QString& keyPath) {
        QString group = keyPath;
        group.replace(QLatin1Char('\\'), QLatin1Char('/'));
        settings.beginGroup(group);
    }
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

bool WriteValues(const QString& keyPath, const std::vector<std::pair<QString, QVariant>>& values) {
    Store store(keyPath);
    // Checked before writing: a refused value must not linger in the process's cache of the file.
    if (!store.settings.isWritable()) return false;
    for (const auto& [name, value] : values)
        store.settings.setValue(name, value);
    store.settings.sync();
    return store.settings.status() == QSettings::NoError;
}

bool WriteValue(const QString& keyPath, const QString& name, const QVariant& value) {
    return WriteValues(keyPath, {{name, value}});
}

} // namespace

int ReadRegInteger(const QString& keyPath, const QString& name, int fallback) {
    Store store(keyPath);
    if (!store.settings.contains(name)) return fallback;
    const QVariant value = store.settings.value(name);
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
    if (!store.settings.contains(name)) return fallback;
    const QVariant value = store.settings.value(name);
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

bool WriteRegInteger(const QString& keyPath, const QString& name, int value) {
    return WriteValue(keyPath, name, QVariant(value));
}

bool WriteRegString(const QString& keyPath, const QString& name, const QString& value) {
    return WriteValue(keyPath, name, QVariant(value));
}

bool WriteRegValues(const QString& keyPath, const std::vector<std::pair<QString, QVariant>>& values) {
    return WriteValues(keyPath, values);
}

} // namespace wdx
