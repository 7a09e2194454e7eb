#ifndef KPEERKIT_H
#define KPEERKIT_H

#include <QList>
#include <QObject>
#include <QString>

#include "discovery/klannode.h"
#include "discovery/kpeerkit_export.h"

class JQNetworkLan;

// Finds the other running copies of the program on the LAN. Owns one LAN node
// (multicast group 228.12.23.34, port 12345, a check every 2 s, nodes silent
// for 7 s go offline) and reports the nodes it hears through the signals
// below, which are emitted in the library's own LAN thread.
class KPEERKIT_EXPORT KPeerKit : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(KPeerKit)

public:
    explicit KPeerKit(QObject *parent = nullptr);
    ~KPeerKit() override;

    // Starts the node with appData as its duty mark. False when already
    // running, or when the socket could not be bound or could not join the
    // group (the node then keeps running and retries).
    bool begin(const QString &appData);
    // Stops the node; the others see it go offline at once.
    bool stop();
    bool running() const;

    void sendOnline();
    void sendOffline();
    void setAppData(const QString &appData);

    QList<KLanNode> availableLanNodes() const;

signals:
    void lanNodeOnlineCallback(KLanNode node);
    void lanNodeActiveCallback(KLanNode node);
    void lanNodeOfflineCallback(KLanNode node);
    void lanNodeListChangedCallback();

private:
    JQNetworkLan *jqNetworkLan_ = nullptr;
};

#endif // KPEERKIT_H
