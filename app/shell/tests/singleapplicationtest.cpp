// The single-instance channel as the running copy sees it: frames written by
// another local process, well-formed or not, and what reaches the program.

#include "app/shell/qtsingleapplication.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray frame(const QByteArray &text)
{
    QByteArray out;
    QDataStream(&out, QIODevice::WriteOnly) << quint32(text.size());
    return out + text;
}

QByteArray frameList(const QList<QByteArray> &texts)
{
    QByteArray out;
    for (const QByteArray &text : texts)
        out += frame(text);
    return out;
}

// A client that writes raw bytes; the server lives in this thread, so every
// wait lets the event loop run.
struct RawClient
{
    QLocalSocket socket;
    QByteArray received;

    bool connect(const QString &name)
    {
        socket.connectToServer(name);
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000);
    }
    void write(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Collects answers for waitMs, or until count bytes arrived.
    QByteArray answers(int count, int waitMs = 1000)
    {
        (void)QTest::qWaitFor([&] {
            received += socket.readAll();
            return received.size() >= count || socket.state() != QLocalSocket::ConnectedState;
        }, waitMs);
        received += socket.readAll();
        return received;
    }
    bool closedByServer(int waitMs = 2000)
    {
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, waitMs);
    }
};

} // namespace

class SingleApplicationTest : public QObject
{
    Q_OBJECT

private:
    QtSingleApplication *app() const { return static_cast<QtSingleApplication *>(qApp); }
    QString server() const { return QtSingleApplication::serverName(app()->id()); }

    // Lets the next test start with a fresh message budget.
    static void nextSecond() { QTest::qWait(1100); }

private slots:
    void isPrimary() { QVERIFY(!app()->isRunning()); }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closed");

