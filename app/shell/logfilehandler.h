#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Hourly log files: "<executable folder>/Log/yyyy_MM_dd_hh.txt", one line per
// message: "yyyy-MM-dd hh:mm:ss: " + level prefix + text + "\n", e.g.
//   2026-12-16 10:59:59: Warning: cannot open device
// Files are never rotated away. Each message opens, appends and closes the
// file, so threads may log at will.
namespace LogFile {

// "Warning: ", "Critical: ", "Fatal: "; nothing for debug and information.
QString levelPrefix(QtMsgType type);

// logDir + "/" + local time as "yyyy_MM_dd_hh" + ".txt".
QString fileName(const QString &logDir, const QDateTime &now);

// Appends one line; creates the folder when the hour's file is missing.
// A file that cannot be opened drops the message.
void writeLine(const QString &logDir, const QDateTime &now, QtMsgType type, const QString &message);

// The folder the handler writes to: "Log" beside the executable, or, when that
// cannot be created, "Log" in the user's state folder (said once on stderr).
QString logFolder();

// The process-wide message handler; installed by "-d".
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace LogFile
