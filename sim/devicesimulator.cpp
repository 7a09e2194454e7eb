#include "sim/devicesimulator.h"

#include "platform/deviceid/deviceid.h"
#include "platform/driverlink/driverlink_sim.h"
#include "platform/hid/hiddescriptorparser.h"
#include "platform/services.h"

#include <QLoggingCategory>
#include <QQueue>

#include <cerrno>

#include "sim/simlog.h"

namespace sim {

namespace {

// Receiver interface 0: a mouse without report IDs.
const quint8 kMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,             // Mouse, Pointer
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01,             // Buttons 1-5
    0x95, 0x05, 0x75, 0x01, 0x81, 0x02,                                     //   5 x 1 bit
    0x95, 0x01, 0x75, 0x03, 0x81, 0x01,                                     //   padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, // X, Y
    0x75, 0x10, 0x95, 0x02, 0x81, 0x06,                                     //   2 x 16 bit relative
    0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, // Wheel
    0x05, 0x0C, 0x0A, 0x38, 0x02, 0x95, 0x01, 0x81, 0x06,                   // AC Pan
    0xC0, 0xC0,
};

// Receiver interface 1: consumer control, system control, command and interrupt channels.
const quint8 kVendorDescriptor[] = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03,                   // Consumer Control, report 3
    0x15, 0x00, 0x26, 0xFF, 0x7F, 0x19, 0x00, 0x2A, 0xFF, 0x7F,       //   usage 0..0x7FFF
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,                         //   1 x 16 bit array
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x04,                   // System Control, report 4
    0x15, 0x01, 0x25, 0x03, 0x19, 0x81, 0x29, 0x83,                   //   power down, sleep, wake
    0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0,
    0x06, 0x00, 0xFF, 0x09, 0x0E, 0xA1, 0x01, 0x85, 0xBA,             // Vendor 0xFF00/0x0E, report 0xBA
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x20,             //   32 bytes
    0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0,             //   input and output
    0x06, 0x01, 0xFF, 0x09, 0x00, 0xA1, 0x01, 0x85, 0x09,             // Vendor 0xFF01/0x00, report 9
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x07,             //   7 bytes: x, y, 3 reserved
    0x09, 0x01, 0x81, 0x02, 0xC0,
};

// Keyboard collection of the Bluetooth keyboards (boot layout, no report IDs).
const quint8 kKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x08, 0x81, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,
    0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

QVector<platform::HidCollection> parseTemplate(const quint8 *bytes, int size)
{
    const platform::HidDescriptorInfo info =
        platform::HidDescriptorParser::parse(QByteArray(reinterpret_cast<const char *>(bytes), size));
    QVector<platform::HidCollection> out;
    for (const platform::HidTopCollection &top : info.collections) {
        platform::HidCollection c;
        c.caps = top.caps;
        c.featureValueCaps = top.featureValueCaps;
        out.append(c);
    }
    return out;
}

QByteArray bigEndian(quint32 v)
{
    QByteArray b(4, 0);
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

} // namespace

struct DeviceSimulator::Receiver
{
    quint32 rf = 0;
    quint16 productId = kProductId;
    bool plugged = false;
    QByteArray answer = QByteArray(33, 0);
    QList<QByteArray> requests;
    // The latest mouse reports the system got (after the filter driver).
    QList<QByteArray> systemMouseReports;
    int answers = 0;
    int failWrites = 0;
    int failReads = 0;
    int zeroAnswers = 0;
    bool pairing = false;
    bool paired = false; // answered by every poll until pairing ends
    int pairMode = 1;
    int pairSlot = 0;
    int polls = 0;
    int pairAfter = 3;
    quint8 status = 0;
    QList<QByteArray> queuedAnswers;
};

struct DeviceSimulator::BtDevice
{
    BluetoothKind kind = BluetoothKind::Mouse;
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool ble = true;
    bool present = false;
};

struct DeviceSimulator::Handle
{
    int receiver = -1;  // -1 for a Bluetooth device
    int bluetooth = -1;
    int collection = 0;
    platform::HidAccess access = platform::HidAccess::Query;
    platform::HidCaps caps;
    QQueue<QByteArray> queue;
    bool cancelled = false;
    bool dead = false;
};

