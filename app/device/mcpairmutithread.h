#pragma once

#include <QObject>
#include <QString>

class QThread;
class MCPairMutiThreadWork;

// Front object of pairing for the user interface; the work runs on a thread
// of its own, created on the first startPair and kept.
class MCPairMutiThread : public QObject
{
    Q_OBJECT
public:
    explicit MCPairMutiThread(QObject *parent = nullptr);
    // Ends the pairing thread (waiting for a run in progress to finish) and
    // deletes it with its worker.
    ~MCPairMutiThread() override;

    Q_INVOKABLE void startPair(int type = 1, int deviceID = 0, int deviceType = 0);

    QThread *pairThread() const { return thread; }
    MCPairMutiThreadWork *pairWorker() const { return worker; }

Q_SIGNALS:
    void sigPairResult(bool status, QString msg);

private:
    QThread *thread = nullptr;
    MCPairMutiThreadWork *worker = nullptr;
};
