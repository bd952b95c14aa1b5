#pragma once
// The registry of the current user, kept as an INI settings store in the user's config folder
// ($XDG_CONFIG_HOME/WDXReader3/WDXReader3.ini). Key paths use "\" as in "Software\WDXReader3".
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace wdx {

// Value of `name` under `keyPath`, or `fallback` when key or value is missing.
// A value stored with the other type raises std::runtime_error, as a mistyped registry value does.
// An INI file keeps no types, so an integer is any value whose text is a decimal 32-bit number
// (optional sign, digits only): ReadRegInteger raises for every other text (and for out-of-range
// numbers); ReadRegString accepts an integer value and returns its decimal text, since "42" written
// as a string and 42 written as an integer look the same in the file.
int ReadRegInteger(const QString& keyPath, const QString& name, int fallback);
QString ReadRegString(const QString& keyPath, const QString& name, const QString& fallback);
// The same reads for values that may hold anything (a hand-edited file, another version's, a half-written
// one): a value that is not of the kind asked for gives `fallback` and a line in the debug log.
int ReadRegIntegerOr(const QString& keyPath, const QString& name, int fallback);
QString ReadRegStringOr(const QString& keyPath, const QString& name, const QString& fallback);
// The names of the values directly under the key (none when the key is missing).
QStringList RegValueNames(const QString& keyPath);
// Creates the key when needed; false when the store cannot be written (a full disk, a folder that
// cannot be written): the file then stays byte for byte as it was.
bool WriteRegInteger(const QString& keyPath, const QString& name, int value);
bool WriteRegString(const QString& keyPath, const QString& name, const QString& value);
// Several values (integers or strings) under one key in one write of the store: the values reach the
// file together or not at all. False when the store cannot be written.
bool WriteRegValues(const QString& keyPath, const std::vector<std::pair<QString, QVariant>>& values);
// Removes the key with its values and every key under it, in one write of the store (a missing key is
// removed already). False when the store cannot be written.
bool DeleteRegKey(const QString& keyPath);

} // namespace wdx
