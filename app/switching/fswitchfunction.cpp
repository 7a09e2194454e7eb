#include "app/switching/fswitchfunction.h"

#include "app/device/fdevicecontrol.h"
#include "app/device/finterruputread.h"
#include "app/device/kdeviceclock.h"
#include "app/device/kdevicewatcher.h"
#include "app/device/khid.h"
#include "app/settings/kconfigcommon.h"
#include "app/switching/kcloudclipboardmgr.h"
#include "app/switching/switchinglog.h"
#include "platform/input/input.h"
#include "platform/services.h"

#include <QSize>
#include <QThread>

namespace {

// Runs f on obj's thread and waits for it: the receiver's command channel is
// used by one thread at a time, so the direct exchanges (open, RF address,
// switch) wait for a request in progress instead of overlapping it.
template<typename F>
void onThreadOf(QObject *obj, F f)
{
    if (obj->thread() == QThread::currentThread() || !obj->thread()->isRunning())
        f();
    else
        QMetaObject::invokeMethod(obj, f, Qt::BlockingQueuedConnection);
}

} // namespace

FSwitchFunction *FSwitchFunction::instance()
{
    static FSwitchFunction controller{Parts()};
    return &controller;
}

FSwitchFunction::FSwitchFunction(Parts parts, QObject *parent)
    : QObject(parent), m_watcher(parts.watcher ? parts.watcher : KDeviceWatcher::instance()), m_bridge(parts.bridge),
      m_screens(parts.screens ? *parts.screens : FDeskTopControl::instance()->screens())
{
    // The device thread pauses through the device clock until this object
    // ends it: the clock is made first, so that it goes after this object.
    KDeviceClock::instance();
    qRegisterMetaType<QVector<uint>>("QVector<uint>");
    qRegisterMetaType<QMap<int, QStringList>>("QMap<int,QStringList>");

    deviceThread = new QThread;
    deviceThread->setObjectName(QStringLiteral("device data"));
    deviceControl = new FDeviceControl;
    connect(this, &FSwitchFunction::sigGetfullMssage, deviceControl, &FDeviceControl::getDeviceData);
    connect(this, &FSwitchFunction::sigGetPower, deviceControl, &FDeviceControl::getDevicePower);
    connect(this, &FSwitchFunction::sigSetArray, deviceControl, &FDeviceControl::writeDeviceArray);
    connect(this, &FSwitchFunction::sigAddID, deviceControl, &FDeviceControl::addDeviceId);
    connect(this, &FSwitchFunction::sigDeleteID, deviceControl, &FDeviceControl::deleteDeviceID);
    deviceControl->moveToThread(deviceThread);
    connect(deviceThread, &QThread::finished, deviceControl, &QObject::deleteLater);
    connect(deviceControl, &FDeviceControl::sigDeviceRF, this, &FSwitchFunction::slotDeviceFf);
    connect(deviceControl, &FDeviceControl::sigDeviceData, this, &FSwitchFunction::slotDeviceMessage);
    connect(deviceControl, &FDeviceControl::sigDevicePower, this, &FSwitchFunction::slotDevicePower);
    connect(deviceControl, &FDeviceControl::sigArrayUpdate, this, &FSwitchFunction::slotUpdateArray);
    connect(deviceControl, &FDeviceControl::sigRetUpdatArray, this, &FSwitchFunction::slotAddArray);
    connect(deviceControl, &FDeviceControl::sigRetDeleteArray, this, &FSwitchFunction::slotDeleteArray);
    connect(deviceControl, &FDeviceControl::sigSetMsg, this, &FSwitchFunction::slotSetArray);
    connect(deviceControl, &FDeviceControl::sigErrorData, this, &FSwitchFunction::onErrorData);
    deviceThread->start(QThread::InheritPriority);

    interruptReader = new FInterruputRead;
    connect(interruptReader, &FInterruputRead::sigData, this, &FSwitchFunction::onDeviceSwitch);

    connect(m_watcher, &KDeviceWatcher::sigDeviceChange, this, &FSwitchFunction::onNewDeviceChange);

    hookThread = new QThread;
    hookThread->setObjectName(QStringLiteral("edge detector"));
    edgeDetector = new FHookMouseMove(std::move(parts.pointerHook), parts.screens);
    connect(edgeDetector, &FHookMouseMove::sigDialogState, this, &FSwitchFunction::onDialogStateChange);
    connect(edgeDetector, &FHookMouseMove::sigSetDeviceID, this, &FSwitchFunction::onSetDeviceID);
    connect(this, &FSwitchFunction::sigHookMove, edgeDetector, &FHookMouseMove::startHook);
    connect(this, &FSwitchFunction::sigUnHookMove, edgeDetector, &FHookMouseMove::stopHook);
    connect(this, &FSwitchFunction::sigSetCurrentPosition, edgeDetector, &FHookMouseMove::setCurrentPosition);
    edgeDetector->moveToThread(hookThread);
    // Deleted on its own thread as that thread ends (its hook and timer are there).
    connect(hookThread, &QThread::finished, edgeDetector, &QObject::deleteLater);
    hookThread->start(QThread::InheritPriority);

    if (!parts.screens)
        FDeskTopControl::instance()->whenChanged(this, [this](const QVector<FScreenInfo> &list) { m_screens = list; });

    connect(&dataRetryTimer, &QTimer::timeout, this, &FSwitchFunction::retryStep);
    connect(&powerTimer, &QTimer::timeout, this, &FSwitchFunction::pollStep);
}

