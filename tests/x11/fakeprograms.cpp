#include "tests/x11/fakeprograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

FakePrograms::FakePrograms()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("calls"));
}

void FakePrograms::add(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // One file per call, its arguments NUL-terminated; named by a
    // nanosecond clock so the calls sort in order, written then renamed so
    // a reader never sees half a call.
    file.write(QStringLiteral("#!/bin/sh\n"
                              "f=\"%1/calls/%2.$(date +%s%N).$$\"\n"
                              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$f.tmp\"\n"
                              "mv \"$f.tmp\" \"$f\"\n"
                              "exit 0\n")
                   .arg(m_dir.path(), name)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

void FakePrograms::prependToPath()
{
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
}

void FakePrograms::replacePath()
{
    qputenv("PATH", QFile::encodeName(m_dir.path()));
}

QList<QStringList> FakePrograms::calls(const QString &name) const
{
    QList<QStringList> result;
    QDir callsDir(m_dir.filePath(QStringLiteral("calls")));
    const QStringList files =
        callsDir.entryList({name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        if (f.endsWith(QLatin1String(".tmp")))
            continue;
        QFile file(callsDir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        const QList<QByteArray> parts = file.readAll().split('\0');
        for (int i = 0; i + 1 < parts.size(); ++i)
            arguments << QString::fromUtf8(parts[i]);
        result << arguments;
    }
    return result;
}

bool FakePrograms::waitForCalls(const QString &name, int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (calls(name).size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void FakePrograms::clearCalls()
{
    QDir callsDir(m_dir.filePath(QStringLiteral("calls")));
    for (const QString &f : callsDir.entryList(QDir::Files))
        callsDir.remove(f);
}
