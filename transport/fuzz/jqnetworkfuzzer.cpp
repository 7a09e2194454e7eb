// Fuzz harness for the package parser and a connection's receive path.
//
// The input is a byte stream as a peer could send it. It is parsed package by
// package (joining fragments as the connection does), and it is fed, in
// chunks whose sizes come from the input itself, to a connection that has
// payload and file transfers of its own under way, so requests for its
// fragments, replies and file fragments all meet real state.
//
// Built with libFuzzer when ZB310A_BUILD_FUZZERS is on (scripts/fuzz.sh);
// the normal build replays the corpus and the crash regressions through it
// (CTest test jqnetworkfuzzer_corpus).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"

namespace {

void silentMessageHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Environment
{
    int argc = 1;
    char name[16] = "jqnetworkfuzzer";
    char *argv[2] = {name, nullptr};
    QCoreApplication *app = nullptr;
    QTemporaryDir *dir = nullptr;
    QString sourceFile;

    Environment()
    {
        qInstallMessageHandler(silentMessageHandler);
        app = new QCoreApplication(argc, argv);
        dir = new QTemporaryDir;
        sourceFile = dir->filePath("source.bin");
        QFile file(sourceFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(5000, 's'));
        }
        QDir().mkpath(dir->filePath("received"));
    }
};

Environment &environment()
{
    static Environment *instance = new Environment;
    return *instance;
}

void parsePackages(const QByteArray &input)
{
    QByteArray buffer = input;
    JQNetworkPackageSharedPointer joined;
    // Each round consumes at least one byte: bounded by the input size.
    while (!buffer.isEmpty()) {
        const qint32 missing = JQNetworkPackage::missingBytesForPackage(buffer);
        if (missing > 0) {
            break;
        }
        if (missing < 0) {
            buffer.remove(0, 1);
            continue;
        }
        const auto package = JQNetworkPackage::takePackage(buffer);
        if (package->isAbandonPackage()) {
            continue;
        }
        if (package->isCompletePackage()) {
            // What was read is written back as a head the check accepts.
            QByteArray raw = package->toRawData();
            if (JQNetworkPackage::missingBytesForPackage(raw) != 0) {
                std::abort();
            }
            package->targetActionFlag();
            package->appendData();
            package->fileName();
            package->fileSize();
            continue;
        }
        if (!joined || joined->isAbandonPackage() || joined->isCompletePackage()) {
            joined = package;
        } else {
            joined->mixPackage(package);
        }
    }
}

void feedConnection(const QByteArray &input)
{
    Environment &env = environment();
    const QString receivedDir = env.dir->filePath("received");

    JQNetworkConnectSettingsSharedPointer settings(new JQNetworkConnectSettings);
    settings->ownRandomFlagMin = 1;
    settings->ownRandomFlagMax = 999999999;
    settings->maxFragmentSize = 1000;
    // Small bounds, so that inputs reach them: what a connection holds for
    // what it receives (inflated bytes counted) stays below them.
    settings->maxReceiveBytesPerConnection = 4 * 1024 * 1024;
    settings->setFilePathProviderToDir(receivedDir);
    settings->packageSendingCallback = [](const JQNetworkConnectPointer &, qint32, qint64, qint64, qint64) {};
    settings->packageReceivingCallback = [](const JQNetworkConnectPointer &, qint32, qint64, qint64, qint64) {};
    settings->packageReceivingCallback2 = [](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &, qint32, qint64, qint64, qint64) {};
    settings->packageReceivedCallback = [](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &package) {
        package->payloadData();
        package->receivedFilePath();
    };
    settings->waitReplyPackageSucceedCallback = [](const JQNetworkConnectPointer &c, const JQNetworkPackageSharedPointer &p,
                                                   const JQNetworkConnectPointerAndPackageSharedPointerFunction &f) { f(c, p); };
    settings->waitReplyPackageFailCallback = [](const JQNetworkConnectPointer &c, const JQNetworkConnectPointerFunction &f) { f(c); };
    settings->readyToDeleteCallback = [](const JQNetworkConnectPointer &) {};

    QObject context;
    auto connect = JQNetworkConnect::createUnconnected(settings, [&context](const std::function<void()> &callback) {
        QMetaObject::invokeMethod(&context, callback, Qt::QueuedConnection);
    });
    // randomFlag 1: a payload of three fragments; 2: a file of five.
    auto ignore = [](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &) {};
    auto ignoreFail = [](const JQNetworkConnectPointer &) {};
    connect->sendPayloadData("act", QByteArray(2500, 'p'), {}, ignore, ignoreFail);
    connect->sendFileData("file", QFileInfo(env.sourceFile), {}, ignore, ignoreFail);

    // Chunk sizes: the first byte of the input picks a step (1 to 256 bytes,
    // 0 meaning all at once).
    const int step = input.isEmpty() ? 0 : static_cast<uchar>(input[0]);
    if (step == 0) {
        connect->receiveData(input);
    } else {
        for (int offset = 0; offset < input.size(); offset += step) {
            connect->receiveData(input.mid(offset, step));
        }
    }
    if (connect->receiveBytesHeld() > settings->maxReceiveBytesPerConnection) {
        std::abort();
    }
    connect->close();
    // Closing frees everything it held for what it received.
    if (connect->receiveBytesHeld() != 0) {
        std::abort();
    }
    connect.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Whatever landed is removed, so iterations stay independent.
    QDir(receivedDir).removeRecursively();
    QDir().mkpath(receivedDir);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    environment();
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    parsePackages(input);
    feedConnection(input);
    return 0;
}