FSwitchFunction::~FSwitchFunction()
{
    // Every worker is told to stop and waited for: nothing outlives this object.
    deviceThread->quit();
    deviceThread->wait();
    delete deviceThread;
    interruptReader->stop();
    interruptReader->wait();
    delete interruptReader;
    hookThread->quit();
    hookThread->wait();
    delete hookThread;
}

KCloudClipboardMgr *FSwitchFunction::bridge()
{
    return m_bridge ? m_bridge : KCloudClipboardMgr::instance();
}

// ---------------------------------------------------------------- properties

void FSwitchFunction::setOnline(bool value)
{
    online = value;
    emit onlineChanged();
}

void FSwitchFunction::setHasData(bool value)
{
    hasData = value;
    emit hasDataChanged();
    if (value) {
        powerTimer.setSingleShot(false);
        powerTimer.start(kFirstPollMs);
        workState = Polling;
    }
}

void FSwitchFunction::setHook(bool value)
{
    hook = value;
    emit hookChanged();
}

void FSwitchFunction::setBattery(int value)
{
    battery = value;
    emit batteryChanged();
}

void FSwitchFunction::setMouseCnt(bool value)
{
    mouseCnt = value;
    emit mouseCntChanged();
}

void FSwitchFunction::setNetData(bool value)
{
    netData = value;
    emit netDataChanged();
}

// ---------------------------------------------------------------- device data

void FSwitchFunction::onErrorData(bool status, QString msg)
{
    if (online)
        emit sigGetDeviceData(status, msg);
    if (!status && !dataRetryTimer.isActive()) {
        dataRetryTimer.setSingleShot(false);
        dataRetryTimer.start(kDataRetryMs);
    }
}

void FSwitchFunction::retryStep()
{
    if (!online) {
        dataRetryTimer.stop();
        return;
    }
    if (workState == Reading)
        emit sigGetfullMssage(hasRf);
}

void FSwitchFunction::pollStep()
{
    if (!online || !hasData) {
        powerTimer.stop();
        return;
    }
    if (workState == Idle || workState == Polling) {
        emit sigGetPower();
        workState = Polling;
    }
}

void FSwitchFunction::checkDeviceState()
{
    QString path;
    KHID::enumerateDevices([&](KHidDetail detail, bool &carryOn) {
        if (detail.vendorID == KDeviceWatcher::kReceiverVendorId && detail.productID == kProductId) {
            path = detail.devicePath;
            carryOn = false;
        }
    });
    if (!path.isEmpty())
        onNewDeviceChange(true, path);
}

void FSwitchFunction::onNewDeviceChange(bool status, QString devicePath)
{
    // The counts are taken fresh: the watcher's map is only as new as its
    // last refresh, and at start nobody has refreshed it yet.
    const QVariantMap counts = m_watcher->getDeviceConnect(true);
    if (counts.value(QStringLiteral("ble")).toInt() > 0) {
        reset();
        return;
    }
    if (counts.value(QStringLiteral("usb")).toInt() > 0) {
        enterReceiverMode(kProductId);
        if (!status && devicePath.contains(QLatin1String("VID_2F1C&PID_2030"))) {
            reset();
            enterReceiverMode(kProductId);
        }
        return;
    }
    reset();
}

bool FSwitchFunction::enterReceiverMode(int productId)
{
    if (online)
        return true;
    workState = Reading;
    devicePID = productId;
    bool opened = false;
    onThreadOf(deviceControl, [&] { opened = deviceControl->initDevice(kProductId); });
    if (!opened)
        return false;
    onThreadOf(deviceControl, [&] { deviceRF = deviceControl->readRfAddress(); });
    interruptReader->setProductId(kProductId);
    if (!interruptReader->isRunning())
        interruptReader->start(QThread::InheritPriority);
    online = true;
    emit onlineChanged();
    emit sigGetfullMssage(false);
    return true;
}

