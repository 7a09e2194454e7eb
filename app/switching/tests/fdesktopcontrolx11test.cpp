// The desktop's screens changing after start: a resizable Xephyr (nested in
// an Xvfb, both started here with display numbers they choose) is resized
// with RandR while the screen list and an edge detector built on it are in
// use; both follow, and the detector judges the edges on the new size.
#include "app/switching/fdesktopcontrol.h"
#include "app/switching/fhookmousemove.h"
#include "platform/pointerhook/pointerhook_sim.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Starts an X server that writes its display number to descriptor 1.
std::unique_ptr<QProcess> startServer(const QString &program, const QStringList &arguments, const QString &display,
                                      QString *number)
{
    auto server = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    server->setProcessEnvironment(env);
    server->start(program, QStringList{"-displayfd", "1"} + arguments);
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired() && server->state() != QProcess::NotRunning) {
        server->waitForReadyRead(100);
        out += server->readAllStandardOutput();
    }
    *number = out.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(out.trimmed()) : QString();
    return server;
}

} // namespace

class FDeskTopControlX11Test : public QObject
{
    Q_OBJECT
private slots:
    void followsAResizedScreen();
};

void FDeskTopControlX11Test::followsAResizedScreen()
{
    QCOMPARE(FDeskTopControl::instance()->screens().size(), 1);
    QCOMPARE(FDeskTopControl::instance()->screens().at(0).right, qint16(1280));

    auto hook = std::make_unique<platform::SimPointerHook>();
    platform::SimPointerHook *events = hook.get();
    FHookMouseMove detector(std::move(hook));
    detector.setSwitchPauseMs(0);
    detector.setCurrentPosition(true, false); // the right edge is active
    QVERIFY(detector.startHook());
    QSignalSpy strip(&detector, &FHookMouseMove::sigDialogState);
    QVERIFY(events->deliver({platform::PointerEvent::Move, 1279, 500, false}));
    QCOMPARE(strip.count(), 1);
    QCOMPARE(strip.last().at(1).toInt(), 1280 - 20);

    QCOMPARE(QProcess::execute("xrandr", {"-s", "1024x768"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(FDeskTopControl::instance()->screens().at(0).right, qint16(1024), 5000);
    // The strip shown on the old edge goes; the new right edge is at 1024.
    QTRY_COMPARE_WITH_TIMEOUT(strip.count(), 2, 2000);
    QCOMPARE(strip.last().at(0).toBool(), false);
    QVERIFY(events->deliver({platform::PointerEvent::Move, 1023, 500, false}));
    QCOMPARE(strip.count(), 3);
    QCOMPARE(strip.last().at(0).toBool(), true);
    QCOMPARE(strip.last().at(1).toInt(), 1024 - 20);
    QCOMPARE(strip.last().at(4).toInt(), 768);
}

int main(int argc, char **argv)
{
    QString outer;
    QString nested;
    const auto xvfb = startServer("Xvfb", {"-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, QString(), &outer);
    if (outer.isEmpty())
        return 1;
    const auto xephyr = startServer("Xephyr", {"-resizeable", "-screen", "1280x1024", "-nolisten", "tcp"}, outer, &nested);
    if (nested.isEmpty())
        return 1;
    qputenv("DISPLAY", nested.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        FDeskTopControlX11Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    for (QProcess *server : {xephyr.get(), xvfb.get()}) {
        server->kill();
        server->waitForFinished(3000);
    }
    return result;
}

#include "fdesktopcontrolx11test.moc"
