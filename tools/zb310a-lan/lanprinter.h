#ifndef LANPRINTER_H
#define LANPRINTER_H

#include <QJsonObject>
#include <QObject>

#include "discovery/klannode.h"

class KPeerKit;

// Writes every callback of a KPeerKit to stdout as one JSON line, e.g.
//   {"event":"online","nodeMarkSummary":"...","dutyMark":"...","dataPackageIndex":3,
//    "lastActiveTime":1765866000123,"ipList":["10.0.0.2"],"appendData":"...",
//    "matchAddress":"10.0.0.2","isSelf":false}
//   {"event":"listChanged"}
// plus its own lines {"event":"begin","succeed":true,"time":...} when the node
// started and {"event":"end","time":...} after it stopped ("time": ms since the epoch).
class LanPrinter : public QObject
{
    Q_OBJECT

public:
    explicit LanPrinter(QObject *parent = nullptr);

    void watch(KPeerKit *peerKit);

    static QJsonObject nodeToJson(const KLanNode &node);
    static void print(const QJsonObject &line);
    static void printEvent(const QString &event, const QJsonObject &fields = {});
};

#endif // LANPRINTER_H
