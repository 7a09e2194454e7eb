#pragma once

#include "platform/hid/hid_sim.h"
#include "platform/inputdevices/inputdevices_sim.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QVector>
#include <QWaitCondition>

#include <array>
#include <memory>

namespace platform {
class ReceiverFilter;
}

namespace sim {

// Plays the hardware of the ZB310A family: USB receivers, one multi-host mouse
// with six host slots, and the Bluetooth devices of the family.
//
// Receiver (vendor 0x2F1C, product 0x2030 unless chosen otherwise), two USB
// interfaces, each collection one HID path:
//   MI_00        mouse 0x0001/0x0002, unnumbered 7-byte report
//                [buttons, x lo, x hi, y lo, y hi, wheel, AC pan] (Windows length 8)
//   MI_01 Col01  consumer control 0x000C/0x0001, report 3: [03, usage lo, usage hi]
//   MI_01 Col02  system control 0x0001/0x0080, report 4: [04, key]
//   MI_01 Col03  command channel 0xFF00/0x000E, report 0xBA, 32 data bytes each way
//   MI_01 Col04  interrupt channel 0xFF01/0x0000, report 9: [09, x lo, x hi, y lo, y hi, 0, 0, 0]
// The collections come from real report descriptors (receiverDescriptor()),
// parsed by the same parser the Linux backend uses.
//
// Command channel (report 0xBA). The request is an output report [BA, payload..]
// of 33 bytes; the answer is fetched as input report BA, 33 bytes, whose byte 0
// is a status (01 = done) rather than the report ID:
//   A0 81 mode slot FF*8  start pairing            -> 01
//   A1 01                 poll pairing             -> 01 00 (waiting), 01 mode (paired)
//   A1 84                 end pairing              -> 01
//   A7                    status byte              -> 01 status
//   AC                    receiver RF address      -> 01 r3 r2 r1 r0
//   AE 01 / AE 00         device info start / poll -> 01 / 01 model[4] battery slot rf0[4] .. rf5[4]
//   B1 01 / B1 00         matrix start / poll      -> 01 / 01 m0 .. m5
//   B0 d0..d5             write matrix             -> 01
//   B0 3F bits FF*4       clear the slots in bits  -> 01
//   AD xl xh yl yh id r3 r2 r1 r0   switch host (id 0xFF: by RF address); no answer
// Polls of device info and matrix answer all zeros while the mouse is not
// linked to this receiver (it is on another host, or this receiver's address
// is not in its current slot).
//
// It is the hardware behind the simulated hid and input-device backends of
// platform/ (attachToPlatform()), and sends its receivers' mouse and consumer
// reports through the simulated filter driver as the receiver's USB stack does.
//
// Thread-safe: HID calls arrive from worker threads, scripting from any thread.
class DeviceSimulator : public platform::HidModel, public platform::InputDeviceModel
{
    Q_OBJECT
public:
    // Collection indices within a receiver, in path order.
    enum Collection { MouseCollection = 0, ConsumerCollection, SystemCollection, CommandCollection,
                      InterruptCollection, CollectionCount };
    // MouseAndKeyboard: a mouse that also shows up as a keyboard (its extra keys).
    enum class BluetoothKind { Mouse, Keyboard, MouseAndKeyboard };

    // The simulator's own model of the receiver protocol. It does not use
    // platform/receiver/receiverprotocol.h on purpose: written apart from the
    // program's side, it checks that side instead of repeating its mistakes.
    static constexpr quint16 kVendorId = 0x2F1C;
    static constexpr quint16 kProductId = 0x2030;
    static constexpr quint8 kCommandReportId = 0xBA;
    static constexpr quint8 kInterruptReportId = 9;
    static constexpr quint8 kConsumerReportId = 3;
    static constexpr quint8 kSystemReportId = 4;
    static constexpr quint32 kEmptySlot = 0xFFFFFFFF;
    // Reports kept per open handle before the oldest is dropped; Windows'
    // default HID input buffer count.
    static constexpr int kQueueLimit = 32;

