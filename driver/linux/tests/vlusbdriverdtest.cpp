// The vlusbdriverd program as it runs: started with a fake sysfs and a FIFO
// standing in for /dev/hidrawN, driven through the Linux driver link.
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/devicesimulator.h"
#include "platform/driverlink/driverlink.h"
#include "driver/core/vlusbioctl.h"

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class VlUsbDriverdTest : public QObject
{
    Q_OBJECT

private slots:
    void servesTheControlRequestsForItsUser()
    {
        QTemporaryDir dir;
        const QString sys = dir.filePath(QStringLiteral("sys"));
        const QString fifo = dir.filePath(QStringLiteral("hidraw7"));
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QVERIFY(writeFile(sys + QStringLiteral("/class/hidraw/hidraw7/device/report_descriptor"),
                          sim::DeviceSimulator::receiverDescriptor(0)));
        // a second node that carries only a keyboard
        const QString keyboardNode = dir.filePath(QStringLiteral("hidraw8"));
        QVERIFY(writeFile(sys + QStringLiteral("/class/hidraw/hidraw8/device/report_descriptor"),
                          QByteArray::fromHex("05010906a101c0")));

        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(VLUSBDRIVERD),
                      {QStringLiteral("--user"), QString::number(::getuid()), QStringLiteral("--socket"),
                       dir.filePath(QStringLiteral("vlusbdriver-%1.sock").arg(::getuid())), QStringLiteral("--sys"), sys,
                       QStringLiteral("--hidraw"), fifo, QStringLiteral("--hidraw"), keyboardNode});
        QVERIFY(service.waitForStarted(5000));
        const int feed = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC); // waits for the service
        QVERIFY(feed >= 0);

        auto link = platform::createLinuxDriverLink(dir.path());
        platform::DriverHandle device = platform::kInvalidDriverHandle;
        QTRY_VERIFY_WITH_TIMEOUT((device = link->openDevice(QStringLiteral("\\\\.\\vlusbdriver"))) !=
                                     platform::kInvalidDriverHandle, 5000);
        const platform::DriverHandle semaphore = link->createSemaphore(0, 8000);
        const quint32 handle = quint32(semaphore);
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_HOOK, &handle, 4, nullptr, 0));
        const quint32 mask = 0x02;
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_SET_BUTTON_MASK, &mask, 4, nullptr, 0));

        const QByteArray press = QByteArray::fromHex("02000000000000");
        QCOMPARE(::write(feed, press.constData(), size_t(press.size())), ssize_t(press.size()));
        QVERIFY(link->waitSemaphore(semaphore));
        quint32 value = 0;
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_READ, nullptr, 0, &value, 4));
        QCOMPARE(value, 2u);
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_UNHOOK, nullptr, 0, nullptr, 0));
        link.reset();
        ::close(feed);

        ::kill(pid_t(service.processId()), SIGTERM);
        QVERIFY(service.waitForFinished(5000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        const QString log = QString::fromLocal8Bit(service.readAll());
        QVERIFY2(log.contains(QStringLiteral("reading reports from ") + fifo), qPrintable(log));
        QVERIFY2(log.contains(keyboardNode + QStringLiteral(": no mouse or consumer reports; left alone")), qPrintable(log));
        if (::access("/dev/uinput", W_OK) != 0)
            QVERIFY2(log.contains(QStringLiteral("uinput is not available")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("hooked by pid ")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("vlusbdriverd: stopped")), qPrintable(log));
    }

    void refusesAPathThatIsNotASocket()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        QVERIFY(writeFile(path, "data"));
        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(VLUSBDRIVERD), {QStringLiteral("--socket"), path, QStringLiteral("--sys"),
                                                     dir.filePath(QStringLiteral("nosys"))});
        QVERIFY(service.waitForFinished(5000));
        QCOMPARE(service.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(service.readAll()).contains(QStringLiteral("exists and is not a socket")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("data"));
    }

    void badArgumentsShowUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
        QTest::newRow("user not a number") << QStringList{QStringLiteral("--user"), QStringLiteral("12x")};
        QTest::newRow("missing value") << QStringList{QStringLiteral("--socket")};
    }
    void badArgumentsShowUsage()
    {
        QFETCH(QStringList, arguments);
        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(VLUSBDRIVERD), arguments);
        QVERIFY(service.waitForFinished(5000));
        QCOMPARE(service.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(service.readAll()).startsWith(QStringLiteral("usage: vlusbdriverd")));
    }
};

QTEST_GUILESS_MAIN(VlUsbDriverdTest)
#include "vlusbdriverdtest.moc"
