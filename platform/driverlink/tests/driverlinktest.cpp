#include <QtTest>

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "driver/linux/captureservice.h"
#include "platform/driverlink/driverlink_sim.h"
#include "driver/testsupport/testbytes.h"

using namespace platform;

namespace {

// A link with something behind it that reports can be fed into.
struct Backend
{
    virtual ~Backend() = default;
    virtual DriverLink &link() = 0;
    virtual void feed(const QByteArray &report) = 0;
};

struct SimBackend : Backend
{
    SimDriverLink sim;
    DriverLink &link() override { return sim; }
    void feed(const QByteArray &report) override { sim.deliverReport(report); }
};

// The Linux link against a real capture service on its own thread.
struct LinuxBackend : Backend
{
    QTemporaryDir dir;
    std::unique_ptr<CaptureService> service;
    std::unique_ptr<DriverLink> linuxLink;
    int feedFd = -1;
    std::thread thread;

    LinuxBackend()
    {
        service = std::make_unique<CaptureService>(::getuid());
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        feedFd = pair[1];
        service->addSource(std::make_unique<ReportSource>(pair[0], "test"));
        std::string error;
        const QString path = dir.filePath(QStringLiteral("vlusbdriver-%1.sock").arg(::getuid()));
        if (!service->listen(path.toStdString(), &error))
            qFatal("%s", error.c_str());
        thread = std::thread([this] { service->run(); });
        linuxLink = createLinuxDriverLink(dir.path());
    }
    ~LinuxBackend() override
    {
        linuxLink.reset();
        service->stop();
        thread.join();
        ::close(feedFd);
    }
    DriverLink &link() override { return *linuxLink; }
    void feed(const QByteArray &report) override { ::send(feedFd, report.constData(), size_t(report.size()), 0); }
};

std::unique_ptr<Backend> makeBackend(const QString &kind)
{
    if (kind == QLatin1String("sim"))
        return std::make_unique<SimBackend>();
    return std::make_unique<LinuxBackend>();
}

quint32 le32(const QByteArray &b) { return qFromLittleEndian<quint32>(b.constData()); }

} // namespace

class DriverLinkTest : public QObject
{
    Q_OBJECT

private:
    static void backends_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sim") << QStringLiteral("sim");
        QTest::newRow("linux") << QStringLiteral("linux");
    }

