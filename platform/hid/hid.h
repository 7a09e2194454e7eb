#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace platform {

// Capabilities of one top-level HID collection, in the form Windows' HIDP_CAPS
// gives them (the device code is written against those field names).
// Report byte lengths include the report-ID byte, also when the device uses no
// report IDs, and are 0 for a report kind the collection lacks.
struct HidCaps
{
    quint16 Usage = 0;
    quint16 UsagePage = 0;
    quint16 InputReportByteLength = 0;
    quint16 OutputReportByteLength = 0;
    quint16 FeatureReportByteLength = 0;
    quint16 NumberLinkCollectionNodes = 0;
    quint16 NumberInputButtonCaps = 0;
    quint16 NumberInputValueCaps = 0;
    quint16 NumberInputDataIndices = 0;
    quint16 NumberOutputButtonCaps = 0;
    quint16 NumberOutputValueCaps = 0;
    quint16 NumberOutputDataIndices = 0;
    quint16 NumberFeatureButtonCaps = 0;
    quint16 NumberFeatureValueCaps = 0;
    quint16 NumberFeatureDataIndices = 0;
};

// One value capability (HIDP_VALUE_CAPS): a non-constant variable field wider
// than one bit.
struct HidValueCaps
{
    quint16 UsagePage = 0;
    quint8 ReportID = 0;
    quint16 LinkCollection = 0;
    quint16 BitSize = 0;
    quint16 ReportCount = 0;
    qint32 LogicalMin = 0;
    qint32 LogicalMax = 0;
    qint32 PhysicalMin = 0;
    qint32 PhysicalMax = 0;
    bool IsRange = false;
    quint16 UsageMin = 0; // the usage when IsRange is false
    quint16 UsageMax = 0;
    quint16 DataIndexMin = 0;
    quint16 DataIndexMax = 0;
};

// Everything enumeration tells about one top-level collection.
//
// Paths carry the Windows hardware-ID tokens so that substring rules written
// for Windows paths work unchanged, e.g.
//   "hidraw:/dev/hidraw3#VID_2F1C&PID_2030&MI_01&Col03"        (USB, Linux)
//   "sim:receiver0#VID_2F1C&PID_2030&MI_00"                     (simulator)
//   "hidraw:/dev/hidraw5#{00001812-0000-1000-8000-00805f9b34fb}_Dev_VID&02000e_PID&3412&Col01"
// "&ColNN" (decimal, from 01) appears only when the interface has more than one
// top-level collection; "MI_NN" only for interfaces of composite USB devices.
struct HidCollection
{
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 versionNumber = 0;
    QString productString; // as the device reports it
    HidCaps caps;
    QVector<HidValueCaps> featureValueCaps; // in descriptor order
};

// Why an interface could not be described during enumeration.
enum class HidDescribeFailure {
    None,
    Open,        // could not be opened for query
    Attributes,  // vendor/product/version unreadable
    Descriptor,  // report descriptor unreadable or rejected
};

// An open handle on one collection. All calls block; they are made from worker
// threads. read() and cancelRead() may be called from different threads.
class HidDevice
{
public:
    virtual ~HidDevice() = default;

    // buf[0] holds the report ID on entry; on success buf holds `length` bytes
    // as the device returned them, the report-ID position first.
    virtual bool getInputReport(quint8 *buf, int length) = 0;

    // buf[0] is the report ID, then the data; `length` bytes are sent.
    virtual bool setOutputReport(const quint8 *buf, int length) = 0;

    // Waits for the next input report of this collection and copies it (as the
    // device sent it: report ID first when the device numbers its reports).
    // Returns its length, or -1 when the device failed or went away, or when
    // cancelRead() was called (before or during the wait).
    virtual int read(quint8 *buf, int capacity) = 0;

    // Ends a blocked read() at once and makes every later read() fail.
    virtual void cancelRead() = 0;
};

using HidHandle = std::shared_ptr<HidDevice>;

enum class HidAccess {
    Query,     // attributes only; succeeds also for devices held by the system
    Read,
    ReadWrite,
};

// The HID service of the platform. enumerate() and open() are thread-safe.
class HidBackend : public QObject
{
    Q_OBJECT
public:
    using Visitor = std::function<bool(const HidCollection &collection, HidDescribeFailure failure)>;

    // Calls visit once per present collection (failure None) or per interface
    // that could not be described (collection holds only the path). The walk
    // ends when visit returns false.
    virtual void enumerate(const Visitor &visit) = 0;

    // Opens a collection path from enumerate(); null on failure, *error (when
    // given) then holds an errno-style code.
    virtual HidHandle open(const QString &path, HidAccess access, int *error = nullptr) = 0;

    // Starts arrival/removal notifications (deviceChanged). Returns false when
    // the platform cannot deliver them.
    virtual bool startMonitor() = 0;

Q_SIGNALS:
    // One emission per collection path; delivered on the backend's thread.
    void deviceChanged(bool arrived, const QString &path);
};

// The backend in use is platform::hid() (platform/services.h); the simulated
// backend is in hid_sim.h.

// Linux: /sys/class/hidraw, /dev/hidrawN, a udev monitor for hot-plug.
// sysfsRoot and devRoot are for tests (a fake sysfs tree).
std::unique_ptr<HidBackend> createLinuxHid(const QString &sysfsRoot = QStringLiteral("/sys"),
                                           const QString &devRoot = QStringLiteral("/dev"));

} // namespace platform
