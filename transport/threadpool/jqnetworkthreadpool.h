#ifndef JQNETWORKTHREADPOOL_H
#define JQNETWORKTHREADPOOL_H

#include <functional>
#include <vector>

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

class QEventLoop;
class QThreadPool;

// Runs the closures posted to one thread of a JQNetworkThreadPool. Lives in
// that thread; closures posted in a burst are run as one batch from a single
// queued invocation of onRun().
class JQNetworkThreadPoolHelper : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkThreadPoolHelper)

public:
    JQNetworkThreadPoolHelper();
    ~JQNetworkThreadPoolHelper() override = default;

    void run(const std::function<void()> &callback);

public slots:
    void onRun();

private:
    QMutex mutex_;
    QSharedPointer<std::vector<std::function<void()>>> waitForRunCallbacks_;
    bool alreadyCall_ = false;
    qint64 lastRunTime_ = 0;
    int lastRunCallbackCount_ = 0;
};

// A fixed set of long-lived threads, each running its own event loop, so that
// sockets, timers and QObjects can live in a chosen thread and closures can be
// posted to it.
class JQNetworkThreadPool : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JQNetworkThreadPool)

public:
    explicit JQNetworkThreadPool(int threadCount);
    ~JQNetworkThreadPool() override;

    // Posts callback to thread threadIndex (-1: the next thread in turn) and
    // returns the index used, or -1 when threadIndex names no thread.
    int run(const std::function<void()> &callback, int threadIndex = -1);

    // Like run(), and waits until the callback has run. Never call it from the
    // target thread itself: it would wait for itself.
    int waitRun(const std::function<void()> &callback, int threadIndex = -1);

    void runEach(const std::function<void()> &callback);
    void waitRunEach(const std::function<void()> &callback);

    int nextRotaryIndex();

    int threadCount() const { return threadCount_; }

private:
    const int threadCount_;
    QSharedPointer<QThreadPool> threadPool_;
    QSharedPointer<QVector<QPointer<QEventLoop>>> eventLoops_;
    QSharedPointer<QVector<QPointer<JQNetworkThreadPoolHelper>>> helpers_;
    QMutex rotaryMutex_;
    int rotaryIndex_ = -1;
};

#endif // JQNETWORKTHREADPOOL_H