// One open handle; forwards to the simulator, which must outlive it.
class SimHidDevice : public platform::HidDevice
{
public:
    SimHidDevice(DeviceSimulator *sim, std::shared_ptr<DeviceSimulator::Handle> h) : m_sim(sim), m_h(std::move(h)) {}
    bool getInputReport(quint8 *buf, int length) override { return m_sim->deviceGetInput(*m_h, buf, length); }
    bool setOutputReport(const quint8 *buf, int length) override { return m_sim->deviceOutput(*m_h, buf, length); }
    int read(quint8 *buf, int capacity) override { return m_sim->deviceRead(*m_h, buf, capacity); }
    void cancelRead() override { m_sim->deviceCancel(*m_h); }

private:
    DeviceSimulator *m_sim;
    std::shared_ptr<DeviceSimulator::Handle> m_h;
};

DeviceSimulator::DeviceSimulator(QObject *parent) : HidModel(parent)
{
    m_slots.fill(kEmptySlot);
    m_matrix = QByteArray(6, char(0xFF));
    m_model = QByteArray::fromHex("310a0001");
    m_layout[0] = parseTemplate(kMouseDescriptor, sizeof kMouseDescriptor);
    m_layout[1] = parseTemplate(kVendorDescriptor, sizeof kVendorDescriptor);
}

DeviceSimulator::~DeviceSimulator()
{
    detachFromPlatform();
}

void DeviceSimulator::attachToPlatform()
{
    platform::simulatedHid().setModel(this);
    platform::simulatedInputDevices().setModel(this);
    setReceiverFilter(&platform::simulatedDriverLink());
    m_attached = true;
}

void DeviceSimulator::detachFromPlatform()
{
    if (!m_attached)
        return;
    m_attached = false;
    setReceiverFilter(nullptr);
    // Other hardware may have been attached since.
    if (platform::simulatedHid().model() == this)
        platform::simulatedHid().setModel(nullptr);
    if (platform::simulatedInputDevices().model() == this)
        platform::simulatedInputDevices().setModel(nullptr);
}

void DeviceSimulator::setReceiverFilter(platform::ReceiverFilter *filter)
{
    QMutexLocker locker(&m_lock);
    m_filter = filter;
}

QByteArray DeviceSimulator::receiverDescriptor(int interfaceNumber)
{
    if (interfaceNumber == 0)
        return QByteArray(reinterpret_cast<const char *>(kMouseDescriptor), sizeof kMouseDescriptor);
    return QByteArray(reinterpret_cast<const char *>(kVendorDescriptor), sizeof kVendorDescriptor);
}

// ---------------------------------------------------------------- receivers

int DeviceSimulator::addReceiver(quint32 rfAddress, quint16 productId, bool plugged)
{
    int index;
    {
        QMutexLocker locker(&m_lock);
        auto r = std::make_shared<Receiver>();
        r->rf = rfAddress;
        r->productId = productId;
        m_receivers.append(r);
        index = m_receivers.size() - 1;
    }
    if (plugged)
        plug(index);
    return index;
}

int DeviceSimulator::receiverCount() const
{
    QMutexLocker locker(&m_lock);
    return m_receivers.size();
}

quint32 DeviceSimulator::receiverRf(int receiver) const
{
    QMutexLocker locker(&m_lock);
    return receiver >= 0 && receiver < m_receivers.size() ? m_receivers[receiver]->rf : 0;
}

