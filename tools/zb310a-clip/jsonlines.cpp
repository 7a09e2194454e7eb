#include "tools/zb310a-clip/jsonlines.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMutex>

#include <chrono>
#include <cstdio>

namespace {
QMutex g_outputMutex;
bool g_logsEnabled = true;

void logPrinter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!g_logsEnabled) {
        return;
    }
    static const char *const kLevels[] = {"debug", "warning", "critical", "fatal", "info"};
    QJsonObject line;
    line.insert("event", "log");
    line.insert("level", QString::fromLatin1(type >= 0 && type <= 4 ? kLevels[type] : "debug"));
    line.insert("category", QString::fromLatin1(context.category ? context.category : "default"));
    line.insert("text", message);
    printLine(line);
}
} // namespace

void printLine(QJsonObject object)
{
    if (!object.contains("t")) {
        object.insert("t", double(nowMicroseconds()));
    }
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    QMutexLocker locker(&g_outputMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

qint64 nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString imageDigest(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < argb.height(); ++y) {
        hash.addData(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
    }
    return QString::fromLatin1(hash.result().toHex());
}

void installLogPrinter(bool enabled)
{
    g_logsEnabled = enabled;
    qInstallMessageHandler(logPrinter);
}
