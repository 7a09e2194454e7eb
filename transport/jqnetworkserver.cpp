#include "transport/jqnetworkserver.h"

#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkconnectpool.h"
#include "transport/jqnetworkdetail_p.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkprocessor.h"
#include "transport/threadpool/jqnetworkthreadpool.h"
#include "transport/transportlog.h"

namespace {
// Shared by every server of the process while any of them is alive (apart
// from the clients' pools).
QWeakPointer<JQNetworkThreadPool> g_serverProcessorThreadPool;
QWeakPointer<JQNetworkThreadPool> g_serverConnectThreadPool;

// randomFlags a server hands out; clients use 1 to 999999999.
constexpr qint32 kServerRandomFlagMin = 1000000000;
constexpr qint32 kServerRandomFlagMax = 1999999999;
}

JQNetworkServerHelper::JQNetworkServerHelper(const std::function<void(qintptr)> &onIncomingConnection)
    : onIncomingConnection_(onIncomingConnection)
    , descriptorCheck_(new QTimer(this))
{
    connect(descriptorCheck_, &QTimer::timeout, this, &JQNetworkServerHelper::checkDescriptors);
    // An accept that fails for good pauses the listener itself: look again.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        pausedForDescriptors_ = true;
        pauseAccepting();
    });
    descriptorCheck_->start(descriptorCheckInterval);
}

bool JQNetworkServerHelper::descriptorsLeft() const
{
#ifdef Q_OS_UNIX
    const qintptr listening = socketDescriptor();
    if (listening < 0) {
        return true;
    }
    int probes[spareDescriptors];
    int opened = 0;
    for (; opened < spareDescriptors; ++opened) {
        probes[opened] = ::fcntl(static_cast<int>(listening), F_DUPFD_CLOEXEC, 0);
        if (probes[opened] < 0) {
            break;
        }
    }
    for (int i = 0; i < opened; ++i) {
        ::close(probes[i]);
    }
    return opened == spareDescriptors;
#else
    return true;
#endif
}

void JQNetworkServerHelper::checkDescriptors()
{
    const bool left = descriptorsLeft();
    if (pausedForDescriptors_ && left) {
        pausedForDescriptors_ = false;
        resumeAccepting();
    } else if (!pausedForDescriptors_ && !left) {
        qCDebug(lcTransport) << "JQNetworkServerHelper: no descriptor left, accepting paused";
        pausedForDescriptors_ = true;
        pauseAccepting();
    }
}

void JQNetworkServerHelper::incomingConnection(qintptr socketDescriptor)
{
    onIncomingConnection_(socketDescriptor);
    if (!pausedForDescriptors_ && !descriptorsLeft()) {
        qCDebug(lcTransport) << "JQNetworkServerHelper: no descriptor left, accepting paused";
        pausedForDescriptors_ = true;
        pauseAccepting();
    }
}

JQNetworkServer::JQNetworkServer(const JQNetworkServerSettingsSharedPointer &serverSettings,
                                 const JQNetworkConnectPoolSettingsSharedPointer &connectPoolSettings,
                                 const JQNetworkConnectSettingsSharedPointer &connectSettings)
    : serverSettings_(serverSettings)
    , connectPoolSettings_(connectPoolSettings)
    , connectSettings_(connectSettings)
    , connectPools_(new JQNetworkDetail::ConnectPools)
{
}

JQNetworkServer::~JQNetworkServer()
{
    if (!begun_) {
        return;
    }
    if (serverThreadPool_) {
        serverThreadPool_->waitRun([this]() {
            delete serverHelper_;
            serverHelper_ = nullptr;
        });
    }
    JQNetworkDetail::destroyConnectPools(connectThreadPool_, connectPools_);
}

JQNetworkServerSharedPointer JQNetworkServer::createServer(quint16 listenPort, const QHostAddress &listenAddress, bool fileTransferEnabled)
{
    JQNetworkServerSettingsSharedPointer serverSettings(new JQNetworkServerSettings);
    JQNetworkConnectPoolSettingsSharedPointer connectPoolSettings(new JQNetworkConnectPoolSettings);
    const auto connectSettings = JQNetworkDetail::newConnectSettings(fileTransferEnabled);
    serverSettings->listenAddress = listenAddress;
    serverSettings->listenPort = listenPort;
    return JQNetworkServerSharedPointer(new JQNetworkServer(serverSettings, connectPoolSettings, connectSettings));
}

bool JQNetworkServer::registerProcessor(JQNetworkProcessor *processor)
{
    if (!processor) {
        qCDebug(lcTransport) << "JQNetworkServer::registerProcessor: processor is null";
        return false;
    }
    if (begun_) {
        qCDebug(lcTransport) << "JQNetworkServer::registerProcessor: please use registerProcessor befor begin()";
        return false;
    }
    const auto slotNames = processor->availableSlots();
    if (slotNames.isEmpty()) {
        qCDebug(lcTransport) << "JQNetworkServer::registerProcessor: no available slots in processor:" << processor;
        return false;
    }
    for (const auto &name : slotNames) {
        if (processorCallbacks_.contains(name)) {
            qCDebug(lcTransport) << "JQNetworkServer::registerProcessor: double register:" << name;
            return false;
        }
    }
    QPointer<JQNetworkProcessor> guard(processor);
    for (const auto &name : slotNames) {
        processorCallbacks_[name] = [guard](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
            return guard ? guard->onPackageReceived(connect, package) : false;
        };
    }
    processors_ << guard;
    return true;
}