QStringList DeviceSimulator::pathsLocked(int receiver) const
{
    const Receiver &r = *m_receivers[receiver];
    const QString base = QStringLiteral("sim:receiver%1#VID_%2&PID_%3")
                             .arg(receiver)
                             .arg(QString::number(kVendorId, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                             .arg(QString::number(r.productId, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    QStringList paths{base + QStringLiteral("&MI_00")};
    for (int i = 0; i < m_layout[1].size(); ++i)
        paths << base + QStringLiteral("&MI_01&Col%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return paths;
}

QStringList DeviceSimulator::receiverPaths(int receiver) const
{
    QMutexLocker locker(&m_lock);
    if (receiver < 0 || receiver >= m_receivers.size())
        return {};
    return pathsLocked(receiver);
}

void DeviceSimulator::plug(int receiver)
{
    QStringList paths;
    {
        QMutexLocker locker(&m_lock);
        if (receiver < 0 || receiver >= m_receivers.size() || m_receivers[receiver]->plugged)
            return;
        m_receivers[receiver]->plugged = true;
        paths = pathsLocked(receiver);
    }
    qCDebug(lcSim) << "receiver" << receiver << "plugged";
    for (const QString &p : qAsConst(paths))
        Q_EMIT hidChanged(true, p);
}

void DeviceSimulator::unplug(int receiver)
{
    QStringList paths;
    {
        QMutexLocker locker(&m_lock);
        if (receiver < 0 || receiver >= m_receivers.size() || !m_receivers[receiver]->plugged)
            return;
        Receiver &r = *m_receivers[receiver];
        r.plugged = false;
        r.pairing = false;
        for (const std::weak_ptr<Handle> &w : qAsConst(m_handles))
            if (auto h = w.lock(); h && h->receiver == receiver)
                h->dead = true;
        m_wake.wakeAll();
        paths = pathsLocked(receiver);
    }
    qCDebug(lcSim) << "receiver" << receiver << "unplugged";
    for (const QString &p : qAsConst(paths))
        Q_EMIT hidChanged(false, p);
}

bool DeviceSimulator::isPlugged(int receiver) const
{
    QMutexLocker locker(&m_lock);
    return receiver >= 0 && receiver < m_receivers.size() && m_receivers[receiver]->plugged;
}

// ------------------------------------------------------------------ mouse

void DeviceSimulator::setSlot(int slot, quint32 rfAddress)
{
    {
        QMutexLocker locker(&m_lock);
        if (slot >= 0 && slot < 6)
            m_slots[size_t(slot)] = rfAddress;
        m_stateChanged = true;
    }
    notifyLink();
}

quint32 DeviceSimulator::slot(int slot) const
{
    QMutexLocker locker(&m_lock);
    return slot >= 0 && slot < 6 ? m_slots[size_t(slot)] : kEmptySlot;
}

std::array<quint32, 6> DeviceSimulator::hostSlots() const
{
    QMutexLocker locker(&m_lock);
    return m_slots;
}

void DeviceSimulator::setMatrix(const QByteArray &sixBytes)
{
    {
        QMutexLocker locker(&m_lock);
        m_matrix = sixBytes.left(6).leftJustified(6, char(0xFF));
        m_stateChanged = true;
    }
    notifyLink();
}

QByteArray DeviceSimulator::matrix() const
{
    QMutexLocker locker(&m_lock);
    return m_matrix;
}

void DeviceSimulator::setBattery(int level)
{
    {
        QMutexLocker locker(&m_lock);
        m_battery = qBound(0, level, 100);
        m_stateChanged = true;
    }
    notifyLink();
}

int DeviceSimulator::battery() const
{
    QMutexLocker locker(&m_lock);
    return m_battery;
}

void DeviceSimulator::setModel(const QByteArray &fourBytes)
{
    QMutexLocker locker(&m_lock);
    m_model = fourBytes.left(4).leftJustified(4, '\0');
}

int DeviceSimulator::currentSlot() const
{
    QMutexLocker locker(&m_lock);
    return m_current;
}

void DeviceSimulator::switchToSlot(int slot, int x, int y)
{
    {
        QMutexLocker locker(&m_lock);
        switchLocked(slot, x, y);
    }
    notifyLink();
}

void DeviceSimulator::switchLocked(int slot, int x, int y)
{
    if (slot < 0 || slot >= 6)
        return;
    m_current = slot;
    m_buttons = 0;
    m_stateChanged = true;
    if (m_role == MouseRole::Remote) {
        // The mouse lives in the host process, which announces the arrival.
        m_outbox << QStringLiteral("switch %1 %2 %3").arg(slot).arg(x).arg(y);
        return;
    }
    const quint32 rf = m_slots[size_t(slot)];
    if (rf == kEmptySlot)
        return;
    QByteArray report(8, 0);
    report[0] = char(kInterruptReportId);
    report[1] = char(x & 0xFF);
    report[2] = char((x >> 8) & 0xFF);
    report[3] = char(y & 0xFF);
    report[4] = char((y >> 8) & 0xFF);
    deliverToRfLocked(rf, InterruptCollection, report);
}

void DeviceSimulator::deliverToRfLocked(quint32 rf, int collection, const QByteArray &report)
{
    for (int i = 0; i < m_receivers.size(); ++i)
        if (m_receivers[i]->plugged && m_receivers[i]->rf == rf)
            deliverLocked(i, collection, report);
    if (m_role == MouseRole::Host)
        m_sharedReports.append({rf, collection, report});
}

void DeviceSimulator::deliverToRf(quint32 rf, int collection, const QByteArray &report)
{
    QMutexLocker locker(&m_lock);
    for (int i = 0; i < m_receivers.size(); ++i)
        if (m_receivers[i]->plugged && m_receivers[i]->rf == rf)
            deliverLocked(i, collection, report);
}

void DeviceSimulator::notifyLink()
{
    QStringList outbox;
    QList<SharedReport> reports;
    bool changed;
    MouseRole role;
    {
        QMutexLocker locker(&m_lock);
        outbox.swap(m_outbox);
        reports.swap(m_sharedReports);
        changed = m_stateChanged;
        m_stateChanged = false;
        role = m_role;
    }
    if (role == MouseRole::None)
        return;
    for (const QString &op : qAsConst(outbox))
        Q_EMIT mouseOperation(op);
    for (const SharedReport &r : qAsConst(reports))
        Q_EMIT mouseReport(r.rf, r.collection, r.report);
    if (changed)
        Q_EMIT mouseStateChanged();
}

void DeviceSimulator::setMouseRole(MouseRole role)
{
    QMutexLocker locker(&m_lock);
    m_role = role;
}

QString DeviceSimulator::mouseState() const
{
    QMutexLocker locker(&m_lock);
    QStringList slotTexts;
    for (quint32 v : m_slots)
        slotTexts << QString::number(v, 16);
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(m_current)
        .arg(m_battery)
        .arg(QString::fromLatin1(m_model.toHex()))
        .arg(QString::fromLatin1(m_matrix.toHex()))
        .arg(slotTexts.join(QLatin1Char(' ')));
}

bool DeviceSimulator::setMouseState(const QString &state)
{
    const QStringList w = state.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() != 10)
        return false;
    QMutexLocker locker(&m_lock);
    bool ok = true;
    std::array<quint32, 6> slotValues;
    for (int i = 0; i < 6 && ok; ++i)
        slotValues[size_t(i)] = w[4 + i].toUInt(&ok, 16);
    const int current = w[0].toInt();
    if (!ok || current < 0 || current > 5 || w[2].size() != 8 || w[3].size() != 12)
        return false;
    m_current = current;
    m_battery = qBound(0, w[1].toInt(), 100);
    m_model = QByteArray::fromHex(w[2].toLatin1());
    m_matrix = QByteArray::fromHex(w[3].toLatin1());
    m_slots = slotValues;
    return true;
}

void DeviceSimulator::setCurrentSlot(int slot)
{
    {
        QMutexLocker locker(&m_lock);
        if (slot < 0 || slot >= 6)
            return;
        m_current = slot;
        m_stateChanged = true;
    }
    notifyLink();
}

void DeviceSimulator::mouseReportLocked(int dx, int dy, int wheelSteps, int hwheelSteps)
{
    QByteArray report(7, 0);
    report[0] = char(m_buttons);
    report[1] = char(dx & 0xFF);
    report[2] = char((dx >> 8) & 0xFF);
    report[3] = char(dy & 0xFF);
    report[4] = char((dy >> 8) & 0xFF);
    report[5] = char(qint8(qBound(-127, wheelSteps, 127)));
    report[6] = char(qint8(qBound(-127, hwheelSteps, 127)));
    deliverToRfLocked(m_slots[size_t(m_current)], MouseCollection, report);
}

void DeviceSimulator::setButtons(quint8 buttons)
{
    {
        QMutexLocker locker(&m_lock);
        m_buttons = buttons & 0x1F;
        mouseReportLocked(0, 0, 0, 0);
    }
    notifyLink();
}

void DeviceSimulator::move(int dx, int dy)
{
    {
        QMutexLocker locker(&m_lock);
        mouseReportLocked(dx, dy, 0, 0);
    }
    notifyLink();
}

void DeviceSimulator::wheel(int steps)
{
    {
        QMutexLocker locker(&m_lock);
        mouseReportLocked(0, 0, steps, 0);
    }
    notifyLink();
}

void DeviceSimulator::hwheel(int steps)
{
    {
        QMutexLocker locker(&m_lock);
        mouseReportLocked(0, 0, 0, steps);
    }
    notifyLink();
}

void DeviceSimulator::consumerKey(quint16 usage)
{
    {
        QMutexLocker locker(&m_lock);
        QByteArray report(3, 0);
        report[0] = char(kConsumerReportId);
        report[1] = char(usage & 0xFF);
        report[2] = char(usage >> 8);
        deliverToRfLocked(m_slots[size_t(m_current)], ConsumerCollection, report);
    }
    notifyLink();
}

void DeviceSimulator::systemKey(quint8 key)
{
    {
        QMutexLocker locker(&m_lock);
        deliverToRfLocked(m_slots[size_t(m_current)], SystemCollection,
                          QByteArray(1, char(kSystemReportId)) + char(key));
    }
    notifyLink();
}

void DeviceSimulator::sendInputReport(int receiver, Collection collection, const QByteArray &report)
{
    QMutexLocker locker(&m_lock);
    if (receiver >= 0 && receiver < m_receivers.size() && m_receivers[receiver]->plugged)
        deliverLocked(receiver, collection, report);
}

void DeviceSimulator::deliverLocked(int receiver, int collection, const QByteArray &transfer)
{
    // The filter driver sits below the system in the receiver's USB stack:
    // what it captures never reaches a handle.
    const QByteArray report = m_filter && (collection == MouseCollection || collection == ConsumerCollection)
                                  ? m_filter->deliverReport(transfer)
                                  : transfer;
    if (collection == MouseCollection && receiver >= 0 && receiver < m_receivers.size()) {
        QList<QByteArray> &seen = m_receivers[receiver]->systemMouseReports;
        if (seen.size() >= kSystemReportsKept)
            seen.removeFirst();
        seen.append(report);
    }
    for (const std::weak_ptr<Handle> &w : qAsConst(m_handles)) {
        auto h = w.lock();
        if (!h || h->dead || h->receiver != receiver || h->collection != collection
            || h->access == platform::HidAccess::Query)
            continue;
        if (h->queue.size() >= kQueueLimit)
            h->queue.dequeue();
        h->queue.enqueue(report);
    }
    m_wake.wakeAll();
}

// ------------------------------------------------------- failures, pairing

#define SIM_RECEIVER_OR_RETURN(i)                                                                  \
    QMutexLocker locker(&m_lock);                                                                  \
    if ((i) < 0 || (i) >= m_receivers.size())                                                      \
        return;                                                                                    \
    Receiver &r = *m_receivers[i]

void DeviceSimulator::failNextWrites(int receiver, int count)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.failWrites = qMax(0, count);
}

void DeviceSimulator::failNextReads(int receiver, int count)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.failReads = qMax(0, count);
}

void DeviceSimulator::zeroNextAnswers(int receiver, int count)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.zeroAnswers = qMax(0, count);
}

void DeviceSimulator::setPairAfterPolls(int receiver, int polls)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.pairAfter = polls;
}