    explicit DeviceSimulator(QObject *parent = nullptr);
    // Detaches itself from the platform services first when attached.
    ~DeviceSimulator() override;

    // Makes this simulator the hardware of the process's simulated platform
    // services (platform::simulatedHid(), simulatedInputDevices(), and the
    // filter of simulatedDriverLink()) until detachFromPlatform() or its
    // end. The program must run the simulated profile.
    void attachToPlatform();
    void detachFromPlatform();

    // The filter driver of the receivers' USB stack (null: none): mouse and
    // consumer reports pass through it before any handle sees them.
    void setReceiverFilter(platform::ReceiverFilter *filter);

    // The report descriptor of receiver interface 0 or 1.
    static QByteArray receiverDescriptor(int interfaceNumber);

    // --- receivers ---------------------------------------------------------
    // Adds a receiver with the given RF address; returns its index.
    int addReceiver(quint32 rfAddress, quint16 productId = kProductId, bool plugged = true);
    int receiverCount() const;
    quint32 receiverRf(int receiver) const;
    void plug(int receiver);
    void unplug(int receiver);
    bool isPlugged(int receiver) const;
    // Paths of the receiver's collections, in Collection order.
    QStringList receiverPaths(int receiver) const;

    // --- the mouse ---------------------------------------------------------
    void setSlot(int slot, quint32 rfAddress);
    quint32 slot(int slot) const;
    std::array<quint32, 6> hostSlots() const;
    void setMatrix(const QByteArray &sixBytes);
    QByteArray matrix() const;
    void setBattery(int level);
    int battery() const;
    void setModel(const QByteArray &fourBytes);
    int currentSlot() const;
    // Moves the mouse to a slot as the switch command does: the receiver that
    // holds that slot's address (when plugged) sends interrupt report 9.
    void switchToSlot(int slot, int x = 0, int y = 0);
    // Puts the mouse on a slot without any report (as pairing does).
    void setCurrentSlot(int slot);

    // --- scripted input reports of the mouse (to the receiver it is on) ----
    void setButtons(quint8 buttons);
    void move(int dx, int dy);
    void wheel(int steps);
    void hwheel(int steps);
    void consumerKey(quint16 usage); // 0 = release
    void systemKey(quint8 key);      // 0 = release
    // Any report to any collection of a receiver.
    void sendInputReport(int receiver, Collection collection, const QByteArray &report);

    // --- failures and pairing script --------------------------------------
    void failNextWrites(int receiver, int count);
    void failNextReads(int receiver, int count);
    // The next `count` polls of device info / matrix answer all zeros.
    void zeroNextAnswers(int receiver, int count);
    // Pairing reports success at this poll (1 = the first); -1: never.
    void setPairAfterPolls(int receiver, int polls);
    void setStatusByte(int receiver, quint8 status);
    // The next get-input-report calls of the command channel return these
    // answers (zero-padded to the report length) in order, whatever was asked.
    void queueAnswers(int receiver, const QList<QByteArray> &answers);

    // --- what the receiver was sent ---------------------------------------
    // Every output report that reached the command channel, whole (report ID first).
    QList<QByteArray> requests(int receiver) const;
    void clearRequests(int receiver);
    // The mouse reports receiver R gave the system since the last call, as
    // the system got them (a captured button's bit cleared by the filter
    // driver); the latest kSystemReportsKept.
    static constexpr int kSystemReportsKept = 64;
    QList<QByteArray> takeSystemMouseReports(int receiver);
    // Number of get-input-report calls that reached the command channel.
    int answerCount(int receiver) const;

