#pragma once
// A folder of the test's own for running copies of the program: bin/ for the
// copies (their "Log" folder lands beside them), home/ for their settings and
// run/ (owner only) for their runtime files and single-instance socket.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class PrivateProgramFolder
{
public:
    bool create()
    {
        if (!m_root.isValid() || !QDir().mkpath(bin()) || !QDir().mkpath(home()) || !QDir().mkpath(run()))
            return false;
        return QFile(run()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString root() const { return m_root.path(); }
    QString bin() const { return root() + "/bin"; }
    QString home() const { return root() + "/home"; }
    QString run() const { return root() + "/run"; }

    // A run with the private home and runtime folder, no desktop bus, no
    // display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", run());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    // Everything written to the hourly log files in folder.
    static QByteArray logText(const QString &folder)
    {
        QByteArray text;
        for (const QFileInfo &info : QDir(folder).entryInfoList({"*.txt"}, QDir::Files, QDir::Name)) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                text += f.readAll();
        }
        return text;
    }

    // Waits until the log files in folder hold needle count times.
    static bool waitForLog(const QString &folder, const QByteArray &needle, int timeoutMs = 20000, int count = 1)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (logText(folder).count(needle) < count) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private:
    QTemporaryDir m_root;
};
