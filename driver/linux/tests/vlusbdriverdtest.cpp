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

    // --output shows the reports as the system gets them after capture: a
    // captured press leaves nothing, other buttons pass.
    void outputShowsReportsAfterCapture_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("file") << false;
        QTest::newRow("FIFO") << true;
    }
    void outputShowsReportsAfterCapture()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString sys = dir.filePath(QStringLiteral("sys"));
        const QString node = dir.filePath(QStringLiteral("hidraw7"));
        const QString output = dir.filePath(QStringLiteral("reports"));
        QVERIFY(::mkfifo(node.toLocal8Bit().constData(), 0600) == 0);
        QVERIFY(writeFile(sys + QStringLiteral("/class/hidraw/hidraw7/device/report_descriptor"),
                          sim::DeviceSimulator::receiverDescriptor(0)));
        int reader = -1;
        if (fifo) {
            QVERIFY(::mkfifo(output.toLocal8Bit().constData(), 0600) == 0);
            reader = ::open(output.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(reader >= 0);
        }

        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(VLUSBDRIVERD),
                      {QStringLiteral("--socket"), dir.filePath(QStringLiteral("vlusbdriver-%1.sock").arg(::getuid())),
                       QStringLiteral("--sys"), sys, QStringLiteral("--hidraw"), node, QStringLiteral("--output"), output});
        QVERIFY(service.waitForStarted(5000));
        const int feed = ::open(node.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(feed >= 0);

        // Capture the right button.
        auto link = platform::createLinuxDriverLink(dir.path());
        platform::DriverHandle device = platform::kInvalidDriverHandle;
        QTRY_VERIFY_WITH_TIMEOUT((device = link->openDevice(QStringLiteral("\\\\.\\vlusbdriver"))) !=
                                     platform::kInvalidDriverHandle, 5000);
        const platform::DriverHandle semaphore = link->createSemaphore(0, 8000);
        const quint32 handle = quint32(semaphore);
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_HOOK, &handle, 4, nullptr, 0));
        const quint32 mask = 0x02;
        QVERIFY(link->deviceIoControl(device, IOCTL_WT_SET_BUTTON_MASK, &mask, 4, nullptr, 0));

        for (const char *report : {"02000000000000", "00000000000000", "010500feff0100", "00000000000000"}) {
            const QByteArray bytes = QByteArray::fromHex(report);
            QCOMPARE(::write(feed, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            QTest::qWait(50); // one report per read of the FIFO
        }
        QVERIFY(link->waitSemaphore(semaphore));
        const QStringList expected{
            QStringLiteral("mouse 00 00 00 00 00 00 00: -"),
            QStringLiteral("mouse 00 00 00 00 00 00 00: -"),
            QStringLiteral("mouse 01 05 00 fe ff 01 00: BTN_LEFT 1, REL_X 5, REL_Y -2, REL_WHEEL 1"),
            QStringLiteral("mouse 00 00 00 00 00 00 00: BTN_LEFT 0"),
        };
        QByteArray shown;
        auto lines = [&] {
            if (fifo) {
                char buf[4096];
                ssize_t n;
                while ((n = ::read(reader, buf, sizeof buf)) > 0)
                    shown.append(buf, int(n));
            } else {
                QFile f(output);
                shown = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }
            return QString::fromUtf8(shown).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines(), expected, 5000);
        if (!fifo)
            QCOMPARE(QFileInfo(output).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

        link.reset();
        ::close(feed);
        ::kill(pid_t(service.processId()), SIGTERM);
        QVERIFY(service.waitForFinished(5000));
        QCOMPARE(service.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(service.readAll()).contains(QStringLiteral("reports after capture go to ") + output));
        if (reader >= 0)
            ::close(reader);
    }

    void outputMustBeAFileOrAFifo()
    {
        QTemporaryDir dir;
        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(QStringLiteral(VLUSBDRIVERD), {QStringLiteral("--socket"), dir.filePath(QStringLiteral("s.sock")),
                                                     QStringLiteral("--sys"), dir.filePath(QStringLiteral("nosys")),
                                                     QStringLiteral("--output"), dir.path()});
        QVERIFY(service.waitForFinished(5000));
        QCOMPARE(service.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(service.readAll()).contains(dir.path() + QStringLiteral(": ")));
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
