#include "tools/zb310a-lan/lanprinter.h"

#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>

#include "discovery/kpeerkit.h"

LanPrinter::LanPrinter(QObject *parent)
    : QObject(parent)
{
}

void LanPrinter::watch(KPeerKit *peerKit)
{
    // The signals come from the LAN thread; queued to this object's thread,
    // one line is printed at a time and in the order they were raised.
    connect(peerKit, &KPeerKit::lanNodeOnlineCallback, this,
            [](const KLanNode &node) { printEvent(QStringLiteral("online"), nodeToJson(node)); }, Qt::QueuedConnection);
    connect(peerKit, &KPeerKit::lanNodeActiveCallback, this,
            [](const KLanNode &node) { printEvent(QStringLiteral("active"), nodeToJson(node)); }, Qt::QueuedConnection);
    connect(peerKit, &KPeerKit::lanNodeOfflineCallback, this,
            [](const KLanNode &node) { printEvent(QStringLiteral("offline"), nodeToJson(node)); }, Qt::QueuedConnection);
    connect(peerKit, &KPeerKit::lanNodeListChangedCallback, this,
            []() { printEvent(QStringLiteral("listChanged")); }, Qt::QueuedConnection);
}

QJsonObject LanPrinter::nodeToJson(const KLanNode &node)
{
    QJsonArray ipList;
    for (const auto &address : node.ipList) {
        ipList.append(address.toString());
    }
    QJsonObject object;
    object.insert(QStringLiteral("nodeMarkSummary"), node.nodeMarkSummary);
    object.insert(QStringLiteral("dutyMark"), node.dutyMark);
    object.insert(QStringLiteral("dataPackageIndex"), node.dataPackageIndex);
    object.insert(QStringLiteral("lastActiveTime"), node.lastActiveTime);
    object.insert(QStringLiteral("ipList"), ipList);
    object.insert(QStringLiteral("appendData"), QJsonValue::fromVariant(node.appendData));
    object.insert(QStringLiteral("matchAddress"),
                  node.matchAddress.isNull() ? QJsonValue() : QJsonValue(node.matchAddress.toString()));
    object.insert(QStringLiteral("isSelf"), node.isSelf);
    return object;
}

void LanPrinter::print(const QJsonObject &line)
{
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void LanPrinter::printEvent(const QString &event, const QJsonObject &fields)
{
    QJsonObject line = fields;
    line.insert(QStringLiteral("event"), event);
    print(line);
}
