#ifndef ZB310A_CLIP_JSONLINES_H
#define ZB310A_CLIP_JSONLINES_H

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

// One JSON object per line on standard output, from any thread.
void printLine(QJsonObject object);

// Microseconds since the epoch: comparable between processes on one machine
// (network namespaces share the clock).
qint64 nowMicroseconds();

// SHA-256 in hexadecimal of bytes, and of an image's pixels (as 32-bit ARGB,
// so that two encodings of the same picture give the same digest).
QString sha256(const QByteArray &bytes);
QString imageDigest(const QImage &image);

// Every Qt log line becomes {"event":"log","level":...,"category":...,"text":...}.
void installLogPrinter(bool enabled);

#endif // ZB310A_CLIP_JSONLINES_H
