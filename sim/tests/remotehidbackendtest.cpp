// A simulator's HID service served over its socket and used through
// RemoteHidBackend, both ends in this process.
#include "sim/devicesimulator.h"
#include "sim/remotehidbackend.h"
#include "platform/hid/hid_sim.h"
#include "sim/simhidserver.h"
#include "sim/simhidwire.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

using platform::HidAccess;
using sim::DeviceSimulator;

namespace {

QString summary(const platform::HidCollection &c)
{
    return QStringLiteral("%1 %2:%3 %4/%5 in%6 out%7 fvc%8")
        .arg(c.path)
        .arg(c.vendorId, 0, 16)
        .arg(c.productId, 0, 16)
        .arg(c.caps.UsagePage, 0, 16)
        .arg(c.caps.Usage, 0, 16)
        .arg(c.caps.InputReportByteLength)
        .arg(c.caps.OutputReportByteLength)
        .arg(c.featureValueCaps.size());
}

QStringList collections(platform::HidBackend &backend)
{
    QStringList out;
    backend.enumerate([&out](const platform::HidCollection &c, platform::HidDescribeFailure) {
        out << summary(c);
        return true;
    });
    return out;
}

int rawConnect(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class RemoteHidBackendTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DeviceSimulator> m_sim;
    std::unique_ptr<platform::SimHidBackend> m_local;
    std::unique_ptr<sim::SimHidServer> m_server;
    QString m_name;

private Q_SLOTS:
    void init()
    {
        m_sim = std::make_unique<DeviceSimulator>();
        m_sim->addReceiver(0x11223344);
        m_sim->setSlot(0, 0x11223344);
        m_sim->switchToSlot(0);
        m_local = std::make_unique<platform::SimHidBackend>(m_sim.get());
        m_server = std::make_unique<sim::SimHidServer>(m_local.get());
        m_name = m_dir.filePath(QStringLiteral("sim"));
        QString error;
        QVERIFY2(m_server->listen(m_name, &error), qPrintable(error));
    }
    void cleanup()
    {
        m_server.reset();
        m_local.reset();
        m_sim.reset();
    }

    void enumerationMatchesTheSimulator()
    {
        sim::RemoteHidBackend remote(m_name);
        QVERIFY(remote.isReachable());
        const QStringList local = collections(*m_local);
        QCOMPARE(local.size(), 5);
        QCOMPARE(collections(remote), local);
    }

    void commandExchange()
    {
        sim::RemoteHidBackend remote(m_name);
        const QString path = m_sim->receiverPaths(0)[DeviceSimulator::CommandCollection];
        platform::HidHandle device = remote.open(path, HidAccess::ReadWrite);
        QVERIFY(device);
        QByteArray request(33, 0);
        request[0] = char(0xBA);
        request[1] = char(0xAC);
        QVERIFY(device->setOutputReport(reinterpret_cast<const quint8 *>(request.constData()), request.size()));
        QByteArray answer(33, 0);
        answer[0] = char(0xBA);
        QVERIFY(device->getInputReport(reinterpret_cast<quint8 *>(answer.data()), answer.size()));
        QCOMPARE(answer.left(5).toHex(), QByteArray("0111223344"));
        QCOMPARE(m_sim->requests(0), QList<QByteArray>{request});

        int error = 0;
        QVERIFY(!remote.open(QStringLiteral("sim:nothing"), HidAccess::Read, &error));
        QVERIFY(error != 0);
    }

    void readsWaitAndCanBeCancelled()
    {
        sim::RemoteHidBackend remote(m_name);
        platform::HidHandle device =
            remote.open(m_sim->receiverPaths(0)[DeviceSimulator::InterruptCollection], HidAccess::Read);
        QVERIFY(device);
        auto read = [&device] {
            quint8 buf[64];
            const int n = device->read(buf, sizeof buf);
            return n > 0 ? QByteArray(reinterpret_cast<const char *>(buf), n) : QByteArray::number(n);
        };
        auto first = std::async(std::launch::async, read);
        QTest::qWait(100);
        m_sim->switchToSlot(0, 0x102, 0x304);
        QCOMPARE(first.get().toHex(), QByteArray("0902010403000000"));

        auto second = std::async(std::launch::async, read);
        QTest::qWait(100);
        QElapsedTimer timer;
        timer.start();
        device->cancelRead();
        QCOMPARE(second.get(), QByteArray("-1"));
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(read(), QByteArray("-1")); // every later read fails too
    }

    void changesArriveOnTheBackendsThread()
    {
        sim::RemoteHidBackend remote(m_name);
        QSignalSpy changes(&remote, &platform::HidBackend::deviceChanged);
        QVERIFY(remote.startMonitor());
        m_sim->unplug(0);
        QTRY_COMPARE(changes.size(), 5);
        QCOMPARE(changes[0], (QList<QVariant>{false, m_sim->receiverPaths(0)[0]}));
    }

    void aGoneSimulatorFailsEveryCall()
    {
        sim::RemoteHidBackend remote(m_name);
        platform::HidHandle device =
            remote.open(m_sim->receiverPaths(0)[DeviceSimulator::InterruptCollection], HidAccess::Read);
        QVERIFY(device);
        auto read = std::async(std::launch::async, [&device] {
            quint8 buf[64];
            return device->read(buf, sizeof buf);
        });
        QTest::qWait(100);
        m_server.reset(); // ends the waiting read
        QCOMPARE(read.get(), -1);
        quint8 report[33] = {0xBA};
        QVERIFY(!device->setOutputReport(report, sizeof report));
        QVERIFY(!remote.isReachable());
        QVERIFY(collections(remote).isEmpty());
    }

    // A frame longer than any request ends that connection only.
    void oversizedFrameIsRefused()
    {
        const int fd = rawConnect(sim::hidwire::socketPath(m_name));
        QVERIFY(fd >= 0);
        const unsigned char huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        QCOMPARE(::send(fd, huge, 4, MSG_NOSIGNAL), ssize_t(4));
        char byte;
        QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0)); // closed by the server
        ::close(fd);
        sim::RemoteHidBackend remote(m_name);
        QCOMPARE(collections(remote).size(), 5);
    }

    void aLiveNameIsNotTakenOver()
    {
        sim::SimHidServer second(m_local.get());
        QString error;
        QVERIFY(!second.listen(m_name, &error));
        QVERIFY2(error.contains(QStringLiteral("another simulator serves this name")), qPrintable(error));
        sim::RemoteHidBackend remote(m_name);
        QCOMPARE(collections(remote).size(), 5);
    }
};

QTEST_GUILESS_MAIN(RemoteHidBackendTest)
#include "remotehidbackendtest.moc"
