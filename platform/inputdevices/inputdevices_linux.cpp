// Linux input-device list: /sys/class/input/eventN and the capability bit
// masks of their input devices.
#include "platform/inputdevices/inputdevices.h"

#include "platform/deviceid/deviceid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

constexpr int kEvKey = 1;
constexpr int kEvRel = 2;
constexpr int kRelX = 0;
constexpr int kRelY = 1;

QString readLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// A capability mask as sysfs prints it: hexadecimal words of the machine's
// long size, most significant first, separated by spaces.
bool testBit(const QString &mask, int bit)
{
    const QStringList words = mask.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    constexpr int kWordBits = int(sizeof(long) * 8);
    const int index = words.size() - 1 - bit / kWordBits;
    if (index < 0)
        return false;
    bool ok = false;
    const quint64 word = words[index].toULongLong(&ok, 16);
    return ok && (word >> (bit % kWordBits) & 1);
}

class LinuxInputDevices : public InputDevices
{
public:
    LinuxInputDevices(QString sysfs, QString dev) : m_sysfs(std::move(sysfs)), m_dev(std::move(dev)) {}

    bool list(QVector<RawInputDevice> *out) override
    {
        QDir dir(m_sysfs + QStringLiteral("/class/input"));
        if (!dir.exists())
            return false;
        QStringList events = dir.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
        std::sort(events.begin(), events.end(),
                  [](const QString &a, const QString &b) { return a.midRef(5).toInt() < b.midRef(5).toInt(); });
        for (const QString &event : events) {
            // eventN/device is the inputM device with id/, capabilities/ and name.
            const QString input = QFileInfo(dir.filePath(event) + QStringLiteral("/device")).canonicalFilePath();
            if (input.isEmpty())
                continue;
            bool ok1 = false, ok2 = false, ok3 = false;
            RawInputDevice d;
            d.bus = quint16(readLine(input + QStringLiteral("/id/bustype")).toUInt(&ok1, 16));
            d.vendorId = quint16(readLine(input + QStringLiteral("/id/vendor")).toUInt(&ok2, 16));
            d.productId = quint16(readLine(input + QStringLiteral("/id/product")).toUInt(&ok3, 16));
            if (!ok1 || !ok2 || !ok3)
                continue;
            const QString ev = readLine(input + QStringLiteral("/capabilities/ev"));
            const QString rel = readLine(input + QStringLiteral("/capabilities/rel"));
            const QString key = readLine(input + QStringLiteral("/capabilities/key"));
            if (testBit(ev, kEvRel) && testBit(rel, kRelX) && testBit(rel, kRelY)) {
                d.type = RawInputDevice::Mouse;
            } else {
                bool keyboard = false;
                for (int k = 1; k < 32 && !keyboard && testBit(ev, kEvKey); ++k)
                    keyboard = testBit(key, k); // KEY_ESC .. KEY_S: a real keyboard's first keys
                d.type = keyboard ? RawInputDevice::Keyboard : RawInputDevice::Hid;
            }
            d.name = QStringLiteral("evdev:") + m_dev + QLatin1Char('/') + event + QLatin1Char('#') + tokens(d, input);
            out->append(d);
        }
        return true;
    }

private:
    static QString tokens(const RawInputDevice &d, const QString &input)
    {
        // BlueZ serves HID over GATT through uhid; classic HID through the kernel.
        const bool lowEnergy = input.contains(QStringLiteral("/virtual/misc/uhid/"));
        int number = -1;
        int count = 0;
        if (d.bus == kBusUsb) {
            // .../<usb interface>/<hid device>/input/inputM
            bool ok = false;
            const QString itf = QFileInfo(QFileInfo(QFileInfo(input).path()).path()).path();
            const int n = readLine(itf + QStringLiteral("/bInterfaceNumber")).toInt(&ok, 16);
            if (ok)
                number = n;
            count = readLine(QFileInfo(itf).path() + QStringLiteral("/bNumInterfaces")).toInt();
        }
        return hardwareIdTokens(d.bus, d.vendorId, d.productId, lowEnergy, number, count);
    }

    QString m_sysfs;
    QString m_dev;
};

} // namespace

std::unique_ptr<InputDevices> createLinuxInputDevices(const QString &sysfsRoot, const QString &devRoot)
{
    return std::make_unique<LinuxInputDevices>(sysfsRoot, devRoot);
}

} // namespace platform