void FSwitchFunction::reset()
{
    writeRetries = 0;
    workState = Stopped;
    online = false;
    hasData = false;
    hasRf = false;
    emit hasDataChanged();
    mouseCnt = false;
    emit mouseCntChanged();
    netData = false;
    emit netDataChanged();
    emit onlineChanged();
    emit sigUnHookMove();
    hook = false;
    emit hookChanged();
    bridge()->stop();
    currentID = 0;
    std::fill(std::begin(rfBuffer), std::end(rfBuffer), 0u);
    arraySize = 0;
    lanCount = 0;
    array.clear();
    deviceRF = 0;
    devices.clear();
    battery = -1;
    emit batteryChanged();
    startOfflineMode();
}

void FSwitchFunction::slotDeviceFf(uint rf)
{
    deviceRF = rf;
    hasRf = true;
}

void FSwitchFunction::slotDeviceMessage(int current, QVector<uint> RFbuffer, int RFsize, QByteArray deviceArray, int power)
{
    Q_UNUSED(RFsize)
    dataRetryTimer.stop();
    currentID = current;
    for (int i = 0; i < 6; ++i)
        rfBuffer[i] = i < RFbuffer.size() ? RFbuffer[i] : 0xFFFFFFFFu;
    array = deviceArray;
    arraySize = array.size();
    battery = power;
    emit batteryChanged();
    setHasData(true);
    mouseCnt = true;
    emit mouseCntChanged();
    publishAfterRead();
    resumeSavedCrossScreen();
}

// Cross-screen switching chosen in an earlier run, or before the receiver
// went, starts again once the mouse has hosts to switch between; with fewer
// it waits silently for the next read.
void FSwitchFunction::resumeSavedCrossScreen()
{
    if (!hook && arraySize >= 2 && KConfigCommon::instance()->getScreenState())
        startMoveHookFunction();
}

void FSwitchFunction::publishAfterRead()
{
    if (bridge()->clipState()) {
        bridge()->updatAPPdate();
        startLanMode();
    } else {
        startOfflineMode();
    }
}

void FSwitchFunction::slotDevicePower(int power)
{
    if (power == -1) {
        powerTimer.stop();
        powerTimer.setInterval(kFailedPollMs);
        return;
    }
    battery = power;
    emit batteryChanged();
    powerTimer.setInterval(power <= kLowBattery ? kLowBatteryPollMs : kPollMs);
}

void FSwitchFunction::updateCurrentPosition()
{
    if (arraySize > 0 && !array.isEmpty())
        emit sigSetCurrentPosition(quint8(array.at(0)) == currentID, quint8(array.at(array.size() - 1)) == currentID);
    else
        emit sigSetCurrentPosition(false, false);
}

void FSwitchFunction::startOfflineMode()
{
    updateCurrentPosition();
    if (arraySize > 0)
        emit sigUpdateList(array, arraySize, currentID);
    else
        emit sigUpdateList(QByteArray(1, '\0'), 1, 0);
}

void FSwitchFunction::startLanMode()
{
    const auto ownEntry = [this] {
        QMap<int, QStringList> map;
        map.insert(currentID, {bridge()->getLocalIp(), bridge()->getDeviceName()});
        return map;
    };
    if (array.size() < 2) {
        devicePause(kLanPauseMs);
        emit sigUdpateLanList(ownEntry(), 1, currentID, QByteArray(1, char(currentID)));
        return;
    }
    updateCurrentPosition();
    if (devices.size() < 2) {
        devicePause(kLanPauseMs);
        devices = ownEntry();
    }
    emit sigUdpateLanList(devices, arraySize, currentID, array);
}

// ---------------------------------------------------------------- switching

void FSwitchFunction::onSetDeviceID(FHookMouseMove::Direction index, int x, int y)
{
    const int at = array.indexOf(char(currentID));
    int left = -1;
    int right = -1;
    if (at >= 0) {
        if (at > 0)
            left = quint8(array.at(at - 1));
        if (at + 1 < array.size())
            right = quint8(array.at(at + 1));
    }
    qCDebug(lcSwitching).nospace() << "currentX:" << x << "  currentY:" << y;
    int target = -1;
    if (index == FHookMouseMove::Left)
        target = left;
    else if (index == FHookMouseMove::Right)
        target = right;
    if (target < 0)
        return;
    onThreadOf(deviceControl, [&] { deviceControl->switchDevice(target, x, y, 0); });
    const QStringList peer = devices.value(target);
    if (!peer.isEmpty())
        bridge()->sendClipboard(peer.first());
}

