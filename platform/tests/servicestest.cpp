// The registry of platform backends: chosen once, never replaced; the
// simulated backends follow the model attached to them.
#include "platform/driverlink/driverlink_sim.h"
#include "platform/hid/hid_sim.h"
#include "platform/inputdevices/inputdevices_sim.h"
#include "platform/secrets/secrets_sim.h"
#include "platform/services.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>

namespace {

const char *const kScenarioVariable = "SERVICESTEST_SCENARIO";

// What a child process does before it is expected to die.
int runScenario(const QByteArray &scenario)
{
    using platform::Services;
    if (scenario == "use-before-install") {
        platform::hid();
    } else if (scenario == "second-install") {
        Services::install(Services::simulatedProfile());
        Services::install(Services::simulatedProfile());
    } else if (scenario == "missing-backend") {
        Services services = Services::simulatedProfile();
        services.secrets.reset();
        Services::install(std::move(services));
    } else if (scenario == "not-simulated") {
        Services::install(Services::linuxProfile());
        platform::simulatedHid();
    }
    return 0; // not reached when the registry refuses
}

class ListedModel : public platform::HidModel
{
public:
    QStringList paths;
    void enumerate(const platform::HidBackend::Visitor &visit) override
    {
        for (const QString &p : qAsConst(paths)) {
            platform::HidCollection c;
            c.path = p;
            if (!visit(c, platform::HidDescribeFailure::None))
                return;
        }
    }
    platform::HidHandle open(const QString &, platform::HidAccess, int *error) override
    {
        if (error)
            *error = EACCES;
        return {};
    }
    void announce(bool arrived, const QString &path) { Q_EMIT hidChanged(arrived, path); }
};

class CountingInputs : public platform::InputDeviceModel
{
public:
    int devices = 0;
    void listInputDevices(QVector<platform::RawInputDevice> *out) const override
    {
        for (int i = 0; i < devices; ++i)
            out->append(platform::RawInputDevice());
    }
};

QStringList enumeratedPaths()
{
    QStringList out;
    platform::hid().enumerate([&](const platform::HidCollection &c, platform::HidDescribeFailure) {
        out << c.path;
        return true;
    });
    return out;
}

} // namespace

class ServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!platform::Services::installed());
        platform::Services::install(platform::Services::simulatedProfile());
        QVERIFY(platform::Services::installed());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("use before install") << QByteArray("use-before-install")
                                            << QByteArray("the hid service was used before main() installed");
        QTest::newRow("second install") << QByteArray("second-install")
                                        << QByteArray("already installed; a backend is chosen once");
        QTest::newRow("missing backend") << QByteArray("missing-backend")
                                         << QByteArray("needs a backend for every service");
        QTest::newRow("simulated backend of a Linux program")
            << QByteArray("not-simulated") << QByteArray("the hid service of this program is not the simulated one");
    }
    void refusals()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QByteArray, message);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kScenarioVariable), QString::fromLatin1(scenario));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit); // qFatal aborts
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(err.contains(message), err.constData());
    }

    void accessorsGiveTheInstalledBackends()
    {
        QCOMPARE(static_cast<platform::HidBackend *>(&platform::simulatedHid()), &platform::hid());
        QCOMPARE(static_cast<platform::InputDevices *>(&platform::simulatedInputDevices()),
                 &platform::inputDevices());
        QCOMPARE(static_cast<platform::DriverLink *>(&platform::simulatedDriverLink()), &platform::driverLink());
        QVERIFY(dynamic_cast<platform::SimSecrets *>(&platform::secrets()));
    }

    // The backend stays; the hardware behind it comes and goes.
    void hidFollowsTheAttachedModel()
    {
        platform::SimHidBackend &hid = platform::simulatedHid();
        QVERIFY(enumeratedPaths().isEmpty());
        int error = 0;
        QVERIFY(!hid.open(QStringLiteral("a"), platform::HidAccess::Read, &error));
        QCOMPARE(error, ENODEV);

        QVERIFY(hid.startMonitor());
        QSignalSpy changes(&hid, &platform::HidBackend::deviceChanged);
        ListedModel first, second;
        first.paths = QStringList{"a", "b"};
        second.paths = QStringList{"c"};
        hid.setModel(&first);
        QCOMPARE(enumeratedPaths(), (QStringList{"a", "b"}));
        QVERIFY(!hid.open(QStringLiteral("a"), platform::HidAccess::Read, &error));
        QCOMPARE(error, EACCES);
        first.announce(false, QStringLiteral("b"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0], (QList<QVariant>{false, QStringLiteral("b")}));

        hid.setModel(&second);
        QCOMPARE(enumeratedPaths(), QStringList{"c"});
        first.announce(true, QStringLiteral("b")); // detached: not heard any more
        second.announce(true, QStringLiteral("c"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1], (QList<QVariant>{true, QStringLiteral("c")}));

        hid.setModel(nullptr);
        QVERIFY(enumeratedPaths().isEmpty());
        second.announce(false, QStringLiteral("c"));
        QCOMPARE(changes.size(), 2);

        hid.setMonitorAvailable(false);
        QVERIFY(!hid.startMonitor());
        hid.setMonitorAvailable(true);
        QVERIFY(hid.startMonitor());
    }

    void inputDevicesFollowTheAttachedModel()
    {
        platform::SimInputDevices &inputs = platform::simulatedInputDevices();
        QVector<platform::RawInputDevice> list;
        QVERIFY(inputs.list(&list));
        QVERIFY(list.isEmpty());
        CountingInputs model;
        model.devices = 3;
        inputs.setModel(&model);
        QVERIFY(platform::inputDevices().list(&list));
        QCOMPARE(list.size(), 3);
        inputs.setUnreadable(true);
        QVERIFY(!platform::inputDevices().list(&list));
        inputs.setUnreadable(false);
        inputs.setModel(nullptr);
        list.clear();
        QVERIFY(platform::inputDevices().list(&list));
        QVERIFY(list.isEmpty());
    }
};

int main(int argc, char **argv)
{
    const QByteArray scenario = qgetenv(kScenarioVariable);
    QCoreApplication app(argc, argv);
    if (!scenario.isEmpty())
        return runScenario(scenario);
    ServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "servicestest.moc"
