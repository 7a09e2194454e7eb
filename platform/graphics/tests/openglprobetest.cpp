// The OpenGL probe on a virtual X server: it names the renderer, and the
// driver it loaded for that stays out of this process. With no display to
// reach, the probe reports that there is no OpenGL.
#include "platform/graphics/openglprobe.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

using platform::OpenGLProbe;

namespace {

// Libraries that only an OpenGL driver brings in.
bool driverLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = maps.readAll();
    return text.contains("_dri.so") || text.contains("libgallium") || text.contains("libLLVM")
        || text.contains("libnvidia-glcore");
}

} // namespace

class OpenGLProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void namesTheRendererWithoutLoadingIt()
    {
        const OpenGLProbe::Result result = OpenGLProbe::result(std::chrono::seconds(20));
        QCOMPARE(result.status, OpenGLProbe::Result::Renderer);
        QVERIFY(!result.renderer.isEmpty());
        qInfo().noquote() << "renderer:" << result.renderer;
        QVERIFY(!driverLoaded());
        // The first answer stands; no second probe once the application runs.
        QCOMPARE(OpenGLProbe::result(std::chrono::milliseconds(0)).renderer, result.renderer);
        QVERIFY(!OpenGLProbe::start(0, nullptr));
    }

    void noDisplayMeansNoOpenGL()
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral("no-such-host.invalid:0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe-only")});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("no-opengl"));
    }
};

int main(int argc, char *argv[])
{
    // Before the application object: the probe forks while this process has
    // one thread.
    const bool started = OpenGLProbe::start(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--probe-only") == 0) {
        const OpenGLProbe::Result result = OpenGLProbe::result(std::chrono::seconds(20));
        QTextStream(stdout) << (result.status == OpenGLProbe::Result::NoOpenGL ? "no-opengl" : "other") << "\n";
        return started ? 0 : 1;
    }
    QGuiApplication app(argc, argv);
    if (!started)
        return 1;
    OpenGLProbeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "openglprobetest.moc"