void DeviceSimulator::setStatusByte(int receiver, quint8 status)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.status = status;
}

void DeviceSimulator::queueAnswers(int receiver, const QList<QByteArray> &answers)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.queuedAnswers += answers;
}

void DeviceSimulator::clearRequests(int receiver)
{
    SIM_RECEIVER_OR_RETURN(receiver);
    r.requests.clear();
    r.answers = 0;
}

QList<QByteArray> DeviceSimulator::takeSystemMouseReports(int receiver)
{
    QMutexLocker locker(&m_lock);
    if (receiver < 0 || receiver >= m_receivers.size())
        return {};
    QList<QByteArray> out;
    out.swap(m_receivers[receiver]->systemMouseReports);
    return out;
}

QList<QByteArray> DeviceSimulator::requests(int receiver) const
{
    QMutexLocker locker(&m_lock);
    return receiver >= 0 && receiver < m_receivers.size() ? m_receivers[receiver]->requests : QList<QByteArray>();
}

int DeviceSimulator::answerCount(int receiver) const
{
    QMutexLocker locker(&m_lock);
    return receiver >= 0 && receiver < m_receivers.size() ? m_receivers[receiver]->answers : 0;
}

// ----------------------------------------------------------- Bluetooth

int DeviceSimulator::addBluetoothDevice(BluetoothKind kind, quint16 vendorId, quint16 productId, bool ble,
                                        bool present)
{
    int index;
    {
        QMutexLocker locker(&m_lock);
        auto d = std::make_shared<BtDevice>();
        d->kind = kind;
        d->vendorId = vendorId;
        d->productId = productId;
        d->ble = ble;
        m_bluetooth.append(d);
        index = m_bluetooth.size() - 1;
    }
    if (present)
        setBluetoothPresent(index, true);
    return index;
}

