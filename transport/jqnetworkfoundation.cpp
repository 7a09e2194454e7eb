#include "transport/jqnetworkfoundation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostInfo>

namespace {
// When this library was loaded: part of every node mark.
const qint64 g_libraryLoadTime = QDateTime::currentMSecsSinceEpoch();
}

QString JQNetworkNodeMark::calculateNodeMarkSummary(const void *object, const QString &dutyMark)
{
    const QString text = QStringLiteral("%1:%2:%3:%4:%5:%6")
        .arg(QString::number(g_libraryLoadTime),
             QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString(),
             QHostInfo::localHostName(),
             QString::number(QDateTime::currentMSecsSinceEpoch()),
             QString::number(reinterpret_cast<quintptr>(object), 16),
             dutyMark);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
