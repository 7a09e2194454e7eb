#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform::desktopentry {

// Desktop Entry files (the XDG autostart entry):
//
//   [Desktop Entry]
//   Type=Application
//   Name=ZB310ADriver
//   Exec="/opt/zb310a/bin/ZB310ADriver"
//
// An Exec argument is always written quoted: inside the quotes ", `, $ and
// \ take a backslash, a literal % is %%, and then the value as a whole
// escapes \ as \\ and newline, tab and carriage return as \n, \t, \r. So
// the path  /a "b"\c  is written  Exec="/a \\"b\\"\\\\c".

// The Exec value that runs program with no arguments.
QString execValue(const QString &program);
// The arguments of an Exec value (empty when it is malformed).
QStringList parseExec(const QString &value);

// A string value escaped for a line "key=value".
QString escapeString(const QString &value);
QString unescapeString(const QString &value);

// The keys of the [Desktop Entry] group with their values as written
// (unescapeString() reads a string value); files larger than
// kMaxFileBytes are not read.
constexpr qint64 kMaxFileBytes = 64 * 1024;
QMap<QString, QString> readEntry(const QString &path, bool *ok = nullptr);

} // namespace platform::desktopentry
