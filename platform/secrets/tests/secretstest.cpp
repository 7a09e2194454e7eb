#include "platform/secrets/secrets.h"
#include "platform/secrets/secrets_sim.h"
#include "platform/services.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using platform::Secrets;

class SecretsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // No session bus: the key must come from the key file.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        platform::Services::install(platform::Services::simulatedProfile());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("token") << QByteArray("eyJhbGciOiJIUzI1NiJ9.payload.sig");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\0\xff\x01 ", 4);
        QTest::newRow("chinese") << QString::fromUtf8("令牌").toUtf8();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        auto linux = platform::createLinuxSecrets();
        const QByteArray sealed = linux->protect(plain);
        QVERIFY(sealed.startsWith("zb1:"));
        if (!plain.isEmpty())
            QVERIFY(!sealed.contains(plain));
        // A second backend object (a later run) reads the same key back.
        auto later = platform::createLinuxSecrets();
        const auto opened = later->unprotect(sealed);
        QVERIFY(opened.has_value());
        QCOMPARE(*opened, plain);
    }

    void keyFileIsPrivate()
    {
        platform::createLinuxSecrets()->protect("x");
        QFile key(m_home.path() + "/ZB310ADriver/secret.key");
        QVERIFY(key.exists());
        QCOMPARE(key.size(), 32);
        QCOMPARE(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void rejectsForeignOrDamaged_data()
    {
        QTest::addColumn<QByteArray>("value");
        auto linux = platform::createLinuxSecrets();
        QByteArray good = linux->protect("secret-token");
        QByteArray box = QByteArray::fromBase64(good.mid(4));
        box[box.size() - 1] = char(box.at(box.size() - 1) ^ 0x01);
        const QByteArray flipped = "zb1:" + box.toBase64();
        QTest::newRow("plain text") << QByteArray("secret-token");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("prefix only") << QByteArray("zb1:");
        QTest::newRow("not base64") << QByteArray("zb1:!!!!");
        QTest::newRow("too short") << QByteArray("zb1:") + QByteArray(10, 'a').toBase64();
        QTest::newRow("altered") << flipped;
        QTest::newRow("other key") << platform::SimSecrets().protect("secret-token");
    }
    void rejectsForeignOrDamaged()
    {
        QFETCH(QByteArray, value);
        QVERIFY(!platform::createLinuxSecrets()->unprotect(value).has_value());
    }

    void simulatedProfileSealsWithTheFixedKey()
    {
        const QByteArray sealed = platform::secrets().protect("abc");
        QCOMPARE(platform::SimSecrets().unprotect(sealed).value_or(QByteArray()), QByteArray("abc"));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(SecretsTest)
#include "secretstest.moc"