QString DeviceSimulator::bluetoothPath(int device) const
{
    QMutexLocker locker(&m_lock);
    if (device < 0 || device >= m_bluetooth.size())
        return {};
    const BtDevice &d = *m_bluetooth[device];
    if (d.ble)
        return QStringLiteral("sim:bluetooth%1#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02%2_PID&%3")
            .arg(device)
            .arg(d.vendorId, 4, 16, QLatin1Char('0'))
            .arg(d.productId, 4, 16, QLatin1Char('0'));
    return QStringLiteral("sim:bluetooth%1#{00001124-0000-1000-8000-00805f9b34fb}_Dev_VID&0002%2_PID&%3")
        .arg(device)
        .arg(d.vendorId, 4, 16, QLatin1Char('0'))
        .arg(d.productId, 4, 16, QLatin1Char('0'));
}

void DeviceSimulator::setBluetoothPresent(int device, bool present)
{
    {
        QMutexLocker locker(&m_lock);
        if (device < 0 || device >= m_bluetooth.size() || m_bluetooth[device]->present == present)
            return;
        m_bluetooth[device]->present = present;
        if (!present) {
            for (const std::weak_ptr<Handle> &w : qAsConst(m_handles))
                if (auto h = w.lock(); h && h->bluetooth == device)
                    h->dead = true;
            m_wake.wakeAll();
        }
    }
    Q_EMIT hidChanged(present, bluetoothPath(device));
}

