#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "driver/linux/captureservice.h"
#include "driver/testsupport/recordingsink.h"
#include "driver/testsupport/testbytes.h"
#include "driver/linux/tests/wireclient.h"

namespace {

// Reads one count of a semaphore-mode eventfd, waiting at most 5 s.
bool takeSemaphore(int efd, int timeoutMs = 5000)
{
    pollfd p{efd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1)
        return false;
    uint64_t v = 0;
    return ::read(efd, &v, sizeof v) == sizeof v && v == 1;
}

// The service on its own thread, fed by a scripted report source.
struct Fixture
{
    QStringList log;
    std::mutex logMutex;
    QTemporaryDir dir;
    QString socketPath;
    std::unique_ptr<CaptureService> service;
    RecordingSink *sink = nullptr;
    int feedFd = -1;
    std::thread thread;

    explicit Fixture(uid_t served = ::getuid())
    {
        socketPath = dir.filePath(QStringLiteral("vlusbdriver.sock"));
        service = std::make_unique<CaptureService>(served);
        service->setLog([this](const std::string &l) {
            std::lock_guard<std::mutex> g(logMutex);
            log << QString::fromStdString(l);
        });
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        feedFd = pair[1];
        service->addSource(std::make_unique<ReportSource>(pair[0], "scripted"));
        auto s = std::make_unique<RecordingSink>();
        sink = s.get();
        service->setSystemSink(std::move(s));
        std::string error;
        if (!service->listen(socketPath.toStdString(), &error))
            qFatal("listen: %s", error.c_str());
        thread = std::thread([this] { service->run(); });
    }
    ~Fixture()
    {
        stopService();
        ::close(feedFd);
    }
    // Ends the service thread; what it owns may be read here afterwards.
    void stopService()
    {
        if (!thread.joinable())
            return;
        service->stop();
        thread.join();
    }
    void feed(const QByteArray &report) { QVERIFY(::send(feedFd, report.constData(), size_t(report.size()), 0) == report.size()); }
    QStringList logLines()
    {
        std::lock_guard<std::mutex> g(logMutex);
        return log;
    }
};

} // namespace

class CaptureServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void capturedButtonReachesTheClientAndNotTheSystem()
    {
        Fixture f;
        const int c = wireConnect(f.socketPath);
        QVERIFY(c >= 0);
        const int efd = ::eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
        QCOMPARE(wireRequest(c, IOCTL_WT_UNHOOK, {}, 0).status, VL_STATUS_SUCCESS);
        QCOMPARE(wireRequest(c, IOCTL_RESET_RINGBUFFER, wireU32(0), 0).status, VL_STATUS_SUCCESS);
        const WireReply hook = wireRequest(c, IOCTL_WT_HOOK, wireU32(quint32(efd)), 0, efd);
        QVERIFY(hook.ok);
        QCOMPARE(hook.status, VL_STATUS_SUCCESS);
        QVERIFY(f.service->hooked());
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_BUTTON_MASK, wireU32(0x02), 0).status, VL_STATUS_SUCCESS);

        f.feed(bytes({0x02, 3, 0, 0, 0, 0, 0}));
        f.feed(bytes({0x00, 3, 0, 0, 0, 0, 0}));
        QVERIFY(takeSemaphore(efd));
        const WireReply read = wireRequest(c, IOCTL_WT_READ, wireU32(0), 4);
        QCOMPARE(read.status, VL_STATUS_SUCCESS);
        QCOMPARE(read.information, 4u);
        QCOMPARE(read.output, wireU32(2));
        const QList<QByteArray> seen = f.sink->waitFor(2);
        QCOMPARE(seen, (QList<QByteArray>{bytes({0, 3, 0, 0, 0, 0, 0}), bytes({0, 3, 0, 0, 0, 0, 0})}));
        QVERIFY(!takeSemaphore(efd, 50)); // the release captured nothing
        ::close(efd);
        ::close(c);
    }

    void threeCapturesSignalThree()
    {
        Fixture f;
        const int c = wireConnect(f.socketPath);
        const int efd = ::eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
        QCOMPARE(wireRequest(c, IOCTL_WT_HOOK, wireU32(quint32(efd)), 0, efd).status, VL_STATUS_SUCCESS);
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_BUTTON_MASK, wireU32(0x1FF), 0).status, VL_STATUS_SUCCESS);
        f.feed(bytes({0x10, 0, 0, 0, 0, 0xFD, 0xFE}));
        QList<quint32> values;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(takeSemaphore(efd));
            values << qFromLittleEndian<quint32>(wireRequest(c, IOCTL_WT_READ, {}, 4).output.constData());
        }
        QCOMPARE(values, (QList<quint32>{0x10, 0x1FF, 0x2FF}));
        QVERIFY(!takeSemaphore(efd, 50));
        QCOMPARE(f.sink->waitFor(1).value(0), QByteArray(7, 0));
        ::close(efd);
        ::close(c);
    }

    // A client's eventfd already counting 2^64-2: the next capture cannot be
    // signalled. The service loses that signal instead of waiting in write(),
    // keeps serving everybody, and the value stays readable in the ring. The
    // client shares the eventfd's flags and may clear O_NONBLOCK again.
    void fullEventFdDoesNotBlockTheService_data()
    {
        QTest::addColumn<bool>("clearNonBlocking");
        QTest::newRow("as handed over") << false;
        QTest::newRow("O_NONBLOCK cleared after the hook") << true;
    }
    void fullEventFdDoesNotBlockTheService()
    {
        QFETCH(bool, clearNonBlocking);
        Fixture f;
        const int c = wireConnect(f.socketPath);
        const int efd = ::eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
        const uint64_t nearlyFull = UINT64_MAX - 1;
        QCOMPARE(::write(efd, &nearlyFull, sizeof nearlyFull), ssize_t(sizeof nearlyFull));
        // Should the service be stuck in write() after all, taking one count
        // lets it go on, so that the failure is reported instead of hanging.
        const auto release = qScopeGuard([efd, c] {
            ::fcntl(efd, F_SETFL, ::fcntl(efd, F_GETFL) | O_NONBLOCK);
            uint64_t v;
            (void)!::read(efd, &v, sizeof v);
            ::close(efd);
            ::close(c);
        });
        QCOMPARE(wireRequest(c, IOCTL_WT_HOOK, wireU32(quint32(efd)), 0, efd).status, VL_STATUS_SUCCESS);
        QVERIFY(::fcntl(efd, F_GETFL) & O_NONBLOCK);
        if (clearNonBlocking)
            QCOMPARE(::fcntl(efd, F_SETFL, ::fcntl(efd, F_GETFL) & ~O_NONBLOCK), 0);
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_BUTTON_MASK, wireU32(0x02), 0).status, VL_STATUS_SUCCESS);

        f.feed(bytes({0x02, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(f.sink->waitFor(1).value(0), QByteArray(7, 0));
        // Another connection and the hooking one are both served at once.
        const int other = wireConnect(f.socketPath);
        const WireReply reset = wireRequest(other, IOCTL_WT_SET_MEDIA_MASK, wireU32(0), 0);
        ::close(other);
        QVERIFY2(reset.ok, "the service no longer answers");
        const WireReply read = wireRequest(c, IOCTL_WT_READ, {}, 4);
        QVERIFY(read.ok);
        QCOMPARE(read.output, wireU32(2));
        QTRY_VERIFY(f.logLines().join('\n').contains(QStringLiteral("takes no more signals")));

        // Later captures are lost the same way, logged once.
        f.feed(bytes({0x00, 0, 0, 0, 0, 0, 0}));
        f.feed(bytes({0x02, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(f.sink->waitFor(3).size(), 3);
        QCOMPARE(wireRequest(c, IOCTL_WT_READ, {}, 4).output, wireU32(2));
        QCOMPARE(f.logLines().filter(QStringLiteral("takes no more signals")).size(), 1);
    }

    void refusedRequests_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<quint32>("outputLength");
        QTest::addColumn<int>("passWhat"); // 0 nothing, 1 pipe, 2 eventfd
        QTest::addColumn<quint32>("status");

        QTest::newRow("hook without a descriptor") << quint32(IOCTL_WT_HOOK) << wireU32(5) << 0u << 0 << VL_STATUS_NO_MEMORY;
        QTest::newRow("hook with a pipe") << quint32(IOCTL_WT_HOOK) << wireU32(5) << 0u << 1 << VL_STATUS_NO_MEMORY;
        QTest::newRow("hook with 2 input bytes") << quint32(IOCTL_WT_HOOK) << QByteArray(2, 0) << 0u << 2 << VL_STATUS_NO_MEMORY;
        QTest::newRow("read into 2 bytes") << quint32(IOCTL_WT_READ) << wireU32(0) << 2u << 0 << VL_STATUS_NO_MEMORY;
        QTest::newRow("mask of 3 bytes") << quint32(IOCTL_WT_SET_MEDIA_MASK) << QByteArray(3, 1) << 0u << 0 << VL_STATUS_NO_MEMORY;
        QTest::newRow("unknown code") << 0x222448u << wireU32(0) << 4u << 0 << VL_STATUS_NOT_SUPPORTED;
    }
    void refusedRequests()
    {
        QFETCH(quint32, code);
        QFETCH(QByteArray, input);
        QFETCH(quint32, outputLength);
        QFETCH(int, passWhat);
        QFETCH(quint32, status);
        Fixture f;
        const int c = wireConnect(f.socketPath);
        int pipeFds[2] = {-1, -1};
        ::pipe2(pipeFds, O_CLOEXEC);
        const int efd = ::eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
        const int pass = passWhat == 1 ? pipeFds[1] : passWhat == 2 ? efd : -1;
        const WireReply r = wireRequest(c, code, input, outputLength, pass);
        QVERIFY(r.ok);
        QCOMPARE(r.status, status);
        QCOMPARE(r.information, 0u);
        QVERIFY(r.output.isEmpty());
        QVERIFY(!f.service->hooked());
        // the connection stays usable
        QCOMPARE(wireRequest(c, IOCTL_WT_UNHOOK, {}, 0).status, VL_STATUS_SUCCESS);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(efd);
        ::close(c);
    }

    void malformedRequestClosesTheConnection_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("short header") << QByteArray(8, 0);
        QTest::newRow("input length larger than sent") << wireU32(IOCTL_WT_SET_BUTTON_MASK) + wireU32(8) + wireU32(0) + wireU32(1);
        QTest::newRow("output length over the limit") << wireU32(IOCTL_WT_READ) + wireU32(0) + wireU32(1u << 30);
        QTest::newRow("oversized packet") << wireU32(IOCTL_WT_SET_BUTTON_MASK) + wireU32(200) + wireU32(0) + QByteArray(200, 1);
    }
    void malformedRequestClosesTheConnection()
    {
        QFETCH(QByteArray, packet);
        Fixture f;
        const int c = wireConnect(f.socketPath);
        QVERIFY(wireSendRaw(c, packet));
        QVERIFY(!wireReceive(c).ok);
        ::close(c);
        // others are still served
        const int d = wireConnect(f.socketPath);
        QCOMPARE(wireRequest(d, IOCTL_RESET_RINGBUFFER, {}, 0).status, VL_STATUS_SUCCESS);
        ::close(d);
    }

    void otherUsersAreRefused()
    {
        // The service serves another user than the one running the test.
        Fixture f(::getuid() + 4242);
        QCOMPARE(QFileInfo(f.socketPath).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
        const int c = wireConnect(f.socketPath);
        QVERIFY(c >= 0); // the kernel accepts; the service hangs up at once
        QVERIFY(!wireRequest(c, IOCTL_WT_READ, wireU32(0), 4).ok);
        ::close(c);
        QTRY_VERIFY(f.logLines().join('\n').contains(QStringLiteral("refused a connection of uid")));
    }

    void closingTheHookingConnectionUnhooks()
    {
        Fixture f;
        const int c = wireConnect(f.socketPath);
        const int efd = ::eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
        QCOMPARE(wireRequest(c, IOCTL_WT_HOOK, wireU32(quint32(efd)), 0, efd).status, VL_STATUS_SUCCESS);
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_BUTTON_MASK, wireU32(0x08), 0).status, VL_STATUS_SUCCESS);
        ::close(c);
        QTRY_VERIFY_WITH_TIMEOUT(!f.service->hooked(), 5000);
        f.feed(bytes({0x08, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(f.sink->waitFor(1).value(0), bytes({0x08, 0, 0, 0, 0, 0, 0}));
        QVERIFY(!takeSemaphore(efd, 50));
        ::close(efd);
    }

    void unhookedReportsPassUntouched()
    {
        Fixture f;
        const int c = wireConnect(f.socketPath);
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_BUTTON_MASK, wireU32(0x1FF), 0).status, VL_STATUS_SUCCESS);
        QCOMPARE(wireRequest(c, IOCTL_WT_SET_MEDIA_MASK, wireU32(0xFFFF), 0).status, VL_STATUS_SUCCESS);
        const QList<QByteArray> reports{bytes({0x1F, 1, 0, 1, 0, 1, 1}), bytes({3, 0xE9, 0}), bytes({2, 2})};
        for (const QByteArray &r : reports)
            f.feed(r);
        QCOMPARE(f.sink->waitFor(3), reports);
        ::close(c);
    }

    void endOfSourceIsLogged()
    {
        Fixture f;
        ::shutdown(f.feedFd, SHUT_RDWR);
        QTRY_VERIFY(f.logLines().join('\n').contains(QStringLiteral("scripted: closed; no longer read")));
        // The source list belongs to the service thread.
        f.stopService();
        QCOMPARE(f.service->sourceCount(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(CaptureServiceTest)
#include "captureservicetest.moc"
