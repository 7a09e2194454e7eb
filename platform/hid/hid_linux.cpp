// Linux HID backend: /sys/class/hidraw for enumeration, the report descriptor
// parser for the per-collection records, /dev/hidrawN for report exchange and a
// udev monitor for hot-plug.
#include "platform/hid/hid.h"

#include "platform/deviceid/deviceid.h"
#include "platform/hid/hiddescriptorparser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/hid/hidlog.h"

namespace platform {

namespace {


QByteArray readSmallFile(const QString &path, qint64 limit = 64 * 1024)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(limit);
}

QString readLine(const QString &path)
{
    return QString::fromUtf8(readSmallFile(path, 4096)).trimmed();
}

// What sysfs tells about one hidraw node.
struct NodeInfo
{
    QString node;       // "hidraw3"
    QString devnode;    // "<devRoot>/hidraw3"
    bool attributes = false;
    int bus = 0;
    quint16 vendor = 0, product = 0, version = 0;
    QString name;
    int interfaceNumber = -1;
    int interfaceCount = -1;
    bool uhid = false; // created by user space (BlueZ's HID-over-GATT)
    HidDescriptorInfo descriptor;
};

NodeInfo describeNode(const QString &sysfsRoot, const QString &devRoot, const QString &node)
{
    NodeInfo info;
    info.node = node;
    info.devnode = devRoot + QLatin1Char('/') + node;
    const QString hidDir = QFileInfo(sysfsRoot + QStringLiteral("/class/hidraw/") + node + QStringLiteral("/device"))
                               .canonicalFilePath();
    if (hidDir.isEmpty())
        return info;

    // uevent of the HID device: HID_ID=0003:00002F1C:00002030, HID_NAME=..., HID_PHYS=usb-.../input1
    const QList<QByteArray> lines = readSmallFile(hidDir + QStringLiteral("/uevent")).split('\n');
    QString phys;
    for (const QByteArray &line : lines) {
        if (line.startsWith("HID_ID=")) {
            const QList<QByteArray> parts = line.mid(7).split(':');
            if (parts.size() == 3) {
                bool ok1 = false, ok2 = false, ok3 = false;
                info.bus = int(parts[0].toUInt(&ok1, 16));
                info.vendor = quint16(parts[1].toUInt(&ok2, 16));
                info.product = quint16(parts[2].toUInt(&ok3, 16));
                info.attributes = ok1 && ok2 && ok3;
            }
        } else if (line.startsWith("HID_NAME=")) {
            info.name = QString::fromUtf8(line.mid(9));
        } else if (line.startsWith("HID_PHYS=")) {
            phys = QString::fromUtf8(line.mid(9));
        }
    }
    info.uhid = hidDir.contains(QStringLiteral("/virtual/misc/uhid/"));

    if (info.bus == kBusUsb) {
        // <usb device>/<interface>/<hid device>
        const QString ifDir = QFileInfo(hidDir).path();
        const QString usbDir = QFileInfo(ifDir).path();
        bool ok = false;
        const int number = readLine(ifDir + QStringLiteral("/bInterfaceNumber")).toInt(&ok, 16);
        if (ok) {
            info.interfaceNumber = number;
        } else {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/input(\\d+)$")).match(phys);
            if (m.hasMatch())
                info.interfaceNumber = m.captured(1).toInt();
        }
        const int count = readLine(usbDir + QStringLiteral("/bNumInterfaces")).toInt(&ok);
        if (ok)
            info.interfaceCount = count;
        const quint16 bcd = quint16(readLine(usbDir + QStringLiteral("/bcdDevice")).toUInt(&ok, 16));
        if (ok)
            info.version = bcd;
        const QString product = readLine(usbDir + QStringLiteral("/product"));
        if (!product.isEmpty())
            info.name = product;
    }

    info.descriptor = HidDescriptorParser::parse(readSmallFile(hidDir + QStringLiteral("/report_descriptor"),
                                                               HidDescriptorParser::kMaxDescriptorSize + 1));
    return info;
}

// The hardware-ID tokens Windows would show for this interface.
QString hardwareTokens(const NodeInfo &n)
{
    return hardwareIdTokens(quint16(n.bus), n.vendor, n.product, n.uhid, n.interfaceNumber, n.interfaceCount);
}

QString collectionPath(const NodeInfo &n, int index, int count)
{
    QString path = QStringLiteral("hidraw:") + n.devnode + QLatin1Char('#') + hardwareTokens(n);
    if (count > 1)
        path += QStringLiteral("&Col%1").arg(index + 1, 2, 10, QLatin1Char('0'));
    return path;
}

// "hidraw:/dev/hidraw3#...&Col02" -> ("/dev/hidraw3", 1)
bool splitPath(const QString &path, QString *devnode, int *collection)
{
    if (!path.startsWith(QStringLiteral("hidraw:")))
        return false;
    const int hash = path.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return false;
    *devnode = path.mid(7, hash - 7);
    *collection = 0;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("&Col(\\d\\d)$")).match(path);
    if (m.hasMatch())
        *collection = m.captured(1).toInt() - 1;
    return true;
}

