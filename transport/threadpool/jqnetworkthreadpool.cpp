#include "transport/threadpool/jqnetworkthreadpool.h"

#include <QDateTime>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <thread>

#include "transport/threadpool/threadpoollog.h"

namespace {
// A runner that ran a batch of more than kBurstCallbackCount closures less than
// kBurstPauseMs ago sleeps kBurstPauseMs before the next batch, so a thread
// that is flooded with closures still gives its event loop (sockets, timers)
// a chance to run.
constexpr int kBurstCallbackCount = 10;
constexpr qint64 kBurstPauseMs = 5;
}

JQNetworkThreadPoolHelper::JQNetworkThreadPoolHelper()
    : waitForRunCallbacks_(new std::vector<std::function<void()>>)
{
}

void JQNetworkThreadPoolHelper::run(const std::function<void()> &callback)
{
    QMutexLocker locker(&mutex_);
    waitForRunCallbacks_->push_back(callback);
    if (!alreadyCall_) {
        alreadyCall_ = true;
        QMetaObject::invokeMethod(this, "onRun", Qt::QueuedConnection);
    }
}

void JQNetworkThreadPoolHelper::onRun()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if ((now - lastRunTime_) < kBurstPauseMs && lastRunCallbackCount_ > kBurstCallbackCount) {
        QThread::msleep(kBurstPauseMs);
    }

    QSharedPointer<std::vector<std::function<void()>>> callbacks(new std::vector<std::function<void()>>);
    {
        QMutexLocker locker(&mutex_);
        callbacks.swap(waitForRunCallbacks_);
        lastRunTime_ = QDateTime::currentMSecsSinceEpoch();
        lastRunCallbackCount_ = static_cast<int>(callbacks->size());
        alreadyCall_ = false;
    }

    for (const auto &callback : *callbacks) {
        if (callback) {
            callback();
        }
    }
}

JQNetworkThreadPool::JQNetworkThreadPool(int threadCount)
    // A pool without threads could run nothing; at least one thread is made.
    : threadCount_(qMax(1, threadCount))
    , threadPool_(new QThreadPool)
    , eventLoops_(new QVector<QPointer<QEventLoop>>)
    , helpers_(new QVector<QPointer<JQNetworkThreadPoolHelper>>)
{
    if (threadCount < 1) {
        qCWarning(lcThreadPool) << "JQNetworkThreadPool: thread count" << threadCount << "raised to 1";
    }
    threadPool_->setMaxThreadCount(threadCount_);
    // Every slot exists before the workers start, so each worker writes only
    // its own element and no vector is ever reallocated.
    eventLoops_->resize(threadCount_);
    helpers_->resize(threadCount_);

    QSemaphore semaphore;
    for (int index = 0; index < threadCount_; ++index) {
        auto eventLoops = eventLoops_;
        auto helpers = helpers_;
        threadPool_->start([eventLoops, helpers, index, &semaphore]() {
            QEventLoop eventLoop;
            JQNetworkThreadPoolHelper helper;
            (*eventLoops)[index] = &eventLoop;
            (*helpers)[index] = &helper;
            semaphore.release(1);
            eventLoop.exec();
        });
    }
    semaphore.acquire(threadCount_);
}

JQNetworkThreadPool::~JQNetworkThreadPool()
{
    bool insideOwnThread = false;
    for (const auto &helper : *helpers_) {
        if (helper && helper->thread() == QThread::currentThread()) {
            insideOwnThread = true;
        }
    }
    for (const auto &eventLoop : *eventLoops_) {
        if (eventLoop) {
            QMetaObject::invokeMethod(eventLoop.data(), "quit", Qt::QueuedConnection);
        }
    }
    if (insideOwnThread) {
        // Destroyed by a closure running in one of its own threads: that
        // thread cannot join itself. It ends once this closure returns; a
        // helper thread joins them all and frees the Qt thread pool.
        auto threadPool = threadPool_;
        std::thread([threadPool]() { threadPool->waitForDone(); }).detach();
        return;
    }
    threadPool_->waitForDone();
}

int JQNetworkThreadPool::run(const std::function<void()> &callback, int threadIndex)
{
    if (threadIndex == -1) {
        threadIndex = nextRotaryIndex();
    }
    if (threadIndex < 0 || threadIndex >= threadCount_) {
        qCWarning(lcThreadPool) << "JQNetworkThreadPool::run: no thread with index" << threadIndex;
        return -1;
    }
    const auto helper = helpers_->at(threadIndex);
    if (!helper) {
        qCWarning(lcThreadPool) << "JQNetworkThreadPool::run: thread" << threadIndex << "has ended";
        return -1;
    }
    helper->run(callback);
    return threadIndex;
}

int JQNetworkThreadPool::waitRun(const std::function<void()> &callback, int threadIndex)
{
    QSemaphore semaphore;
    const int used = run([callback, &semaphore]() {
        if (callback) {
            callback();
        }
        semaphore.release(1);
    }, threadIndex);
    if (used >= 0) {
        semaphore.acquire(1);
    }
    return used;
}

void JQNetworkThreadPool::runEach(const std::function<void()> &callback)
{
    for (int index = 0; index < threadCount_; ++index) {
        run(callback, index);
    }
}

void JQNetworkThreadPool::waitRunEach(const std::function<void()> &callback)
{
    for (int index = 0; index < threadCount_; ++index) {
        waitRun(callback, index);
    }
}

int JQNetworkThreadPool::nextRotaryIndex()
{
    QMutexLocker locker(&rotaryMutex_);
    rotaryIndex_ = (rotaryIndex_ + 1) % threadCount_;
    return rotaryIndex_;
}
