#pragma once

#include "app/switching/fhookmousemove.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>

class FDeviceControl;
class FInterruputRead;
class KCloudClipboardMgr;
class KDeviceWatcher;
class QThread;

// The multi-host feature: opens the receiver, reads the mouse's data (current
// slot, RF buffer, device array, battery) through FDeviceControl on its
// thread, polls the battery, publishes the host list (from the mouse alone,
// or with the LAN computers clipboard sharing found), runs the screen-edge
// detector and switches the mouse to the neighbouring computer when the
// pointer rests at an edge, pushing the clipboard to it. Carries out the
// user's swap, add and remove of hosts.
class FSwitchFunction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool online READ getOnline WRITE setOnline NOTIFY onlineChanged)
    Q_PROPERTY(bool hasData READ getHasData WRITE setHasData NOTIFY hasDataChanged)
    Q_PROPERTY(bool hook READ getHook WRITE setHook NOTIFY hookChanged)
    Q_PROPERTY(int battery READ getBattery WRITE setBattery NOTIFY batteryChanged)
    Q_PROPERTY(bool mouseCnt READ getMouseCnt WRITE setMouseCnt NOTIFY mouseCntChanged)
    Q_PROPERTY(bool netData READ getNetData WRITE setNetData NOTIFY netDataChanged)
public:
    enum WorkState { Stopped = -1, Idle = 0, Reading = 1, WritingArray = 2, AddingId = 4, DeletingId = 5, Polling = 6 };
    Q_ENUM(WorkState)

    static constexpr int kProductId = 0x2030;
    static constexpr int kDataRetryMs = 1000;
    static constexpr int kFirstPollMs = 15000;
    static constexpr int kLowBatteryPollMs = 3000;
    static constexpr int kPollMs = 30000;
    static constexpr int kFailedPollMs = 5000;
    static constexpr int kLowBattery = 10;
    static constexpr int kMaxArrayWrites = 10;
    static constexpr int kLanPauseMs = 100;

    // What the controller works with; tests hand in their own.
    struct Parts
    {
        std::unique_ptr<platform::PointerHook> pointerHook; // null: XInput2 on $DISPLAY
        const QVector<FScreenInfo> *screens = nullptr;      // null: the desktop's
        KDeviceWatcher *watcher = nullptr;                  // null: the shared one
        KCloudClipboardMgr *bridge = nullptr;               // null: the shared one (looked up on use)
    };

    // Where the pointer goes when the mouse arrives from a neighbour, in the
    // display server's pixels: at the edge facing the computer it came from,
    // two pixels inside (out of the edge zone, so nothing starts counting),
    // at the reported height kept on that screen. The side follows the
    // arrangement when this computer has one neighbour; between two, the
    // reported x tells it (a switch through the sender's left edge reports
    // x at most kLeftEdgeReportX). Null when the arrangement is unknown.
    static constexpr int kArrivalInset = 2;
    static constexpr int kLeftEdgeReportX = 5;
    static std::optional<QPoint> arrivalPoint(const QVector<FScreenInfo> &screens, const QByteArray &array, int currentID,
                                              int x, int y);

    static FSwitchFunction *instance();
    explicit FSwitchFunction(Parts parts, QObject *parent = nullptr);
    ~FSwitchFunction() override;

    void setBridge(KCloudClipboardMgr *bridge) { m_bridge = bridge; }

    bool getOnline() const { return online; }
    bool getHasData() const { return hasData; }
    bool getHook() const { return hook; }
    int getBattery() const { return battery; }
    bool getMouseCnt() const { return mouseCnt; }
    bool getNetData() const { return netData; }
    void setOnline(bool value);
    void setHasData(bool value);
    void setHook(bool value);
    void setBattery(int value);
    void setMouseCnt(bool value);
    void setNetData(bool value);

    Q_INVOKABLE void startOfflineMode();
    Q_INVOKABLE void startLanMode();
    Q_INVOKABLE bool startMoveHookFunction();
    Q_INVOKABLE bool stopMoveHookFunction();
    Q_INVOKABLE void checkDeviceState();
    Q_INVOKABLE bool writDeviceArray(int first, int second);
    Q_INVOKABLE void setWorkStop(bool state);
    Q_INVOKABLE void onAddPairID(int id);
    Q_INVOKABLE void onDeleteID(int id);
    Q_INVOKABLE void onPairEnd(bool state, int id);
    Q_INVOKABLE int getDevicePID();
    Q_INVOKABLE uint getDeviceRF();
    Q_INVOKABLE QByteArray getDeviceArray();
    Q_INVOKABLE QByteArray getDeviceRFBuffer();
    Q_INVOKABLE int getLanDeviceNumber();
    Q_INVOKABLE int getDeviceNumber();

    // For tests and diagnosis.
    int workStateValue() const { return workState; }
    int currentId() const { return currentID; }
    QMap<int, QStringList> lanDevices() const { return devices; }
    const QTimer &pollTimer() const { return powerTimer; }
    const QTimer &retryTimer() const { return dataRetryTimer; }
    FHookMouseMove *detector() const { return edgeDetector; }
    QThread *detectorThread() const { return hookThread; }
    // The mouse's arrivals on this computer and the position the last one carried.
    int arrivalCount() const { return m_arrivals; }
    QPoint lastArrival() const { return m_lastArrival; }