class LinuxHidDevice : public HidDevice
{
public:
    LinuxHidDevice(int fd, bool numbered, QVector<quint8> inputIds)
        : m_fd(fd), m_cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_numbered(numbered),
          m_inputIds(std::move(inputIds))
    {
    }
    ~LinuxHidDevice() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_cancel >= 0)
            ::close(m_cancel);
    }

    bool getInputReport(quint8 *buf, int length) override
    {
        if (m_fd < 0 || length <= 0)
            return false;
        return ::ioctl(m_fd, HIDIOCGINPUT(length), buf) >= 0;
    }

    bool setOutputReport(const quint8 *buf, int length) override
    {
        if (m_fd < 0 || length <= 0)
            return false;
        QByteArray copy(reinterpret_cast<const char *>(buf), length);
        return ::ioctl(m_fd, HIDIOCSOUTPUT(length), copy.data()) >= 0;
    }

    int read(quint8 *buf, int capacity) override
    {
        if (m_fd < 0 || capacity <= 0)
            return -1;
        for (;;) {
            if (m_cancelled.load())
                return -1;
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_cancel, POLLIN, 0}};
            const int r = ::poll(fds, m_cancel >= 0 ? 2 : 1, -1);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (m_cancelled.load() || (fds[1].revents & POLLIN))
                return -1;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return -1;
            const ssize_t got = ::read(m_fd, buf, size_t(capacity));
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return -1;
            }
            // hidraw delivers the reports of every collection of the interface;
            // keep those of ours, as a Windows collection handle would.
            if (m_numbered && got > 0 && !m_inputIds.isEmpty() && !m_inputIds.contains(buf[0]))
                continue;
            return int(got);
        }
    }

    void cancelRead() override
    {
        m_cancelled.store(true);
        if (m_cancel >= 0) {
            const quint64 one = 1;
            [[maybe_unused]] ssize_t w = ::write(m_cancel, &one, sizeof one);
        }
    }

private:
    int m_fd;
    int m_cancel;
    bool m_numbered;
    QVector<quint8> m_inputIds;
    std::atomic<bool> m_cancelled{false};
};

