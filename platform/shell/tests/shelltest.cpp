// The Linux shell service with stand-in programs: hostile file names reach
// xdg-open as one argument and start nothing else; missing paths fail;
// autostart entries quote the program and are read back.
#include "platform/shell/desktopentry.h"
#include "platform/shell/shell.h"
#include "tests/x11/fakeprograms.h"

#include <QTemporaryDir>
#include <QtTest>

using platform::ActionResult;

class ShellTest : public QObject
{
    Q_OBJECT

private:
    FakePrograms m_programs;
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Shell> m_shell;

    QString autostartFolder() const { return m_dir.filePath(QStringLiteral("autostart")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *program : {"xdg-open", "pw-play", "gio"})
            m_programs.add(QLatin1String(program));
        m_programs.prependToPath();
        m_shell = platform::createLinuxShell(autostartFolder());
        QDir::setCurrent(m_dir.path());
    }
    void init() { m_programs.clearCalls(); }

    void openHostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("my report 2024.pdf");
        QTest::newRow("quotes") << QStringLiteral("it's \"final\".txt");
        QTest::newRow("semicolon") << QStringLiteral("a.txt; touch pwned");
        QTest::newRow("command substitution") << QStringLiteral("$(touch pwned).txt");
        QTest::newRow("backticks and pipe") << QStringLiteral("`touch pwned` | x.txt");
        QTest::newRow("leading dash") << QStringLiteral("--help");
        QTest::newRow("newline") << QStringLiteral("two\nlines.txt");
        QTest::newRow("folder") << QStringLiteral("a folder;$(id)");
    }
    void openHostileNames()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(QStringLiteral("files/") + name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (name.startsWith(QLatin1String("a folder"))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(m_shell->openPath(path).ok());
        QVERIFY(m_programs.waitForCalls(QStringLiteral("xdg-open"), 1));
        QCOMPARE(m_programs.calls(QStringLiteral("xdg-open")), QList<QStringList>{{path}});
        // A relative name is made absolute: it never reads as an option.
        const QString relative = QStringLiteral("files/") + name;
        QVERIFY(m_shell->openPath(relative).ok());
        QVERIFY(m_programs.waitForCalls(QStringLiteral("xdg-open"), 2));
        QCOMPARE(m_programs.calls(QStringLiteral("xdg-open")).last(), QStringList{path});
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("files/pwned"))));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/zb310a/file.pdf");
        QTest::newRow("missing file URL") << QStringLiteral("file:///nonexistent/zb310a/file.pdf");
    }
    void openFailures()
    {
        QFETCH(QString, path);
        const ActionResult result = m_shell->openPath(path);
        QCOMPARE(result.status, ActionResult::Failed);
        QVERIFY(!result.detail.isEmpty());
        QTest::qWait(100);
        QVERIFY(m_programs.calls(QStringLiteral("xdg-open")).isEmpty());
    }

    void openUrl()
    {
        QVERIFY(m_shell->openPath(QStringLiteral("https://example.org/a%20b?q=1;x")).ok());
        QVERIFY(m_programs.waitForCalls(QStringLiteral("xdg-open"), 1));
        QCOMPARE(m_programs.calls(QStringLiteral("xdg-open")).first(),
                 QStringList{QStringLiteral("https://example.org/a%20b?q=1;x")});
    }

    // A program runs itself, with no shell around it.
    void openProgram()
    {
        const QString program = m_dir.filePath(QStringLiteral("my tool;$(x)"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
        QVERIFY(m_shell->openPath(program).ok());
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(program + QStringLiteral(".ran")); }, 5000));
        QVERIFY(m_programs.calls(QStringLiteral("xdg-open")).isEmpty());
    }

    void playSound()
    {
        const QString sound = m_dir.filePath(QStringLiteral("-ding $(touch pwned).wav"));
        QFile file(sound);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(m_shell->playSound(sound).ok());
        QVERIFY(m_programs.waitForCalls(QStringLiteral("pw-play"), 1));
        QCOMPARE(m_programs.calls(QStringLiteral("pw-play")).first(), QStringList{sound});
        QCOMPARE(m_shell->playSound(m_dir.filePath(QStringLiteral("none.wav"))).status, ActionResult::Failed);
    }

    void autostart_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("plain") << QStringLiteral("/opt/zb310a/ZB310ADriver");
        QTest::newRow("spaces") << QStringLiteral("/home/u/My Apps/ZB310ADriver");
        QTest::newRow("shell characters") << QStringLiteral("/tmp/a\"b`c$d\\e;f'g %h/ZB310ADriver");
    }
    void autostart()
    {
        QFETCH(QString, executable);
        const QString entry = autostartFolder() + QStringLiteral("/ZB310ADriver.desktop");
        QVERIFY(!m_shell->isAutoRun(QStringLiteral("ZB310ADriver")));
        QVERIFY(m_shell->setAutoRun(QStringLiteral("ZB310ADriver"), executable, true));
        QVERIFY(m_shell->isAutoRun(QStringLiteral("ZB310ADriver")));

        bool ok = false;
        const QMap<QString, QString> keys = platform::desktopentry::readEntry(entry, &ok);
        QVERIFY(ok);
        QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        const QString exec = keys.value(QStringLiteral("Exec"));
        QVERIFY2(exec.startsWith(QLatin1Char('"')), qPrintable(exec));
        QCOMPARE(platform::desktopentry::parseExec(exec),
                 QStringList{executable});

        QVERIFY(m_shell->setAutoRun(QStringLiteral("ZB310ADriver"), executable, false));
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!m_shell->isAutoRun(QStringLiteral("ZB310ADriver")));
        QVERIFY(m_shell->setAutoRun(QStringLiteral("ZB310ADriver"), executable, false)); // already gone
    }

    void autostartDisabledByTheDesktop()
    {
        QVERIFY(m_shell->setAutoRun(QStringLiteral("ZB310ADriver"), QStringLiteral("/usr/bin/x"), true));
        QFile file(autostartFolder() + QStringLiteral("/ZB310ADriver.desktop"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        QVERIFY(!m_shell->isAutoRun(QStringLiteral("ZB310ADriver")));
        QVERIFY(m_shell->setAutoRun(QStringLiteral("ZB310ADriver"), QStringLiteral("/usr/bin/x"), false));
    }

    void exampleExecValue()
    {
        // The documented example of desktopentry.h.
        QCOMPARE(platform::desktopentry::execValue(QStringLiteral("/a \"b\"\\c")),
                 QStringLiteral("\"/a \\\\\"b\\\\\"\\\\\\\\c\""));
    }
};

QTEST_GUILESS_MAIN(ShellTest)
#include "shelltest.moc"
