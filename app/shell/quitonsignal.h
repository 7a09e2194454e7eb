#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the application's event loop when SIGTERM, SIGINT or SIGHUP arrives
// (a desktop session ends its programs with SIGTERM), so that main() returns
// and the program-wide objects are torn down in order: settings synced,
// capture stopped, devices closed. The signal handler only writes the signal
// number into a pipe (async-signal-safe); a socket notifier reads it on the
// main thread. A second signal, while the teardown runs, ends the program at
// once. One instance at a time; the handlers are removed again when it goes.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    // False when the pipe or a handler could not be set up (then logged).
    bool isActive() const { return m_notifier != nullptr; }

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};