QList<DeviceSimulator::BluetoothInfo> DeviceSimulator::bluetoothDevices() const
{
    QList<BluetoothInfo> out;
    int count;
    {
        QMutexLocker locker(&m_lock);
        count = m_bluetooth.size();
    }
    for (int i = 0; i < count; ++i) {
        const QString path = bluetoothPath(i);
        QMutexLocker locker(&m_lock);
        const BtDevice &d = *m_bluetooth[i];
        out.append({d.kind, d.vendorId, d.productId, d.ble, d.present, path});
    }
    return out;
}

// ------------------------------------------ hardware of the platform backends

QVector<platform::HidCollection> DeviceSimulator::collections() const
{
    QVector<platform::HidCollection> out;
    QMutexLocker locker(&m_lock);
    for (int i = 0; i < m_receivers.size(); ++i) {
        const Receiver &r = *m_receivers[i];
        if (!r.plugged)
            continue;
        const QStringList paths = pathsLocked(i);
        int k = 0;
        for (int itf = 0; itf < 2; ++itf) {
            for (platform::HidCollection c : m_layout[itf]) {
                c.path = paths[k++];
                c.vendorId = kVendorId;
                c.productId = r.productId;
                c.versionNumber = 0x0100;
                c.productString = QStringLiteral("ZB310A Receiver");
                out.append(c);
            }
        }
    }
    locker.unlock();
    const QList<BluetoothInfo> bt = bluetoothDevices();
    for (const BluetoothInfo &d : bt) {
        if (!d.present)
            continue;
        platform::HidCollection c = d.kind != BluetoothKind::Keyboard
                                        ? m_layout[0].first()
                                        : parseTemplate(kKeyboardDescriptor, sizeof kKeyboardDescriptor).first();
        c.path = d.path;
        c.vendorId = d.vendorId;
        c.productId = d.productId;
        c.productString = d.kind != BluetoothKind::Keyboard ? QStringLiteral("ZB310A Mouse")
                                                            : QStringLiteral("ZB310A Keyboard");
        out.append(c);
    }
    return out;
}

void DeviceSimulator::enumerate(const platform::HidBackend::Visitor &visit)
{
    for (const platform::HidCollection &c : collections())
        if (!visit(c, platform::HidDescribeFailure::None))
            return;
}

void DeviceSimulator::listInputDevices(QVector<platform::RawInputDevice> *out) const
{
    using platform::RawInputDevice;
    for (int r = 0; r < receiverCount(); ++r) {
        if (!isPlugged(r))
            continue;
        const QStringList paths = receiverPaths(r);
        RawInputDevice mouse;
        mouse.type = RawInputDevice::Mouse;
        mouse.name = paths.value(MouseCollection);
        mouse.bus = platform::kBusUsb;
        mouse.vendorId = kVendorId;
        mouse.productId = kProductId;
        out->append(mouse);
        RawInputDevice keys = mouse;
        keys.type = RawInputDevice::Hid;
        keys.name = paths.value(ConsumerCollection);
        out->append(keys);
    }
    for (const BluetoothInfo &b : bluetoothDevices()) {
        if (!b.present)
            continue;
        RawInputDevice d;
        d.name = b.path;
        d.bus = platform::kBusBluetooth;
        d.vendorId = b.vendorId;
        d.productId = b.productId;
        if (b.kind != BluetoothKind::Keyboard) {
            d.type = RawInputDevice::Mouse;
            out->append(d);
        }
        if (b.kind != BluetoothKind::Mouse) {
            d.type = RawInputDevice::Keyboard;
            out->append(d);
        }
    }
}