    // --- Bluetooth devices of the family -----------------------------------
    // Adds a Bluetooth HID device with one collection (mouse 0x0001/0x0002 or
    // keyboard 0x0001/0x0006); ble selects the LE path form. Returns its index.
    int addBluetoothDevice(BluetoothKind kind, quint16 vendorId, quint16 productId, bool ble, bool present = true);
    void setBluetoothPresent(int device, bool present);
    QString bluetoothPath(int device) const;
    struct BluetoothInfo
    {
        BluetoothKind kind;
        quint16 vendorId;
        quint16 productId;
        bool ble;
        bool present;
        QString path;
    };
    QList<BluetoothInfo> bluetoothDevices() const;

    // --- the hardware model of the simulated platform backends -----------
    QVector<platform::HidCollection> collections() const;
    void enumerate(const platform::HidBackend::Visitor &visit) override;
    platform::HidHandle open(const QString &path, platform::HidAccess access, int *error) override;
    // The mouse interface of every plugged receiver, and the present
    // Bluetooth devices (a mouse that also has keys shows up twice, as a
    // mouse and as a keyboard).
    void listInputDevices(QVector<platform::RawInputDevice> *out) const override;

    // Human-readable state for the command line.
    QString describe() const;

    // --- one mouse shared by the simulators of several processes ----------
    // The host owns the mouse; a remote simulator keeps a copy that the host
    // refreshes, forwards what its receivers do to the mouse, and delivers the
    // reports the host sends for its receivers (MouseLink carries all this).
    enum class MouseRole { None, Host, Remote };
    void setMouseRole(MouseRole role);
    // "current battery model matrix slot0 .. slot5", hexadecimal where binary,
    // e.g. "0 80 310a0001 88ffffffffff 11223344 55667788 ffffffff ffffffff ffffffff ffffffff".
    QString mouseState() const;
    bool setMouseState(const QString &state);
    // Delivers a report to the local receivers with this RF address.
    void deliverToRf(quint32 rf, int collection, const QByteArray &report);

Q_SIGNALS:
    // hidChanged (from HidModel): one emission per collection path of a
    // receiver or Bluetooth device that was plugged or unplugged.

    // Mouse sharing (emitted outside the lock, from the thread that acted).
    void mouseStateChanged();                                       // host and remote
    void mouseReport(quint32 rf, int collection, QByteArray report); // host: for remote receivers
    void mouseOperation(QString op);                                 // remote: for the host

private:
    struct Receiver;
    struct Handle;
    struct BtDevice;
    friend class SimHidDevice;

    bool deviceOutput(Handle &h, const quint8 *buf, int length);
    bool deviceOutputLocked(Handle &h, const quint8 *buf, int length);
    void deliverToRfLocked(quint32 rf, int collection, const QByteArray &report);
    void notifyLink();
    bool deviceGetInput(Handle &h, quint8 *buf, int length);
    int deviceRead(Handle &h, quint8 *buf, int capacity);
    void deviceCancel(Handle &h);

    void handleCommand(Receiver &r, const QByteArray &payload); // called locked
    void deliverLocked(int receiver, int collection, const QByteArray &report);
    void mouseReportLocked(int dx, int dy, int wheel, int hwheel);
    void switchLocked(int slot, int x, int y);
    QStringList pathsLocked(int receiver) const;

    mutable QMutex m_lock;
    QWaitCondition m_wake;
    platform::ReceiverFilter *m_filter = nullptr;
    bool m_attached = false;
    QVector<std::shared_ptr<Receiver>> m_receivers;
    QVector<std::shared_ptr<BtDevice>> m_bluetooth;
    QList<std::weak_ptr<Handle>> m_handles;
    QVector<platform::HidCollection> m_layout[2]; // per interface, template records

    std::array<quint32, 6> m_slots;
    QByteArray m_matrix;
    QByteArray m_model;
    int m_battery = 80;
    int m_current = 0;
    quint8 m_buttons = 0;

    struct SharedReport
    {
        quint32 rf;
        int collection;
        QByteArray report;
    };
    MouseRole m_role = MouseRole::None;
    bool m_stateChanged = false;
    QStringList m_outbox;
    QList<SharedReport> m_sharedReports;
};

} // namespace sim
