// Start-up and footprint of the program's interface against a minimal Qt Quick
// window under the same X server:
//   zb310a-bench-ui [--runs N]        (needs DISPLAY: run it under
//                                      tests/x11/x11-server.sh run --tray --)
// Each run starts a fresh process, alternating the program and the baseline.
// A child measures: the first frame of its window (from the moment the parent
// started it), its resident memory with the window shown and after the window
// was hidden, and its CPU use over a few seconds with the window hidden.
#include "app/shell/appmanager.h"
#include "app/shell/demodevices.h"
#include "app/shell/uimanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kSettleMs = 3000; // welcome animation, main page, first reads
constexpr int kIdleMs = 5000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QQuickWindow *findWindow(QQmlApplicationEngine *engine, const QString &title)
{
    for (QObject *root : engine->rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root); window && window->title() == title)
            return window;
        for (QQuickWindow *window : root->findChildren<QQuickWindow *>())
            if (window->title() == title)
                return window;
    }
    return nullptr;
}

// One measured start, in this process.
int child(const QString &kind, int argc, char *argv[])
{
    const qint64 t0 = qgetenv("ZB310A_BENCH_T0").toLongLong();
    QApplication app(argc, argv);
    QQmlApplicationEngine baselineEngine;
    QQuickWindow *window = nullptr;
    std::function<void()> hide;
    if (kind == QLatin1String("program")) {
        DemoDevices::install();
        AppManager *manager = AppManager::instance();
        manager->init();
        window = findWindow(manager->uiManager()->engine(), QStringLiteral("ZB310ADriver"));
        hide = [manager] { emit manager->uiManager()->sigSetWindowStatus(false); };
    } else {
        baselineEngine.loadData("import QtQuick 2.12\nimport QtQuick.Window 2.12\n"
                                "Window { title: \"baseline\"; visible: true; width: 1060; height: 680;"
                                " Rectangle { anchors.fill: parent; color: \"white\" } }");
        window = findWindow(&baselineEngine, QStringLiteral("baseline"));
        hide = [window] { window->hide(); };
    }
    if (!window) {
        QTextStream(stderr) << "bench: no window\n";
        return 1;
    }
    QJsonObject result{{"kind", kind}};
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&, window] {
        if (result.contains("firstFrameMs"))
            return;
        result["firstFrameMs"] = (monotonicNs() - t0) / 1e6;
        QTimer::singleShot(kSettleMs, &app, [&] {
            result["rssShownMiB"] = residentMiB();
            hide();
            QTimer::singleShot(kSettleMs, &app, [&] {
                result["rssHiddenMiB"] = residentMiB();
                const double cpu0 = cpuSeconds();
                QElapsedTimer idle;
                idle.start();
                QTimer::singleShot(kIdleMs, &app, [&, cpu0, idle] {
                    result["idleCpuPercent"] = 100.0 * (cpuSeconds() - cpu0) / (idle.nsecsElapsed() / 1e9);
                    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
                    app.exit(0);
                });
            });
        });
    }, Qt::DirectConnection);
    QTimer::singleShot(60000, &app, [&] { app.exit(3); });
    return app.exec();
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--child") == 0)
            return child(QString::fromLatin1(argv[i + 1]), argc, argv);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runsOption("runs", "Starts of each kind (1-50).", "N", "5");
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = parser.value(runsOption).toInt();
    QTextStream out(stdout);
    if (runs < 1 || runs > 50 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        out << "usage: zb310a-bench-ui [--runs 1-50], on an X server (DISPLAY)\n";
        return 2;
    }

    const QStringList kinds = {"program", "baseline"};
    const QStringList measures = {"firstFrameMs", "rssShownMiB", "rssHiddenMiB", "idleCpuPercent"};
    QMap<QString, QMap<QString, QVector<double>>> figures;
    for (int run = 0; run < runs; ++run) {
        // Alternate which kind goes first, so neither always finds warm caches.
        QStringList order = kinds;
        if (run % 2)
            std::reverse(order.begin(), order.end());
        for (const QString &kind : order) {
            // Every start has a fresh home: settings, caches (the QML disk
            // cache included) and the simulator's state.
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", home.path());
            env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
            env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
            env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
            env.insert("XDG_RUNTIME_DIR", home.path());
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.remove("DBUS_SESSION_BUS_ADDRESS");
            env.insert("ZB310A_BENCH_T0", QString::number(monotonicNs()));
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::SeparateChannels);
            process.start(QCoreApplication::applicationFilePath(), {"--child", kind});
            if (!process.waitForFinished(90000) || process.exitCode() != 0) {
                out << "bench: the " << kind << " run failed\n" << process.readAllStandardError();
                return 1;
            }
            QJsonObject result;
            for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
                if (line.startsWith("{\""))
                    result = QJsonDocument::fromJson(line).object();
            if (result.isEmpty()) {
                out << "bench: no figures from the " << kind << " run\n";
                return 1;
            }
            out << QJsonDocument(result).toJson(QJsonDocument::Compact) << "\n";
            out.flush();
            for (const QString &measure : measures)
                figures[kind][measure] << result.value(measure).toDouble();
        }
    }

    out << "\n" << runs << " runs each; min / median / max\n";
    for (const QString &measure : measures) {
        for (const QString &kind : kinds) {
            const QVector<double> values = figures[kind][measure];
            out << QString("%1 %2: %3 / %4 / %5\n")
                       .arg(measure, -15)
                       .arg(kind, -9)
                       .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
                       .arg(median(values), 0, 'f', 1)
                       .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
        }
        const double base = median(figures["baseline"][measure]);
        if (base > 0)
            out << QString("%1 median ratio program/baseline: %2\n").arg(measure, -15).arg(median(figures["program"][measure]) / base, 0, 'f', 2);
    }
    return 0;
}