private slots:

    void captureRoundTrip_data() { backends_data(); }
    void captureRoundTrip()
    {
        QFETCH(QString, kind);
        auto b = makeBackend(kind);
        DriverLink &link = b->link();
        int error = 0;
        const DriverHandle dev = link.openDevice(QStringLiteral("\\\\.\\vlusbdriver"), &error);
        QVERIFY2(dev != kInvalidDriverHandle, qPrintable(QString::number(error)));
        const DriverHandle sem = link.createSemaphore(0, 8000, &error);
        QVERIFY(sem != kInvalidDriverHandle);

        const quint32 handle32 = quint32(sem);
        quint32 status = 1;
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_HOOK, &handle32, 4, nullptr, 0, nullptr, &status));
        QCOMPARE(status, VL_STATUS_SUCCESS);
        const quint32 mask = 0x10;
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_SET_BUTTON_MASK, &mask, 4, nullptr, 0));
        const quint32 media = 0x400;
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_SET_MEDIA_MASK, &media, 4, nullptr, 0));

        b->feed(bytes({0x10, 0, 0, 0, 0, 0, 0}));
        b->feed(bytes({3, 0xE2, 0}));
        QList<quint32> values;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(link.waitSemaphore(sem));
            QByteArray out(4, 0);
            quint32 returned = 0;
            const quint32 zero = 0;
            QVERIFY(link.deviceIoControl(dev, IOCTL_WT_READ, &zero, 4, out.data(), 4, &returned));
            QCOMPARE(returned, 4u);
            values << le32(out);
        }
        QCOMPARE(values, (QList<quint32>{0x10, 0x400000E2}));

        // a short read buffer is refused with the driver's status
        QByteArray small(2, 0);
        QVERIFY(!link.deviceIoControl(dev, IOCTL_WT_READ, nullptr, 0, small.data(), 2, nullptr, &status));
        QCOMPARE(status, VL_STATUS_NO_MEMORY);

        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_UNHOOK, nullptr, 0, nullptr, 0));
        QVERIFY(link.closeHandle(sem));
        QVERIFY(link.closeHandle(dev));
        QVERIFY(!link.closeHandle(dev));
        QVERIFY(!link.deviceIoControl(dev, IOCTL_WT_UNHOOK, nullptr, 0, nullptr, 0, nullptr, &status));
        QCOMPARE(status, 0u); // never reached the driver
    }

    // The Linux service makes the handed-over eventfd non-blocking: the
    // worker's wait must still wait for a capture that comes later.
    void waitSemaphoreWaitsForALaterCapture_data() { backends_data(); }
    void waitSemaphoreWaitsForALaterCapture()
    {
        QFETCH(QString, kind);
        auto b = makeBackend(kind);
        DriverLink &link = b->link();
        const DriverHandle dev = link.openDevice(QStringLiteral("\\\\.\\vlusbdriver"));
        const DriverHandle sem = link.createSemaphore(0, 8000);
        const quint32 handle32 = quint32(sem);
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_HOOK, &handle32, 4, nullptr, 0));
        const quint32 mask = 0x08;
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_SET_BUTTON_MASK, &mask, 4, nullptr, 0));

        auto waited = std::async(std::launch::async, [&] { return link.waitSemaphore(sem); });
        // Whatever fails below, the waiting thread is woken before it is joined.
        const auto wake = qScopeGuard([&] {
            if (waited.valid() && waited.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                link.releaseSemaphore(sem, 1);
        });
        QCOMPARE(waited.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        b->feed(bytes({0x08, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(waited.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        QVERIFY(waited.get());
        quint32 value = 0;
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_READ, nullptr, 0, &value, 4));
        QCOMPARE(value, 0x08u);
        QVERIFY(link.deviceIoControl(dev, IOCTL_WT_UNHOOK, nullptr, 0, nullptr, 0));
        QVERIFY(link.closeHandle(sem));
        QVERIFY(link.closeHandle(dev));
    }

    void hookNeedsOurSemaphore_data() { backends_data(); }
    void hookNeedsOurSemaphore()
    {
        QFETCH(QString, kind);
        auto b = makeBackend(kind);
        DriverLink &link = b->link();
        const DriverHandle dev = link.openDevice(QStringLiteral("\\\\.\\vlusbdriver"));
        QVERIFY(dev != kInvalidDriverHandle);
        // the device handle is no semaphore
        const quint32 notASemaphore = quint32(dev);
        quint32 status = 0;
        QVERIFY(!link.deviceIoControl(dev, IOCTL_WT_HOOK, &notASemaphore, 4, nullptr, 0, nullptr, &status));
        QCOMPARE(status, VL_STATUS_NO_MEMORY);
        QVERIFY(link.closeHandle(dev));
    }

    void semaphoreCounts_data() { backends_data(); }
    void semaphoreCounts()
    {
        QFETCH(QString, kind);
        auto b = makeBackend(kind);
        DriverLink &link = b->link();
        QCOMPARE(link.createSemaphore(2, 1), kInvalidDriverHandle);
        const DriverHandle sem = link.createSemaphore(1, 8000);
        QVERIFY(link.releaseSemaphore(sem, 2));
        QVERIFY(!link.releaseSemaphore(sem, 0));
        for (int i = 0; i < 3; ++i)
            QVERIFY(link.waitSemaphore(sem));
        QVERIFY(link.closeHandle(sem));
        QVERIFY(!link.waitSemaphore(sem));
    }

    void openRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        for (const QString &k : {QStringLiteral("sim"), QStringLiteral("linux")}) {
            QTest::addRow("%s: no device prefix", qPrintable(k)) << k << QStringLiteral("vlusbdriver");
            QTest::addRow("%s: path outside", qPrintable(k)) << k << QStringLiteral("\\\\.\\..\\etc");
            QTest::addRow("%s: slash", qPrintable(k)) << k << QStringLiteral("\\\\.\\a/b");
            QTest::addRow("%s: device not served", qPrintable(k)) << k << QStringLiteral("\\\\.\\vlkmdrvkc");
        }
    }
    void openRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        auto b = makeBackend(kind);
        int error = 0;
        QCOMPARE(b->link().openDevice(name, &error), kInvalidDriverHandle);
        QCOMPARE(error, ENOENT);
    }

    void simDriverAbsentAndRefusingHooks()
    {
        SimDriverLink sim;
        sim.setDriverPresent(false);
        int error = 0;
        QCOMPARE(sim.openDevice(QStringLiteral("\\\\.\\vlusbdriver"), &error), kInvalidDriverHandle);
        QCOMPARE(error, ENOENT);
        sim.setDriverPresent(true);
        const DriverHandle dev = sim.openDevice(QStringLiteral("\\\\.\\vlusbdriver"));
        const DriverHandle sem = sim.createSemaphore(0, 2);
        sim.refuseHooks(1);
        const quint32 h = quint32(sem);
        QVERIFY(!sim.deviceIoControl(dev, IOCTL_WT_HOOK, &h, 4, nullptr, 0, nullptr, nullptr));
        QVERIFY(!sim.hooked());
        QVERIFY(sim.deviceIoControl(dev, IOCTL_WT_HOOK, &h, 4, nullptr, 0, nullptr, nullptr));
        QVERIFY(sim.hooked());
        // a full semaphore keeps its maximum; the values stay in the ring
        const quint32 mask = 0x1FF;
        QVERIFY(sim.deviceIoControl(dev, IOCTL_WT_SET_BUTTON_MASK, &mask, 4, nullptr, 0, nullptr, nullptr));
        QCOMPARE(sim.deliverReport(bytes({1, 0, 0, 0, 0, 1, 1})), QByteArray(7, 0));
        QVERIFY(!sim.releaseSemaphore(sem, 1));
        QVERIFY(sim.waitSemaphore(sem));
        QVERIFY(sim.waitSemaphore(sem));
        QCOMPARE(sim.requests(), (QList<quint32>{IOCTL_WT_HOOK, IOCTL_WT_HOOK, IOCTL_WT_SET_BUTTON_MASK}));
    }

    void noServiceFailsToOpen()
    {
        QTemporaryDir empty;
        auto link = createLinuxDriverLink(empty.path());
        int error = 0;
        QCOMPARE(link->openDevice(QStringLiteral("\\\\.\\vlusbdriver"), &error), kInvalidDriverHandle);
        QCOMPARE(error, ENOENT);
    }
};

QTEST_GUILESS_MAIN(DriverLinkTest)
#include "driverlinktest.moc"