platform::HidHandle DeviceSimulator::open(const QString &path, platform::HidAccess access, int *error)
{
    const QVector<platform::HidCollection> present = collections();
    QMutexLocker locker(&m_lock);
    for (const platform::HidCollection &c : present) {
        if (c.path != path)
            continue;
        auto h = std::make_shared<Handle>();
        h->access = access;
        h->caps = c.caps;
        if (path.startsWith(QStringLiteral("sim:receiver"))) {
            h->receiver = path.midRef(12, path.indexOf(QLatin1Char('#')) - 12).toInt();
            h->collection = pathsLocked(h->receiver).indexOf(path);
        } else {
            h->bluetooth = path.midRef(13, path.indexOf(QLatin1Char('#')) - 13).toInt();
        }
        // Forget handles that were closed.
        for (auto it = m_handles.begin(); it != m_handles.end();)
            it = it->expired() ? m_handles.erase(it) : it + 1;
        m_handles.append(h);
        return std::make_shared<SimHidDevice>(this, h);
    }
    if (error)
        *error = ENOENT;
    return {};
}

bool DeviceSimulator::deviceOutput(Handle &h, const quint8 *buf, int length)
{
    const bool ok = deviceOutputLocked(h, buf, length);
    notifyLink();
    return ok;
}

bool DeviceSimulator::deviceOutputLocked(Handle &h, const quint8 *buf, int length)
{
    QMutexLocker locker(&m_lock);
    if (h.dead || h.access != platform::HidAccess::ReadWrite || h.receiver < 0
        || length != h.caps.OutputReportByteLength || length < 1)
        return false;
    Receiver &r = *m_receivers[h.receiver];
    if (r.failWrites > 0) {
        --r.failWrites;
        return false;
    }
    const QByteArray report(reinterpret_cast<const char *>(buf), length);
    if (h.collection != CommandCollection || buf[0] != kCommandReportId)
        return false;
    r.requests.append(report);
    handleCommand(r, report.mid(1));
    return true;
}

bool DeviceSimulator::deviceGetInput(Handle &h, quint8 *buf, int length)
{
    QMutexLocker locker(&m_lock);
    if (h.dead || h.access == platform::HidAccess::Query || h.receiver < 0
        || length != h.caps.InputReportByteLength || length < 1)
        return false;
    Receiver &r = *m_receivers[h.receiver];
    if (h.collection != CommandCollection || buf[0] != kCommandReportId)
        return false;
    ++r.answers;
    if (r.failReads > 0) {
        --r.failReads;
        return false;
    }
    const QByteArray answer = r.queuedAnswers.isEmpty() ? r.answer : r.queuedAnswers.takeFirst().leftJustified(33, '\0');
    memcpy(buf, answer.constData(), size_t(qMin(length, answer.size())));
    return true;
}

int DeviceSimulator::deviceRead(Handle &h, quint8 *buf, int capacity)
{
    QMutexLocker locker(&m_lock);
    while (!h.cancelled && !h.dead && h.queue.isEmpty())
        m_wake.wait(&m_lock);
    if (h.cancelled || h.dead || h.access == platform::HidAccess::Query)
        return -1;
    const QByteArray report = h.queue.dequeue();
    const int n = qMin(capacity, report.size());
    memcpy(buf, report.constData(), size_t(n));
    return n;
}

void DeviceSimulator::deviceCancel(Handle &h)
{
    QMutexLocker locker(&m_lock);
    h.cancelled = true;
    m_wake.wakeAll();
}

