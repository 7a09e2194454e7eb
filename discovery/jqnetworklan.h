#ifndef JQNETWORKLAN_H
#define JQNETWORKLAN_H

#include <functional>
#include <memory>

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QThread;
class QTimer;
class QUdpSocket;
class JQNetworkThreadPool;

// Discovery datagram
// ------------------
// One UDP datagram per announcement, holding one JSON object in compact form
// (UTF-8; key order carries no meaning). Sent to the multicast group and to
// 255.255.255.255 on the bind port (228.12.23.34:12345 in KPeerKit), feedback
// also straight to the asking node's matching address.
//
//   {"appendData":"1|2,3","dataPackageIndex":1,"dutyMark":"ZB310A",
//    "ipList":["192.168.1.20"],"nodeMarkSummary":"5d41402abc4b2a76b9719d911017c592",
//    "requestFeedback":true,"requestOffline":false}
//
// appendData        any JSON value; null until the node sets one
// dataPackageIndex  sender's datagram counter, incremented before every datagram
//                   (the first one carries 1); receivers only accept a larger one
// dutyMark          the application text of the sender
// ipList            dotted-decimal IPv4 address of every LAN address entry of the sender
// nodeMarkSummary   32 lowercase hex digits, new for every start of every program
// requestFeedback   true in "online" datagrams: answer a first sighting at once
// requestOffline    true in "offline" datagrams: the sender is leaving
//
// Kinds: online (requestFeedback true, requestOffline false), feedback (both
// false), offline (requestOffline true, requestFeedback false).
//
// A receiver drops (with a bounded log line) a datagram whose nodeMarkSummary
// is not 32 lowercase hex digits, whose dutyMark is not a string of at most
// 1024 characters, whose dataPackageIndex is not a positive integer or whose
// ipList holds no IPv4 address; it reads at most the first 64 addresses.
namespace JQNetworkLanDatagram {
inline const QString kAppendData = QStringLiteral("appendData");
inline const QString kDataPackageIndex = QStringLiteral("dataPackageIndex");
inline const QString kDutyMark = QStringLiteral("dutyMark");
inline const QString kIpList = QStringLiteral("ipList");
inline const QString kNodeMarkSummary = QStringLiteral("nodeMarkSummary");
inline const QString kRequestFeedback = QStringLiteral("requestFeedback");
inline const QString kRequestOffline = QStringLiteral("requestOffline");

enum class Kind { Online, Feedback, Offline };
}

struct JQNetworkLanNode
{
    QString nodeMarkSummary;
    QString dutyMark;
    qint32 dataPackageIndex = 0;
    qint64 lastActiveTime = 0;
    QList<QHostAddress> ipList;
    QVariant appendData;
    QHostAddress matchAddress;
    bool isSelf = false;
};

struct JQNetworkLanSettings
{
    QString dutyMark;
    QHostAddress multicastGroupAddress;
    quint16 bindPort = 0;
    int checkLoopInterval = 10 * 1000;
    int lanNodeTimeoutInterval = 60 * 1000;

    std::function<void(const JQNetworkLanNode &)> lanNodeOnlineCallback;
    std::function<void(const JQNetworkLanNode &)> lanNodeActiveCallback;
    std::function<void(const JQNetworkLanNode &)> lanNodeOfflineCallback;
    std::function<void()> lanNodeListChangedCallback;

    int threadCount = 1;
};

// One IPv4 address of a local interface that can reach the LAN.
struct JQNetworkLanAddressEntry
{
    QHostAddress ip;
    QHostAddress netmask;
    QHostAddress ipSegment;
    bool isVmAddress = false;
};

// What the LAN logic needs to know about one local network interface; a plain
// value so the address rules can be exercised with made-up interfaces.
struct JQNetworkLanInterface
{
    QString name;
    QString hardwareAddress;
    QNetworkInterface::InterfaceFlags flags;
    QList<QNetworkAddressEntry> addressEntries;
};

// The pieces of the outside world JQNetworkLan touches. Every member left empty
// uses the real thing (clock, QNetworkInterface, QUdpSocket); tests fill them
// in so no socket is opened and no time is waited for. Set before begin().
struct JQNetworkLanHooks
{
    std::function<qint64()> currentTime;
    std::function<QList<JQNetworkLanInterface>()> interfaces;
    // Replaces the socket set-up; returns whether "bind" and "join" succeeded.
    std::function<bool(const QHostAddress &bindAddress, const QString &interfaceName)> setUpSocket;
    // Replaces QUdpSocket::writeDatagram; returns whether the datagram went out.
    std::function<bool(const QByteArray &datagram, const QHostAddress &address, quint16 port)> sendDatagram;
};

// A node of the LAN: announces itself by UDP multicast and broadcast, keeps the
// table of nodes it hears, answers newcomers at once and says goodbye when it
// is destroyed. All socket and timer work happens in the one thread of its
// thread pool; callbacks run there too. The node table is the only state
// shared with other threads and is guarded by a mutex that is never held while
// a callback runs.
//
// Destroy it from any thread except its own LAN thread (that is, not from
// inside one of its callbacks).
class JQNetworkLan : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkLan)

