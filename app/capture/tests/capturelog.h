#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects every log line of the process (the capture worker logs on its own
// thread) so that tests can check the lines and their order.
class CaptureLog
{
public:
    static void install()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            QMutexLocker l(&mutex());
            lines() << text;
        });
    }
    static void clear()
    {
        QMutexLocker l(&mutex());
        lines().clear();
    }
    static void note(const QString &marker)
    {
        QMutexLocker l(&mutex());
        lines() << marker;
    }
    static QStringList take()
    {
        QMutexLocker l(&mutex());
        return lines();
    }
    static int count(const QString &line)
    {
        return take().count(line);
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
};
