#include "app/device/mcpairmutithread.h"

#include "app/device/mcpairmutithreadwork.h"

#include <QThread>

MCPairMutiThread::MCPairMutiThread(QObject *parent) : QObject(parent) {}

MCPairMutiThread::~MCPairMutiThread()
{
    if (!thread)
        return;
    thread->quit();
    thread->wait();
    delete worker;
    delete thread;
}

void MCPairMutiThread::startPair(int type, int deviceID, int deviceType)
{
    if (!thread) {
        thread = new QThread;
        worker = new MCPairMutiThreadWork;
        worker->moveToThread(thread);
        connect(thread, &QThread::started, worker, &MCPairMutiThreadWork::slotStartPair);
        connect(worker, &MCPairMutiThreadWork::sigPairResult, this, &MCPairMutiThread::sigPairResult);
        QThread *t = thread;
        connect(
            worker, &MCPairMutiThreadWork::sigPairResult, worker, [t](bool, const QString &) { t->quit(); },
            Qt::DirectConnection);
    }
    worker->type = type;
    worker->deviceID = deviceID;
    worker->deviceType = deviceType;
    thread->start(QThread::InheritPriority);
}