std::optional<QPoint> FSwitchFunction::arrivalPoint(const QVector<FScreenInfo> &screens, const QByteArray &ids,
                                                    int current, int x, int y)
{
    const int at = ids.indexOf(char(current));
    if (at < 0 || screens.isEmpty())
        return std::nullopt;
    const bool leftNeighbour = at > 0;
    const bool rightNeighbour = at + 1 < ids.size();
    bool atLeftEdge;
    if (leftNeighbour && rightNeighbour)
        atLeftEdge = x > kLeftEdgeReportX; // it left the sender through its right edge
    else if (leftNeighbour || rightNeighbour)
        atLeftEdge = leftNeighbour;
    else
        return std::nullopt;
    // The outermost screen on that side; the first of several at the same x.
    const FScreenInfo *edge = nullptr;
    for (const FScreenInfo &s : screens) {
        if ((atLeftEdge && s.isLeftmost) || (!atLeftEdge && s.isRightmost)) {
            edge = &s;
            break;
        }
    }
    if (!edge || edge->nativeWidth <= 2 * kArrivalInset + 1 || edge->nativeHeight <= 0)
        return std::nullopt;
    const int px = atLeftEdge ? edge->nativeX + kArrivalInset : edge->nativeX + edge->nativeWidth - 1 - kArrivalInset;
    // The height comes in the sender's units; the sender's geometry is not
    // known here, so it is kept as it is, inside this screen.
    const int py = qBound(edge->nativeY, edge->nativeY + int((y - edge->y) * edge->scale),
                          edge->nativeY + edge->nativeHeight - 1);
    return QPoint(px, py);
}

void FSwitchFunction::onDeviceSwitch(int x, int y)
{
    qCDebug(lcSwitching) << "device Change";
    ++m_arrivals;
    m_lastArrival = QPoint(x, y);
    // The pointer appears at the edge it came through. An absolute move
    // spans the whole desktop in the server's pixels.
    if (const std::optional<QPoint> at = arrivalPoint(m_screens, array, currentID, x, y)) {
        QSize desktop;
        for (const FScreenInfo &s : qAsConst(m_screens))
            desktop = desktop.expandedTo(QSize(s.nativeX + s.nativeWidth, s.nativeY + s.nativeHeight));
        if (desktop.width() > 0 && desktop.height() > 0) {
            const auto scaled = [](int p, int size) { return qint32((qint64(p) * 65536 + size - 1) / size); };
            const platform::ActionResult result = platform::input().send({platform::InputEvent::mouse(
                platform::MouseFlag::Move | platform::MouseFlag::Absolute, 0, scaled(at->x(), desktop.width()),
                scaled(at->y(), desktop.height()))});
            qCInfo(lcSwitching).nospace() << "mouse arrived at x " << x << " y " << y << ", pointer placed at "
                                          << at->x() << "," << at->y() << (result.ok() ? "" : " (not moved)");
        }
    }
    mouseCnt = true;
    emit mouseCntChanged();
    dataRetryTimer.stop();
    powerTimer.stop();
    workState = Reading;
    emit sigGetfullMssage(hasRf);
}

bool FSwitchFunction::startMoveHookFunction()
{
    if (arraySize < 2) {
        emit sigMessage(false, tr("No device can be switched"));
        return false;
    }
    emit sigHookMove();
    hook = true;
    emit hookChanged();
    KConfigCommon::instance()->setScreen(true);
    return true;
}

bool FSwitchFunction::stopMoveHookFunction()
{
    emit sigUnHookMove();
    hook = false;
    emit hookChanged();
    return false;
}

void FSwitchFunction::onDialogStateChange(bool state, short x, short y, int width, int height)
{
    if (state == dialogShown)
        return;
    dialogShown = state;
    if (state)
        emit sigShowDialog(x, y, width, height);
    else
        emit sigHideDialog();
}

// ---------------------------------------------------------------- arrangement

bool FSwitchFunction::writDeviceArray(int first, int second)
{
    if (workState != Idle && workState != Polling)
        return true;
    pendingArray = array;
    const int a = first >= 0 && first <= 0xFF ? pendingArray.indexOf(char(first)) : -1;
    const int b = second >= 0 && second <= 0xFF ? pendingArray.indexOf(char(second)) : -1;
    if (a < 0 || b < 0)
        return false;
    const char held = pendingArray.at(a);
    pendingArray[a] = pendingArray.at(b);
    pendingArray[b] = held;
    emit sigSetArray(pendingArray);
    workState = WritingArray;
    return true;
}