        const QByteArray id("ZB310ADriver1.0.3");
        QTest::newRow("identifier") << frame(id) << QByteArray("k") << QStringList{id} << false;
        QTest::newRow("two frames in one write")
            << frameList({id, "show"}) << QByteArray("kk") << QStringList{id, "show"} << false;
        QTest::newRow("three frames in one write")
            << frameList({"a", "b", "c"}) << QByteArray("kkk") << QStringList{"a", "b", "c"} << false;
        QTest::newRow("newline cannot forge a log line")
            << frame("x\n2030-01-01 00:00:00: Warning: forged") << QByteArray("k")
            << QStringList{"x\\n2030-01-01 00:00:00: Warning: forged"} << false;
        QTest::newRow("controls, bidi override, backslash")
            << frame(QStringLiteral("a\r\t\x1b[31m\u202e\u2028\\b").toUtf8()) << QByteArray("k")
            << QStringList{"a\\r\\t\\u001b[31m\\u202e\\u2028\\\\b"} << false;
        QTest::newRow("long message shortened")
            << frame(QByteArray(1000, 'x')) << QByteArray("k")
            << QStringList{QString(200, 'x') + "...(800 more characters)"} << false;
        QTest::newRow("empty message") << frame({}) << QByteArray("k") << QStringList{QString()} << false;
        QTest::newRow("oversized frame closes the connection")
            << frame(QByteArray(QtSingleApplication::kMaxMessageBytes + 1, 'y')) << QByteArray() << QStringList{}
            << true;
        QTest::newRow("good frame, then a header announcing 4 GiB")
            << frame(id) + QByteArray("\xff\xff\xff\xff", 4) << QByteArray("k") << QStringList{id} << true;
    }
    void frames()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, answers);
        QFETCH(QStringList, messages);
        QFETCH(bool, closed);
        nextSecond();

        QSignalSpy spy(app(), &QtSingleApplication::messageReceived);
        if (closed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[QtSingleApplication\\] refused a message of"));
        RawClient client;
        QVERIFY(client.connect(server()));
        client.write(written);
        QCOMPARE(client.answers(answers.size() + 1), answers);
        QStringList got;
        for (const QList<QVariant> &args : qAsConst(spy))
            got << args.at(0).toString();
        QCOMPARE(got, messages);
        QCOMPARE(client.closedByServer(closed ? 2000 : 100), closed);
    }

    void frameArrivingInPieces()
    {
        nextSecond();
        QSignalSpy spy(app(), &QtSingleApplication::messageReceived);
        RawClient client;
        QVERIFY(client.connect(server()));
        const QByteArray bytes = frameList({"first", "second"});
        for (int i = 0; i < bytes.size(); ++i) {
            client.write(bytes.mid(i, 1));
            QTest::qWait(2);
        }
        QCOMPARE(client.answers(2), QByteArray("kk"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("second"));
    }

    void floodIsAcknowledgedButNotPassedOn()
    {
        nextSecond();
        QSignalSpy spy(app(), &QtSingleApplication::messageReceived);
        QTest::ignoreMessage(QtWarningMsg, "[QtSingleApplication] too many messages; the rest of this second's are dropped");
        RawClient client;
        QVERIFY(client.connect(server()));
        constexpr int kFrames = 300;
        QList<QByteArray> texts;
        for (int i = 0; i < kFrames; ++i)
            texts << QByteArray(1000, 'z');
        QElapsedTimer took;
        took.start();
        client.write(frameList(texts));
        QCOMPARE(client.answers(kFrames, 10000).size(), kFrames);
        // At most the budget of each second the flood lasted.
        const int seconds = int(took.elapsed() / 1000) + 1;
        QVERIFY2(spy.size() <= seconds * QtSingleApplication::kMaxMessagesPerSecond,
                 qPrintable(QStringLiteral("%1 in %2 s").arg(spy.size()).arg(seconds)));
        QVERIFY(spy.size() < kFrames / 4);
    }

    void connectionsAreBounded()
    {
        nextSecond();
        QTest::ignoreMessage(QtWarningMsg, "[QtSingleApplication] too many connections; one refused");
        std::vector<std::unique_ptr<RawClient>> idle;
        for (int i = 0; i < QtSingleApplication::kMaxConnections; ++i) {
            idle.push_back(std::make_unique<RawClient>());
            QVERIFY(idle.back()->connect(server()));
        }
        RawClient extra;
        QVERIFY(extra.connect(server()));
        QVERIFY(extra.closedByServer());

        // Idle connections are let go after a while; then a sender gets through.
        QVERIFY(idle.front()->closedByServer(QtSingleApplication::kConnectionTimeoutMs + 2000));
        QSignalSpy spy(app(), &QtSingleApplication::messageReceived);
        RawClient late;
        QVERIFY(late.connect(server()));
        late.write(frame("late"));
        QCOMPARE(late.answers(1), QByteArray("k"));
        QCOMPARE(spy.size(), 1);
    }

    void loggable_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "ZB310ADriver1.0.3" << 200 << "ZB310ADriver1.0.3";
        QTest::newRow("Chinese") << QString::fromUtf8("同名程序") << 200 << QString::fromUtf8("同名程序");
        QTest::newRow("emoji pair kept whole") << QString::fromUtf8("a😀") << 2 << QString::fromUtf8("a😀");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << 200 << "\\ud800";
        QTest::newRow("NUL and DEL") << QString::fromLatin1("a\0b\x7f", 4) << 200 << "a\\u0000b\\u007f";
        QTest::newRow("cut") << "abcdef" << 3 << "abc...(3 more characters)";
        QTest::newRow("escape counts toward the cut") << "\n\n\n\n" << 3 << "\\n\\n...(2 more characters)";
    }
    void loggable()
    {
        QFETCH(QString, message);
        QFETCH(int, maxChars);
        QFETCH(QString, logged);
        QCOMPARE(QtSingleApplication::loggable(message, maxChars), logged);
    }
};

int main(int argc, char **argv)
{
    // A runtime folder and an identifier of its own, so that a running
    // program or a parallel test run is never disturbed.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QtSingleApplication app(QStringLiteral("zb310a-singleapplicationtest-%1").arg(::getpid()), argc, argv);
    SingleApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "singleapplicationtest.moc"