public:
    explicit JQNetworkLan(const JQNetworkLanSettings &settings, QObject *parent = nullptr);
    ~JQNetworkLan() override;

    void setHooks(const JQNetworkLanHooks &hooks);

    bool begin();

    void sendOnline();
    void sendOffline();

    void setAppendData(const QVariant &appendData);

    QList<JQNetworkLanNode> availableLanNodes();

    // Drops the four callbacks (in the LAN thread, so none is running when
    // this returns); used when the owner of the callbacks goes away first.
    void clearCallbacks();

    QString nodeMarkSummary() const { return nodeMarkSummary_; }

    // Handles one received datagram as if it had arrived on the socket.
    void processDatagram(const QByteArray &datagram);

    // Limits that keep a flood of datagrams from crowding out real nodes,
    // filling memory or the log, or using this node to send datagrams.
    //
    // The table holds at most kMaxLanNodes nodes and kMaxLanNodeBytes of the
    // datagrams that made them. When it is full, a new node is taken only if
    // it keeps announcing itself (its mark was heard in one of the previous
    // two check-loop passes already), and it takes the place of the oldest
    // node that has not announced itself twice yet, else of the stalest node
    // silent for half the time-out, else of the node with the largest
    // datagram over 4 KiB. A node that keeps announcing itself with ordinary
    // datagrams is never pushed out by newcomers.
    static constexpr int kMaxLanNodes = 1024;
    static constexpr qint64 kMaxLanNodeBytes = 2 * 1024 * 1024;
    static constexpr int kMaxDutyMarkChars = 1024;
    static constexpr int kMaxIpListEntries = 64;
    // Feedback datagrams answer newcomers; a stream of made-up newcomers gets
    // no more than this many a second (the others learn of this node from
    // its next announcement).
    static constexpr int kMaxFeedbacksPerSecond = 5;
    // Log lines about dropped datagrams: a burst of this many per check-loop
    // pass, then one line per pass that counts the ones left out.
    static constexpr int kMaxDroppedLogLinesPerPass = 20;

    // Runs one pass of the check loop now (the timer does it every
    // checkLoopInterval).
    void checkLoop();

    QList<JQNetworkLanAddressEntry> lanAddressEntries();

    // The address rules, as pure functions of the interface list.
    static bool isVmHardwareAddress(const QString &hardwareAddress);
    static QList<JQNetworkLanInterface> systemInterfaces();
    // Returns the interface name and the address to bind to; both empty when
    // no interface qualifies.
    static QPair<QString, QHostAddress> localBindAddress(const QList<JQNetworkLanInterface> &interfaces);
    static QList<JQNetworkLanAddressEntry> lanAddressEntries(const QList<JQNetworkLanInterface> &interfaces);
    static QHostAddress matchAddress(const QList<QHostAddress> &ipList,
                                     const QList<JQNetworkLanAddressEntry> &entries);
    static bool onlyLocalHost(const QList<JQNetworkLanAddressEntry> &entries);

private:
    void runInLanThread(const std::function<void()> &callback, bool wait);

    qint64 currentTime() const;
    QString makeNodeMarkSummary() const;

    bool setUpSocket();
    void refreshLanAddressEntries();
    void onUdpSocketReadyRead();
    void onDatagram(const QByteArray &datagram);

    void refuseNode(const QString &nodeMarkSummary);
    bool mayLogDropped();
    bool mayAnswerFeedback();
    void logDroppedSummary();

    void sendOnlineInThread();
    void sendOfflineInThread();
    QByteArray makeDatagram(JQNetworkLanDatagram::Kind kind);
    void send(const QByteArray &datagram, const QHostAddress &address);

    JQNetworkLanSettings settings_;
    JQNetworkLanHooks hooks_;
    QSharedPointer<JQNetworkThreadPool> threadPool_;
    QThread *lanThread_ = nullptr;
    bool begun_ = false;

    // Live in the LAN thread.
    QUdpSocket *udpSocket_ = nullptr;
    QTimer *checkLoopTimer_ = nullptr;
    QList<JQNetworkLanAddressEntry> lanAddressEntries_;
    QVariant appendData_;
    int checkLoopCounter_ = -1;
    qint32 dataPackageIndex_ = 0;

    QString nodeMarkSummary_;

    // Marks heard lately (LAN thread only); see kMaxLanNodes.
    class HeardMarks;
    std::unique_ptr<HeardMarks> heardMarks_;
    int droppedLogLines_ = 0;
    int droppedLogLinesLeftOut_ = 0;
    qint64 feedbackWindowStart_ = 0;
    int feedbacksInWindow_ = 0;

    struct TableEntry
    {
        JQNetworkLanNode node;
        int datagramBytes = 0;
        bool announcedAgain = false; // a later datagram of the node was accepted
    };
    QMutex mutex_;
    QMap<QString, TableEntry> availableLanNodes_;
    qint64 tableBytes_ = 0;
};

#endif // JQNETWORKLAN_H