class LinuxHidBackend : public HidBackend
{
public:
    LinuxHidBackend(QString sysfsRoot, QString devRoot) : m_sysfs(std::move(sysfsRoot)), m_dev(std::move(devRoot)) {}
    ~LinuxHidBackend() override
    {
        delete m_notifier;
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    QStringList nodes() const
    {
        QDir dir(m_sysfs + QStringLiteral("/class/hidraw"));
        QStringList names = dir.entryList({QStringLiteral("hidraw*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.midRef(6).toInt() < b.midRef(6).toInt();
        });
        return names;
    }

    QVector<HidCollection> collectionsOf(const NodeInfo &n, HidDescribeFailure *failure) const
    {
        QVector<HidCollection> out;
        *failure = HidDescribeFailure::None;
        if (!n.attributes) {
            *failure = HidDescribeFailure::Attributes;
            return out;
        }
        if (!n.descriptor.ok) {
            qCDebug(lcHid) << n.node << "report descriptor rejected:" << n.descriptor.error;
            *failure = HidDescribeFailure::Descriptor;
            return out;
        }
        const int count = n.descriptor.collections.size();
        for (int i = 0; i < count; ++i) {
            const HidTopCollection &top = n.descriptor.collections[i];
            HidCollection c;
            c.path = collectionPath(n, i, count);
            c.vendorId = n.vendor;
            c.productId = n.product;
            c.versionNumber = n.version;
            c.productString = n.name;
            c.caps = top.caps;
            c.featureValueCaps = top.featureValueCaps;
            out.append(c);
        }
        return out;
    }

    void enumerate(const Visitor &visit) override
    {
        for (const QString &node : nodes()) {
            const NodeInfo n = describeNode(m_sysfs, m_dev, node);
            HidDescribeFailure failure;
            const QVector<HidCollection> list = collectionsOf(n, &failure);
            if (failure != HidDescribeFailure::None) {
                HidCollection c;
                c.path = QStringLiteral("hidraw:") + n.devnode + QLatin1Char('#');
                if (!visit(c, failure))
                    return;
                continue;
            }
            for (const HidCollection &c : list)
                if (!visit(c, HidDescribeFailure::None))
                    return;
        }
    }

    HidHandle open(const QString &path, HidAccess access, int *error) override
    {
        QString devnode;
        int collection = 0;
        if (!splitPath(path, &devnode, &collection)) {
            if (error)
                *error = ENOENT;
            return {};
        }
        const NodeInfo n = describeNode(m_sysfs, m_dev, QFileInfo(devnode).fileName());
        QVector<quint8> ids;
        if (n.descriptor.ok && collection < n.descriptor.collections.size())
            ids = n.descriptor.collections[collection].inputReportIds;
        if (access == HidAccess::Query) {
            if (!QFileInfo::exists(devnode)) {
                if (error)
                    *error = ENOENT;
                return {};
            }
            return std::make_shared<LinuxHidDevice>(-1, n.descriptor.numbered, ids);
        }
        const int flags = (access == HidAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
        const int fd = ::open(QFile::encodeName(devnode).constData(), flags);
        if (fd < 0) {
            if (error)
                *error = errno;
            return {};
        }
        return std::make_shared<LinuxHidDevice>(fd, n.descriptor.numbered, ids);
    }

    bool startMonitor() override
    {
        if (m_monitor)
            return true;
        m_udev = udev_new();
        if (!m_udev)
            return false;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0
            || udev_monitor_enable_receiving(m_monitor) < 0) {
            qCWarning(lcHid) << "udev monitor unavailable";
            return false;
        }
        // Removal events come after sysfs is gone: remember the paths of every
        // node now so that its collections can be named when it leaves.
        QMutexLocker locker(&m_cacheLock);
        for (const QString &node : nodes())
            cacheNode(node);
        locker.unlock();
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { onUdevEvent(); });
        return true;
    }

private:
    QStringList cacheNode(const QString &node)
    {
        const NodeInfo n = describeNode(m_sysfs, m_dev, node);
        HidDescribeFailure failure;
        QStringList paths;
        for (const HidCollection &c : collectionsOf(n, &failure))
            paths << c.path;
        m_cache.insert(node, paths);
        return paths;
    }

    void onUdevEvent()
    {
        udev_device *dev = udev_monitor_receive_device(m_monitor);
        if (!dev)
            return;
        const QString action = QString::fromUtf8(udev_device_get_action(dev));
        const QString node = QString::fromUtf8(udev_device_get_sysname(dev));
        udev_device_unref(dev);
        QStringList paths;
        QMutexLocker locker(&m_cacheLock);
        if (action == QLatin1String("add"))
            paths = cacheNode(node);
        else if (action == QLatin1String("remove"))
            paths = m_cache.take(node);
        locker.unlock();
        const bool arrived = action == QLatin1String("add");
        for (const QString &p : qAsConst(paths))
            Q_EMIT deviceChanged(arrived, p);
    }

    QString m_sysfs;
    QString m_dev;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QMutex m_cacheLock;
    QHash<QString, QStringList> m_cache;
};

} // namespace

std::unique_ptr<HidBackend> createLinuxHid(const QString &sysfsRoot, const QString &devRoot)
{
    return std::make_unique<LinuxHidBackend>(sysfsRoot, devRoot);
}

} // namespace platform
