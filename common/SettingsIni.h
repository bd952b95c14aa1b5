#pragma once
// The text of the settings store's INI file, made in memory so that the store can write the file
// through a whole-file replacement of its own (Qt's writer may leave a short file on a full disk).
// The text is what QSettings (INI format) reads back to the same keys and values, byte for byte what
// it would write itself for a new file: sections and keys in name order, Qt's key and value escapes.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace wdx {

// Keys are full settings keys with "/" between groups ("Software/WDXReader3/Guide/BookName0").
QByteArray SettingsIniText(const QMap<QString, QVariant>& values);

} // namespace wdx