Q_SIGNALS:
    void onlineChanged();
    void hasDataChanged();
    void hookChanged();
    void batteryChanged();
    void mouseCntChanged();
    void netDataChanged();

    void sigShowDialog(short x, short y, int width, int height);
    void sigHideDialog();
    void sigUpdateList(QByteArray buffer, int size, int currentID);
    void sigUdpateLanList(QMap<int, QStringList> buffer, int size, int currentID, QByteArray array);
    void sigMessage(bool state, QString msg);
    void sigGetDeviceData(bool state, QString msg);
    void sigGetfullMssage(bool flag);
    void sigGetPower();
    void sigSetArray(QByteArray array);
    void sigAddID(int id, bool onlySet);
    void sigDeleteID(int id, bool onlySet);
    void sigHookMove();
    void sigUnHookMove();
    void sigSetCurrentPosition(bool left, bool right);

public Q_SLOTS:
    void slotDeviceFf(uint rf);
    void slotDeviceMessage(int currentID, QVector<uint> RFbuffer, int RFsize, QByteArray array, int power);
    void slotDevicePower(int power);
    void slotUpdateArray(QByteArray array);
    void slotDeleteArray(bool state, bool onlySet, QString msg);
    void slotAddArray(bool state, bool onlySet, QString msg);
    void slotSetArray(bool state, QString msg);
    void onNetArray(QByteArray array);
    void onNetBuffer(QMap<int, QStringList> buffer, int currentID);
    void onUpdateRFbuffer(uint *buffer, QByteArray deviceArray);
    void onNewDeviceChange(bool status, QString devicePath);
    void onDeviceSwitch(int x, int y);
    void onDialogStateChange(bool state, short x, short y, int width, int height);
    void onSetDeviceID(FHookMouseMove::Direction index, int x, int y);

    // The steps of the data-retry and battery timers (public for tests).
    void retryStep();
    void pollStep();

private:
    void onErrorData(bool status, QString msg);
    bool enterReceiverMode(int productId);
    void reset();
    void updateCurrentPosition();
    void publishAfterRead();
    void resumeSavedCrossScreen();
    KCloudClipboardMgr *bridge();
    // A device array as a peer may send it: slot IDs 0-5, each once.
    static bool plausibleArray(const QByteArray &array);

    bool hasRf = false;
    QByteArray pendingArray;
    int pendingId = -1;
    int writeRetries = 0;
    QThread *deviceThread = nullptr;
    FDeviceControl *deviceControl = nullptr;
    FInterruputRead *interruptReader = nullptr;
    QThread *hookThread = nullptr;
    FHookMouseMove *edgeDetector = nullptr;
    QTimer dataRetryTimer;
    QTimer powerTimer;
    bool online = false;
    bool hasData = false;
    bool hook = false;
    int battery = -1;
    bool mouseCnt = false;
    bool netData = false;
    bool dialogShown = false;
    int devicePID = 0;
    quint32 deviceRF = 0;
    int workState = Idle;
    int currentID = 0;
    uint rfBuffer[6] = {0, 0, 0, 0, 0, 0};
    int arraySize = 0;
    QByteArray array;
    int lanCount = 0;
    QMap<int, QStringList> devices;

    KDeviceWatcher *m_watcher = nullptr;
    KCloudClipboardMgr *m_bridge = nullptr;
    QVector<FScreenInfo> m_screens; // for placing the arriving pointer
    int m_arrivals = 0;
    QPoint m_lastArrival;
};
