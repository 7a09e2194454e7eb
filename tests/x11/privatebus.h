#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A D-Bus daemon of the test's own, with no activatable services, to stand
// for the session bus (or the system bus) so that nothing a test asks for
// ever reaches this machine's real desktop or logind.
class PrivateBus
{
public:
    ~PrivateBus();
    bool start(QString *error);
    void stop();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
};