bool JQNetworkServer::begin()
{
    if (begun_) {
        return serverPort_ != 0;
    }
    nodeMarkSummary_ = JQNetworkNodeMark::calculateNodeMarkSummary(this, serverSettings_->dutyMark);

    serverThreadPool_ = JQNetworkThreadPoolSharedPointer(new JQNetworkThreadPool(serverSettings_->globalServerThreadCount));
    processorThreadPool_ = JQNetworkDetail::takeThreadPool(g_serverProcessorThreadPool, serverSettings_->globalProcessorThreadCount);
    connectThreadPool_ = JQNetworkDetail::takeThreadPool(g_serverConnectThreadPool, serverSettings_->globalConnectThreadCount);

    JQNetworkDetail::takeOwnSettingsCopies(connectPoolSettings_, connectSettings_, kServerRandomFlagMin, kServerRandomFlagMax);
    connectSettings_->idleTimeout = serverSettings_->idleConnectionTimeout;
    admission_ = std::make_shared<JQNetworkDetail::Admission>(serverSettings_->maxConnections, serverSettings_->maxConnectionsPerAddress);

    JQNetworkDetail::bindConnectPoolCallbacks(connectPoolSettings_, serverSettings_, processorThreadPool_, "JQNetworkServer", nullptr);

    const auto processorThreads = JQNetworkDetail::threadsOf(processorThreadPool_);
    for (const auto &processor : processors_) {
        if (processor) {
            processor->setReceivedPossibleThreads(processorThreads);
        }
    }

    const auto serverSettings = serverSettings_;
    const auto processorPool = processorThreadPool_;
    const auto processorCallbacks = processorCallbacks_;
    connectPoolSettings_->packageReceivedCallback = [serverSettings, processorPool, processorCallbacks](
                                                        const JQNetworkConnectPointer &connect,
                                                        const JQNetworkConnectPoolPointer &pool,
                                                        const JQNetworkPackageSharedPointer &package) {
        // The connection stays alive while its package is handled.
        const auto keep = pool ? pool->sharedConnect(connect.data()) : JQNetworkConnectSharedPointer();
        if (processorCallbacks.isEmpty()) {
            if (!serverSettings->packageReceivedCallback) {
                qCDebug(lcTransport, "%s: %s is null", "onPackageReceived", "serverSettings_->packageReceivedCallback");
                return;
            }
            processorPool->run([serverSettings, keep, connect, package]() {
                Q_UNUSED(keep);
                serverSettings->packageReceivedCallback(connect, package);
            });
            return;
        }
        const QString flag = package->targetActionFlag();
        if (flag.isEmpty()) {
            qCDebug(lcTransport) << "JQNetworkServer::onPackageReceived: processor is enable, but package targetActionFlag is empty";
            return;
        }
        const auto callback = processorCallbacks.value(flag);
        if (!callback) {
            qCDebug(lcTransport) << "JQNetworkServer::onPackageReceived: processor is enable, but package targetActionFlag not match:" << flag;
            return;
        }
        processorPool->run([callback, keep, connect, package]() {
            Q_UNUSED(keep);
            callback(connect, package);
        });
    };

    JQNetworkDetail::createConnectPools(connectThreadPool_, connectPools_, connectPoolSettings_, connectSettings_);

    const auto pools = connectPools_;
    const auto connectPool = connectThreadPool_;
    const auto admission = admission_;
    const QHostAddress listenAddress = serverSettings_->listenAddress;
    const quint16 listenPort = serverSettings_->listenPort;
    bool listening = false;
    serverThreadPool_->waitRun([&]() {
        serverHelper_ = new JQNetworkServerHelper([pools, connectPool, admission](qintptr socketDescriptor) {
            // Held by the connection: its place is free again once it is gone.
            const auto ticket = admission->admit(socketDescriptor);
            if (!ticket) {
                JQNetworkDetail::closeDescriptor(socketDescriptor);
                return;
            }
            connectPool->run([pools, socketDescriptor, ticket]() {
                const auto pool = pools->current();
                if (pool) {
                    pool->createConnect(socketDescriptor, ticket);
                } else {
                    // The server is ending: adopt the socket only to close it.
                    QTcpSocket socket;
                    socket.setSocketDescriptor(socketDescriptor);
                }
            });
        });
        listening = serverHelper_->listen(listenAddress, listenPort);
        if (listening) {
            serverPort_ = serverHelper_->serverPort();
        } else {
            qCDebug(lcTransport) << "JQNetworkServer::begin: listen failed on" << listenAddress << listenPort << serverHelper_->errorString();
        }
    });
    begun_ = true;
    return listening;
}
