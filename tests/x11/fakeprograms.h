#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for desktop programs (xdg-open, paplay, a magnifier...): each
// records the arguments of every call and exits. Put first on PATH so the
// code under test finds them instead of the real ones.
class FakePrograms
{
public:
    FakePrograms();
    QString dir() const { return m_dir.path(); }

    // Adds a stand-in called name.
    void add(const QString &name);
    // PATH = dir:PATH, or dir alone (no real program can be found then).
    void prependToPath();
    void replacePath();

    // The argument lists of name's calls so far, oldest first.
    QList<QStringList> calls(const QString &name) const;
    bool waitForCalls(const QString &name, int count, int timeoutMs = 5000) const;
    void clearCalls();

private:
    QTemporaryDir m_dir;
};
