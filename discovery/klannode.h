#ifndef KLANNODE_H
#define KLANNODE_H

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One node of the LAN as KPeerKit reports it: a plain value that travels
// through queued signal connections (registered as "KLanNode").
struct KLanNode
{
    QString nodeMarkSummary;
    QString dutyMark;           // the other node's application text
    qint32 dataPackageIndex = 0;
    qint64 lastActiveTime = 0;  // ms since the epoch
    QList<QHostAddress> ipList;
    QVariant appendData;        // the other node's extra data
    QHostAddress matchAddress;  // its first address in one of our LAN segments
    bool isSelf = false;
};

Q_DECLARE_METATYPE(KLanNode)

#endif // KLANNODE_H