void FSwitchFunction::slotSetArray(bool state, QString msg)
{
    emit sigMessage(state, msg);
    if (workState != WritingArray || state)
        return;
    ++writeRetries;
    if (writeRetries < kMaxArrayWrites) {
        emit sigSetArray(pendingArray);
    } else {
        emit sigMessage(false, tr(""));
        writeRetries = 0;
        workState = Idle;
    }
}

void FSwitchFunction::slotUpdateArray(QByteArray newArray)
{
    writeRetries = 0;
    array = newArray;
    setHasData(true);
    publishAfterRead();
    emit sigMessage(true, tr("Switch succeeded"));
}

void FSwitchFunction::onAddPairID(int id)
{
    pendingId = id;
    if (workState == Idle || workState == Polling)
        emit sigAddID(id, false);
}

void FSwitchFunction::onPairEnd(bool state, int id)
{
    hasData = false;
    emit hasDataChanged();
    if (!state) {
        workState = Reading;
        emit sigGetfullMssage(false);
        return;
    }
    pendingId = id;
    workState = AddingId;
    emit sigAddID(id, false);
}

void FSwitchFunction::onDeleteID(int id)
{
    pendingId = id;
    if (workState == Idle || workState == Polling) {
        emit sigDeleteID(id, false);
        workState = DeletingId;
    }
}

void FSwitchFunction::slotAddArray(bool state, bool onlySet, QString msg)
{
    if (!online || workState != AddingId)
        return;
    if (state) {
        workState = Reading;
        emit sigGetfullMssage(false);
        return;
    }
    emit sigMessage(false, msg);
    emit sigAddID(pendingId, onlySet);
}

void FSwitchFunction::slotDeleteArray(bool state, bool onlySet, QString msg)
{
    if (!online || workState != DeletingId)
        return;
    if (state) {
        workState = Reading;
        emit sigGetfullMssage(false);
        return;
    }
    emit sigMessage(false, msg);
    emit sigDeleteID(pendingId, onlySet);
}

void FSwitchFunction::setWorkStop(bool state)
{
    if (state) {
        dataRetryTimer.stop();
        powerTimer.stop();
        workState = Stopped;
    } else {
        workState = Idle;
    }
}

// ---------------------------------------------------------------- LAN

bool FSwitchFunction::plausibleArray(const QByteArray &ids)
{
    if (ids.size() > 6)
        return false;
    quint8 seen = 0;
    for (char c : ids) {
        const quint8 id = quint8(c);
        if (id > 5 || (seen & (1u << id)))
            return false;
        seen |= quint8(1u << id);
    }
    return true;
}

void FSwitchFunction::onUpdateRFbuffer(uint *buffer, QByteArray deviceArray)
{
    // Comes from a peer on the LAN: only an array that names real slots,
    // each once, may become the one the edges follow and the mouse gets.
    if (!buffer || !plausibleArray(deviceArray)) {
        qCWarning(lcSwitching) << "a peer's device array was ignored: not a list of distinct slots 0-5";
        return;
    }
    std::copy(buffer, buffer + 6, rfBuffer);
    array = deviceArray;
    arraySize = array.size();
    mouseCnt = false;
}

void FSwitchFunction::onNetBuffer(QMap<int, QStringList> buffer, int current)
{
    if (!hasData && !netData) {
        dataRetryTimer.stop();
        workState = Idle;
    }
    netData = true;
    emit netDataChanged();
    currentID = current;
    lanCount = buffer.size();
    if (lanCount < 2)
        bridge()->setNetState(false);
    devices = buffer;
    startLanMode();
}

void FSwitchFunction::onNetArray(QByteArray)
{
    // The device array reaches the peers through the announced buffer.
}

// ---------------------------------------------------------------- getters

int FSwitchFunction::getDevicePID()
{
    return devicePID;
}

uint FSwitchFunction::getDeviceRF()
{
    return deviceRF;
}

QByteArray FSwitchFunction::getDeviceArray()
{
    return array;
}

QByteArray FSwitchFunction::getDeviceRFBuffer()
{
    const QByteArray bytes(reinterpret_cast<const char *>(rfBuffer), sizeof rfBuffer);
    // "Empty": its first six bytes are zero.
    if (bytes.left(6) == QByteArray(6, '\0'))
        return QByteArray();
    return bytes;
}

int FSwitchFunction::getLanDeviceNumber()
{
    return devices.size();
}

int FSwitchFunction::getDeviceNumber()
{
    return arraySize;
}