void DeviceSimulator::handleCommand(Receiver &r, const QByteArray &payload)
{
    auto byte = [&payload](int i) { return i < payload.size() ? quint8(payload[i]) : quint8(0); };
    QByteArray answer(33, 0);
    answer[0] = 1;
    const bool linked = m_slots[size_t(m_current)] == r.rf;
    switch (byte(0)) {
    case 0xA0: // start pairing
        r.pairing = true;
        r.paired = false;
        r.pairMode = byte(2) == 1 ? 1 : 2;
        r.pairSlot = byte(3);
        r.polls = 0;
        break;
    case 0xA1:
        if (byte(1) == 0x01 && r.pairing) {
            ++r.polls;
            if (r.paired) {
                answer[1] = char(r.pairMode);
            } else if (r.pairAfter >= 0 && r.polls >= r.pairAfter) {
                r.paired = true;
                if (r.pairSlot < 6) {
                    m_slots[size_t(r.pairSlot)] = r.rf;
                    m_current = r.pairSlot;
                    m_stateChanged = true;
                    m_outbox << QStringLiteral("pair %1 %2").arg(r.pairSlot).arg(r.rf, 0, 16);
                }
                answer[1] = char(r.pairMode);
            }
        } else if (byte(1) == 0x84) {
            r.pairing = false;
            r.paired = false;
        }
        break;
    case 0xA7:
        answer[1] = char(r.status);
        break;
    case 0xAC:
        answer.replace(1, 4, bigEndian(r.rf));
        break;
    case 0xAE:
        if (byte(1) == 0x00) {
            if (r.zeroAnswers > 0) {
                --r.zeroAnswers;
                answer.fill(0, 31);
                answer[0] = 1;
            } else if (linked) {
                answer.replace(1, 4, m_model);
                answer[5] = char(m_battery);
                answer[6] = char(m_current);
                for (int i = 0; i < 6; ++i)
                    answer.replace(7 + 4 * i, 4, bigEndian(m_slots[size_t(i)]));
            }
        }
        break;
    case 0xB1:
        if (byte(1) == 0x00) {
            if (r.zeroAnswers > 0)
                --r.zeroAnswers;
            else if (linked)
                answer.replace(1, 6, m_matrix);
        }
        break;
    case 0xB0:
        if (byte(1) == 0x3F) {
            for (int i = 0; i < 6; ++i)
                if (byte(2) & (1 << i))
                    m_slots[size_t(i)] = kEmptySlot;
            m_outbox << QStringLiteral("clear %1").arg(byte(2));
        } else {
            m_matrix = payload.mid(1, 6);
            m_outbox << QStringLiteral("matrix %1").arg(QString::fromLatin1(m_matrix.toHex()));
        }
        m_stateChanged = true;
        break;
    case 0xAD: {
        const int x = byte(1) | byte(2) << 8;
        const int y = byte(3) | byte(4) << 8;
        int target = byte(5);
        if (target == 0xFF) {
            const quint32 rf = quint32(byte(6)) << 24 | quint32(byte(7)) << 16 | quint32(byte(8)) << 8 | byte(9);
            target = -1;
            for (int i = 0; i < 6; ++i)
                if (m_slots[size_t(i)] == rf)
                    target = i;
        }
        switchLocked(target, x, y);
        return; // no answer: the previous one stays
    }
    default:
        answer[0] = 0;
        break;
    }
    r.answer = answer;
}

QString DeviceSimulator::describe() const
{
    QMutexLocker locker(&m_lock);
    QStringList lines;
    for (int i = 0; i < m_receivers.size(); ++i) {
        const Receiver &r = *m_receivers[i];
        lines << QStringLiteral("receiver %1: rf %2 pid %3 %4%5")
                     .arg(i)
                     .arg(r.rf, 8, 16, QLatin1Char('0'))
                     .arg(r.productId, 4, 16, QLatin1Char('0'))
                     .arg(r.plugged ? QStringLiteral("plugged") : QStringLiteral("unplugged"))
                     .arg(r.pairing ? QStringLiteral(" pairing") : QString());
    }
    QStringList slotTexts;
    for (quint32 s : m_slots)
        slotTexts << QStringLiteral("%1").arg(s, 8, 16, QLatin1Char('0'));
    lines << QStringLiteral("mouse: slot %1 battery %2 matrix %3 slots %4")
                 .arg(m_current)
                 .arg(m_battery)
                 .arg(QString::fromLatin1(m_matrix.toHex(' ')))
                 .arg(slotTexts.join(QLatin1Char(' ')));
    for (int i = 0; i < m_bluetooth.size(); ++i) {
        const BtDevice &d = *m_bluetooth[i];
        lines << QStringLiteral("bluetooth %1: %2 %3:%4 %5 %6")
                     .arg(i)
                     .arg(d.kind == BluetoothKind::Mouse      ? QStringLiteral("mouse")
                          : d.kind == BluetoothKind::Keyboard ? QStringLiteral("keyboard")
                                                              : QStringLiteral("mouse+keyboard"))
                     .arg(d.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(d.productId, 4, 16, QLatin1Char('0'))
                     .arg(d.ble ? QStringLiteral("le") : QStringLiteral("classic"))
                     .arg(d.present ? QStringLiteral("present") : QStringLiteral("absent"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace sim
