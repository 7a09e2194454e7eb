// zb310a-clip: clipboard sharing from the command line, for diagnosis and for
// end-to-end checks. Every mode prints JSON lines (each with "t", microseconds
// since the epoch); commands are read from standard input, one a line.
//
//   zb310a-clip peer --local ADDRESS --remote ADDRESS [--msg-port P] [--file-port P]
//                    [--remote-msg-port P] [--remote-file-port P] [--hold]
//                    [--allow ADDRESS]... [--max-item-bytes N] [--no-logs] [--light]
//       Runs one side: the peer manager with its message server on
//       ADDRESS:P, watching this desktop's clipboard and sharing it with the
//       peer at --remote (push every change, or with --hold only on "send").
//       Prints what it sees and sends ("local", "received", "array",
//       "require", "clipboard", "mgr", "log" events; --light: no digests
//       and no "clipboard" events, which read the clipboard again).
//       Commands: send | send IP PORT | array HEX IP | allow ADDRESS... |
//                 require PATH | quit
//
//   zb310a-clip facade --group-key K --rf-address HEX --host-name NAME [--rf-list HEX,HEX,...]
//                      [--device-array HEX] [--hold] [--no-logs]
//       Runs the clipboard sharing of one computer as the program does:
//       announces itself on the LAN, finds the partner that shares the mouse
//       (--rf-list: the mouse's host slots) and shares the desktop's
//       clipboard with it; the partner's files are pasted through the paste
//       target ("paste-target", "pasted"). Prints "connect", "connect-ip",
//       "rf-list", "devices", "array", "received", "require", "msg" events.
//       Commands: send | send IP | array HEX | rf-list HEX,... | status | quit
//
//   zb310a-clip set [--secret] (--text T | --text-file F | --image F | --qimage F | --files PATH...)
//       Owns the clipboard with that content (--image offers the file's PNG
//       bytes as they are, --qimage a decoded image that Qt encodes on
//       request) until "quit" or the end of input; prints "owned" after each
//       set and "lost" when another program takes the clipboard.
//       Commands: text T | text-file F | image F | qimage F | files PATH[<tab>PATH...] |
//                 secret on|off | quit
//
//   zb310a-clip get [--text-out F] [--image-out F]
//       Prints the clipboard's formats, kind and digests once, and exits.
//
//   zb310a-clip watch
//       Prints every change of the clipboard ("changed") with its digests.
//
//   zb310a-clip send --to HOST:PORT --action NAME [--json T | --text T | --hex H | --file F | --zeros N] [--wait-ms N]
//       Sends one raw message to a message server and prints its reply
//       ("reply" with the payload) or "no-reply". Exit status 0 on a reply.
//
//   zb310a-clip sink --bind ADDRESS --port P
//   zb310a-clip probe --to HOST:PORT
//       The transport alone, for comparison: the sink answers every payload
//       with a short reply; the probe sends "payload N" (a command) as a
//       fresh transport client per send, as the clipboard client does, and
//       prints "probe" with the microseconds from before the client was made
//       to the reply.
//
// Started outside a private network namespace, "peer" talks to the real LAN
// address it is given: use it only with computers you mean to share with.

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>
#include <unistd.h>

#include "clipboard/kclipboardtypes.h"
#include "clipboard/kcloudclipboard.h"
#include "clipboard/koleclipboardclient.h"
#include "clipboard/koleclipboardmgr.h"
#include "clipboard/koleclipboardmsgserver.h"
#include "clipboard/kolepastekit.h"
#include "platform/clipboard/clipboard.h"
#include "tools/zb310a-clip/jsonlines.h"
#include "transport/jqnetworkclient.h"
#include "transport/jqnetworkconnect.h"
#include "transport/jqnetworkpackage.h"
#include "transport/jqnetworkserver.h"

namespace {

// This desktop's clipboard (the tool uses no other platform service).
platform::Clipboard &desktop()
{
    static const std::unique_ptr<platform::Clipboard> clipboard = platform::createLinuxClipboard();
    return *clipboard;
}

// Lists longer than this are printed as their count only.
constexpr int kMaxPrintedItems = 1000;
// Texts up to this many characters are printed whole.
constexpr int kMaxPrintedText = 256;
// peer --light: no digests and no "clipboard" lines, so that printing costs
// the measured path nothing (the benchmark's sending side).
bool g_light = false;

int fail(const QString &message)
{
    QJsonObject line;
    line.insert("event", "error");
    line.insert("text", message);
    printLine(line);
    return 2;
}

// Reads standard input line by line in the event loop; the end of input
// calls onEnd.
class LineReader : public QObject
{
public:
    LineReader(std::function<void(const QString &)> onLine, std::function<void()> onEnd)
        : onLine_(std::move(onLine))
        , onEnd_(std::move(onEnd))
        , notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this]() { readMore(); });
    }

private:
    void readMore()
    {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            notifier_.setEnabled(false);
            if (!buffer_.isEmpty()) {
                onLine_(QString::fromUtf8(buffer_));
                buffer_.clear();
            }
            onEnd_();
            return;
        }
        buffer_.append(chunk, int(count));
        int newline;
        while ((newline = buffer_.indexOf('\n')) >= 0) {
            const QByteArray line = buffer_.left(newline).trimmed();
            buffer_.remove(0, newline + 1);
            if (!line.isEmpty()) {
                onLine_(QString::fromUtf8(line));
            }
        }
    }

    std::function<void(const QString &)> onLine_;
    std::function<void()> onEnd_;
    QSocketNotifier notifier_;
    QByteArray buffer_;
};

QJsonObject describeText(const QString &text)
{
    QJsonObject object;
    const QByteArray utf8 = text.toUtf8();
    object.insert("kind", "text");
    object.insert("bytes", utf8.size());
    if (!g_light) {
        object.insert("sha256", sha256(utf8));
    }
    if (text.size() <= kMaxPrintedText) {
        object.insert("text", text);
    }
    return object;
}

QJsonObject describeImage(const QImage &image)
{
    QJsonObject object;
    object.insert("kind", "image");
    object.insert("width", image.width());
    object.insert("height", image.height());
    if (!g_light) {
        object.insert("pixels", image.isNull() ? QString() : imageDigest(image));
    }
    return object;
}

QJsonObject describeFiles(const KClipboardFiles &files)
{
    QJsonObject object;
    object.insert("kind", "files");
    object.insert("basePath", files.basePath);
    object.insert("count", files.list.size());
    if (files.list.size() <= kMaxPrintedItems) {
        QJsonArray items;
        for (const KFileInfo &entry : files.list) {
            QJsonObject item;
            item.insert("basePath", entry.basePath);
            item.insert("relativePath", entry.relativePath);
            item.insert("fileName", entry.fileName);
            item.insert("isDir", entry.isDir);
            item.insert("size", double(entry.fileSize()));
            items.append(item);
        }
        object.insert("items", items);
    }
    return object;
}

// What the clipboard holds now, as the other modes print it.
QJsonObject describeClipboard(const QMimeData *data)
{
    QJsonObject object;
    if (!data) {
        object.insert("kind", "empty");
        return object;
    }
    object.insert("formats", QJsonArray::fromStringList(data->formats()));
    if (data->hasFormat("text/uri-list")) {
        object.insert("kind", "files");
        object.insert("uriList", QString::fromUtf8(data->data("text/uri-list")));
    } else if (data->hasText() && !data->text().isEmpty()) {
        const QJsonObject text = describeText(data->text());
        for (auto it = text.begin(); it != text.end(); ++it) {
            object.insert(it.key(), it.value());
        }
    } else if (data->hasImage()) {
        const QJsonObject image = describeImage(qvariant_cast<QImage>(data->imageData()));
        for (auto it = image.begin(); it != image.end(); ++it) {
            object.insert(it.key(), it.value());
        }
    } else {
        object.insert("kind", "other");
    }
    return object;
}

QJsonObject event(const char *name, QJsonObject object = QJsonObject())
{
    object.insert("event", QString::fromLatin1(name));
    return object;
}

// ---------------------------------------------------------------------------
// peer

// Prints where the peer's files can be pasted ("paste-target") and, after
// each received list, its items in the paste target ("pasted").
void reportPasted(KOLEClipboardMgr *manager, QObject *context)
{
    KOLEPasteKit *watcher = manager->watcher();
    const QString error = watcher->filePasteError();
    printLine(event("paste-target", {{"available", error.isEmpty()}, {"error", error}}));
    // Connected after the manager's own handler, so the list is placed by now.
    QObject::connect(manager->messageServer(), &KOLEClipboardMsgServer::sigSetClipboardToFiles, context, [watcher]() {
        printLine(event("pasted", {{"paths", QJsonArray::fromStringList(watcher->pastedPaths())}}));
    });
}

int runPeer(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"local", "This computer's address.", "address"},
        {"remote", "The peer's address.", "address"},
        {"msg-port", "This side's message port.", "port", "33333"},
        {"file-port", "This side's file port.", "port", "34333"},
        {"remote-msg-port", "The peer's message port.", "port", "33333"},
        {"remote-file-port", "The peer's file port.", "port", "34333"},
        {"hold", "Hold local changes until \"send\"."},
        {"allow", "Also take messages from this address.", "address"},
        {"max-item-bytes", "Largest text or image sent or taken.", "bytes"},
        {"no-logs", "Do not print log lines."},
        {"light", "No digests and no \"clipboard\" lines (nothing read twice)."},
    });
    parser.process(arguments);
    installLogPrinter(!parser.isSet("no-logs"));
    g_light = parser.isSet("light");
    if (!parser.isSet("local") || !parser.isSet("remote")) {
        return fail("peer needs --local and --remote");
    }

    KOLEClipboardSettings settings;
    settings.localHost = parser.value("local");
    settings.localMsgPort = quint16(parser.value("msg-port").toUInt());
    settings.localFilePort = quint16(parser.value("file-port").toUInt());
    settings.remoteHost = parser.value("remote");
    settings.remoteMsgPort = quint16(parser.value("remote-msg-port").toUInt());
    settings.remoteFilePort = quint16(parser.value("remote-file-port").toUInt());
    if (parser.isSet("max-item-bytes")) {
        settings.maxItemBytes = parser.value("max-item-bytes").toLongLong();
    }

    auto *manager = new KOLEClipboardMgr(settings, parser.isSet("hold") ? KOLECLipboardHoldUntilPushed : KOLECLipboardPushEveryChange,
                                         &desktop());
    if (parser.isSet("allow")) {
        manager->setAllowedSenders(QStringList{settings.remoteHost} + parser.values("allow"));
    }
    QObject context;
    QObject::connect(manager, &KOLEClipboardMgr::sigLog, &context, [](const QString &text) {
        printLine(event("mgr", {{"text", text.left(kMaxPrintedText)}}));
    });
    QObject::connect(manager, &KOLEClipboardMgr::sigUpdatArray, &context, [](const QByteArray &array) {
        printLine(event("array", {{"hex", QString::fromLatin1(array.toHex())}}));
    });

    KOLEClipboardMsgServer *server = manager->messageServer();
    QObject::connect(server, &KOLEClipboardMsgServer::sigSetClipboardToText, &context, [](const QString &text) {
        printLine(event("received", describeText(text)));
    });
    QObject::connect(server, &KOLEClipboardMsgServer::sigSetClipboardToImage, &context, [](const QImage &image) {
        printLine(event("received", describeImage(image)));
    });
    QObject::connect(server, &KOLEClipboardMsgServer::sigSetClipboardToFiles, &context,
                     [](const KClipboardFiles &files, const QString &fromIP, int port) {
                         QJsonObject object = describeFiles(files);
                         object.insert("from", fromIP);
                         object.insert("port", port);
                         printLine(event("received", object));
                     });
    QObject::connect(server, &KOLEClipboardMsgServer::sigSendRequireFile, &context, [](const QString &ip, int port, const QString &path) {
        printLine(event("require", {{"ip", ip}, {"port", port}, {"path", path}}));
    });

    KOLEPasteKit *watcher = manager->watcher();
    reportPasted(manager, &context);
    QObject::connect(watcher, &KPasteKit::sigClipboardTextChanged, &context, [](const QString &text) {
        printLine(event("local", describeText(text)));
    });
    QObject::connect(watcher, &KPasteKit::sigClipboardImageChanged, &context, [](const QImage &image) {
        printLine(event("local", describeImage(image)));
    });
    QObject::connect(watcher, &KPasteKit::sigClipboardFilesChanged, &context, [](const KClipboardFiles &files) {
        printLine(event("local", describeFiles(files)));
    });
    QObject::connect(watcher, &KPasteKit::sigClipboardNotShared, &context, []() { printLine(event("not-shared")); });
    // The moment this desktop's clipboard changed, whoever changed it.
    QObject::connect(&desktop(), &platform::Clipboard::changed, &context, []() {
        if (g_light) {
            return;
        }
        const qint64 t = nowMicroseconds();
        QJsonObject object = describeClipboard(desktop().mimeData());
        object.insert("t", double(t));
        printLine(event("clipboard", object));
    });

    const bool watching = manager->begin();
    printLine(event("started", {{"msgServer", server->listenPort() != 0}, {"port", server->listenPort()}, {"watching", watching}}));

    KOLEClipboardClient requester(settings);
    LineReader reader(
        [&](const QString &line) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString command = words.value(0);
            if (command == "send" && words.size() == 3) {
                manager->sendClipboard(words[1], quint16(words[2].toUInt()));
            } else if (command == "send") {
                manager->sendClipboard();
            } else if (command == "array" && words.size() == 3) {
                manager->sendArray(QByteArray::fromHex(words[1].toLatin1()), words[2]);
            } else if (command == "allow") {
                manager->setAllowedSenders(words.mid(1));
            } else if (command == "require" && words.size() >= 2) {
                requester.sendRequireFile(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
            } else if (command == "quit") {
                QCoreApplication::quit();
                return;
            } else {
                printLine(event("error", {{"text", "unknown command: " + line}}));
                return;
            }
            printLine(event("done", {{"command", line.left(kMaxPrintedText)}}));
        },
        []() { QCoreApplication::quit(); });

    const int status = QCoreApplication::exec();
    manager->stop();
    delete manager;
    return status;
}

// ---------------------------------------------------------------------------
// set

QMimeData *makeContent(const QString &kind, const QString &argument, const QStringList &paths, bool secret, QString *error)
{
    std::unique_ptr<QMimeData> data;
    if (kind == "text") {
        data.reset(new QMimeData);
        data->setText(argument);
    } else if (kind == "text-file") {
        QFile file(argument);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = "cannot read " + argument;
            return nullptr;
        }
        data.reset(new QMimeData);
        data->setText(QString::fromUtf8(file.readAll()));
    } else if (kind == "image" || kind == "qimage") {
        QFile file(argument);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = "cannot read " + argument;
            return nullptr;
        }
        const QByteArray bytes = file.readAll();
        data.reset(new QMimeData);
        if (kind == "image") {
            data->setData("image/png", bytes);
        } else {
            data->setImageData(QImage::fromData(bytes));
        }
    } else if (kind == "files") {
        data.reset(platform::createFileListMimeData(paths));
    } else {
        *error = "unknown content kind " + kind;
        return nullptr;
    }
    if (secret) {
        data->setData("x-kde-passwordManagerHint", "secret");
    }
    return data.release();
}

int runSet(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"text", "Text to own.", "text"},
        {"text-file", "File whose UTF-8 text to own.", "file"},
        {"image", "PNG file whose bytes to offer.", "file"},
        {"qimage", "Image file to offer decoded.", "file"},
        {"files", "Offer these paths (and the positional arguments) as copied files."},
        {"secret", "Mark the content as a password manager's secret."},
    });
    parser.addPositionalArgument("paths", "Paths for --files.");
    parser.process(arguments);
    installLogPrinter(true);

    bool secret = parser.isSet("secret");
    const QMimeData *owned = nullptr;
    QObject context;
    QObject::connect(&desktop(), &platform::Clipboard::changed, &context, [&owned]() {
        if (owned && desktop().mimeData() != owned) {
            owned = nullptr;
            printLine(event("lost"));
        }
    });
    auto own = [&](const QString &kind, const QString &argument, const QStringList &paths) {
        QString error;
        QMimeData *data = makeContent(kind, argument, paths, secret, &error);
        if (!data) {
            printLine(event("error", {{"text", error}}));
            return;
        }
        owned = nullptr;
        desktop().setMimeData(data);
        owned = data;
        printLine(event("owned", {{"kind", kind}}));
    };

    if (parser.isSet("text")) {
        own("text", parser.value("text"), {});
    } else if (parser.isSet("text-file")) {
        own("text-file", parser.value("text-file"), {});
    } else if (parser.isSet("image")) {
        own("image", parser.value("image"), {});
    } else if (parser.isSet("qimage")) {
        own("qimage", parser.value("qimage"), {});
    } else if (parser.isSet("files")) {
        own("files", QString(), parser.positionalArguments());
    }

    LineReader reader(
        [&](const QString &line) {
            const int blank = line.indexOf(QLatin1Char(' '));
            const QString command = blank < 0 ? line : line.left(blank);
            const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
            if (command == "quit") {
                QCoreApplication::quit();
            } else if (command == "secret") {
                secret = rest == "on";
            } else if (command == "files") {
                // Paths may hold blanks: several are separated by tabs.
                own("files", QString(), rest.split(QLatin1Char('\t'), Qt::SkipEmptyParts));
            } else {
                own(command, rest, {});
            }
        },
        []() { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------------------
// get, watch

int runGet(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"text-out", "Write the text (UTF-8) here.", "file"},
        {"image-out", "Write the image (PNG) here.", "file"},
    });
    parser.process(arguments);
    const QMimeData *data = desktop().mimeData();
    if (data && parser.isSet("text-out")) {
        QFile file(parser.value("text-out"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(data->text().toUtf8());
        }
    }
    if (data && parser.isSet("image-out") && data->hasImage()) {
        qvariant_cast<QImage>(data->imageData()).save(parser.value("image-out"), "PNG");
    }
    printLine(event("clipboard", describeClipboard(data)));
    return 0;
}

int runWatch()
{
    installLogPrinter(true);
    QObject context;
    QObject::connect(&desktop(), &platform::Clipboard::changed, &context, []() {
        const qint64 t = nowMicroseconds();
        QJsonObject object = describeClipboard(desktop().mimeData());
        object.insert("t", double(t));
        object.insert("readT", double(nowMicroseconds()));
        printLine(event("changed", object));
    });
    printLine(event("watching"));
    LineReader reader([](const QString &line) { if (line == "quit") QCoreApplication::quit(); },
                      []() { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------------------
// send

int runSend(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"to", "HOST:PORT of a message server.", "address"},
        {"action", "The action (targetActionFlag).", "name"},
        {"json", "Payload: this text (JSON or not) as it stands.", "text"},
        {"text", "Payload: {\"text\": this text}.", "text"},
        {"hex", "Payload: these bytes.", "hex"},
        {"file", "Payload: this file's bytes.", "file"},
        {"zeros", "Payload: this many zero bytes.", "count"},
        {"wait-ms", "How long to wait for the reply.", "ms", "5000"},
    });
    parser.process(arguments);
    installLogPrinter(false);
    const QString to = parser.value("to");
    const int colon = to.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || !parser.isSet("action")) {
        return fail("send needs --to HOST:PORT and --action");
    }
    const QString host = to.left(colon);
    const quint16 port = quint16(to.mid(colon + 1).toUInt());

    QByteArray payload;
    if (parser.isSet("json")) {
        payload = parser.value("json").toUtf8();
    } else if (parser.isSet("text")) {
        payload = QJsonDocument(QJsonObject{{"text", parser.value("text")}}).toJson(QJsonDocument::Compact);
    } else if (parser.isSet("hex")) {
        payload = QByteArray::fromHex(parser.value("hex").toLatin1());
    } else if (parser.isSet("file")) {
        QFile file(parser.value("file"));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail("cannot read " + parser.value("file"));
        }
        payload = file.readAll();
    } else if (parser.isSet("zeros")) {
        payload = QByteArray(parser.value("zeros").toInt(), '\0');
    }

    const int waitMs = parser.value("wait-ms").toInt();
    auto client = JQNetworkClient::createClient(false);
    client->connectSettings()->replyWaitTime = waitMs;
    client->clientSettings()->autoCreateConnectWaitTime = waitMs;
    if (!client->begin()) {
        return fail("transport client did not start");
    }
    int status = 1;
    // QCoreApplication::instance(), not qApp: with QGuiApplication included,
    // qApp casts this mode's plain QCoreApplication to the wrong type.
    QTimer::singleShot(0, [&]() {
        const qint32 id = client->sendPayloadData(
            host, port, parser.value("action"), payload, QVariantMap(),
            [&status](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &reply) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [&status, bytes = reply->payloadData()]() {
                    printLine(event("reply", {{"payload", QString::fromUtf8(bytes)}, {"hex", QString::fromLatin1(bytes.toHex())}}));
                    status = 0;
                    QCoreApplication::quit();
                });
            },
            [](const JQNetworkConnectPointer &) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), []() {
                    printLine(event("no-reply"));
                    QCoreApplication::quit();
                });
            });
        if (!id) {
            printLine(event("no-reply", {{"text", "not sent"}}));
            QCoreApplication::quit();
        }
    });
    QCoreApplication::exec();
    client.clear();
    return status;
}

// ---------------------------------------------------------------------------
// sink, probe

int runSink(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"bind", "Address to listen on.", "address", "127.0.0.1"}, {"port", "Port.", "port", "0"}});
    parser.process(arguments);
    auto server = JQNetworkServer::createServer(quint16(parser.value("port").toUInt()), QHostAddress(parser.value("bind")), false);
    server->serverSettings()->packageReceivedCallback = [](const JQNetworkConnectPointer &connect, const JQNetworkPackageSharedPointer &package) {
        if (connect) {
            connect->replyPayloadData(package->randomFlag(), R"({"message":"","succeed":true})", QVariantMap());
        }
    };
    if (!server->begin()) {
        return fail("sink: cannot listen");
    }
    printLine(event("listening", {{"port", server->serverPort()}}));
    LineReader reader([](const QString &line) { if (line == "quit") QCoreApplication::quit(); },
                      []() { QCoreApplication::quit(); });
    const int status = QCoreApplication::exec();
    server.clear();
    return status;
}

int runProbe(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"to", "HOST:PORT of a sink.", "address"}});
    parser.process(arguments);
    const QString to = parser.value("to");
    const int colon = to.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return fail("probe needs --to HOST:PORT");
    }
    const QString host = to.left(colon);
    const quint16 port = quint16(to.mid(colon + 1).toUInt());
    QList<JQNetworkClientSharedPointer> clients;
    LineReader reader(
        [&](const QString &line) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.value(0) == "quit") {
                QCoreApplication::quit();
                return;
            }
            if (words.value(0) != "payload" || words.size() != 2) {
                printLine(event("error", {{"text", "unknown command: " + line}}));
                return;
            }
            const qint64 bytes = words[1].toLongLong();
            const QByteArray payload(int(bytes), 'p');
            const qint64 start = nowMicroseconds();
            auto client = JQNetworkClient::createClient(false);
            client->begin();
            clients << client;
            const qint32 id = client->sendPayloadData(
                host, port, "probe", payload, QVariantMap(),
                [start, bytes](const JQNetworkConnectPointer &, const JQNetworkPackageSharedPointer &) {
                    const qint64 end = nowMicroseconds();
                    printLine(event("probe", {{"bytes", double(bytes)}, {"us", double(end - start)}}));
                },
                [bytes](const JQNetworkConnectPointer &) { printLine(event("probe-failed", {{"bytes", double(bytes)}})); });
            if (!id) {
                printLine(event("probe-failed", {{"bytes", double(bytes)}}));
            }
        },
        []() { QCoreApplication::quit(); });
    const int status = QCoreApplication::exec();
    clients.clear();
    return status;
}

// ---------------------------------------------------------------------------
// facade

int runFacade(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"group-key", "The group peers share (the receiver's product ID in hexadecimal).", "key"},
        {"rf-address", "This computer's receiver RF address in hexadecimal.", "hex"},
        // Not "--name": an X11 application takes that one for itself.
        {"host-name", "This computer's name.", "name"},
        {"rf-list", "The mouse's six host slots, hexadecimal RF addresses separated by commas.", "list"},
        {"device-array", "The device array in hexadecimal.", "hex", "00"},
        {"hold", "Hold local changes until \"send\"."},
        {"no-logs", "Do not print log lines."},
    });
    parser.process(arguments);
    installLogPrinter(!parser.isSet("no-logs"));
    g_light = true;
    if (!parser.isSet("group-key") || !parser.isSet("rf-address") || !parser.isSet("host-name")) {
        return fail("facade needs --group-key, --rf-address and --host-name");
    }
    auto bufferFor = [&](const QString &list) {
        QByteArray slotBytes(24, '\0');
        const QStringList entries = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < 6 && i < entries.size(); ++i) {
            qToLittleEndian<quint32>(entries.at(i).toUInt(nullptr, 16), slotBytes.data() + 4 * i);
        }
        return QString::fromLatin1(slotBytes.toHex()) + QLatin1Char('-') + parser.value("device-array");
    };

    KCloudClipboard facade;
    QObject context;
    QObject::connect(&facade, &KCloudClipboard::sigMsg, &context, [](const QString &msg) {
        printLine(event("msg", {{"text", msg.left(kMaxPrintedText)}}));
    });
    QObject::connect(&facade, &KCloudClipboard::sigConnectChanged, &context, [&facade, &context](bool isConnected, const QString &ip) {
        printLine(event("connect", {{"connected", isConnected}, {"ip", ip}, {"local", facade.getLocalIp()}}));
        static KOLEClipboardMgr *reported = nullptr;
        if (facade.manager() && facade.manager() != reported) {
            reported = facade.manager();
            reportPasted(reported, reported);
            KOLEClipboardMsgServer *server = reported->messageServer();
            QObject::connect(server, &KOLEClipboardMsgServer::sigSetClipboardToFiles, reported,
                             [](const KClipboardFiles &files, const QString &fromIP, int) {
                                 QJsonObject object = describeFiles(files);
                                 object.insert("from", fromIP);
                                 printLine(event("received", object));
                             });
            QObject::connect(server, &KOLEClipboardMsgServer::sigSetClipboardToText, reported,
                             [](const QString &text) { printLine(event("received", describeText(text))); });
            QObject::connect(server, &KOLEClipboardMsgServer::sigSendRequireFile, reported,
                             [](const QString &ip, int port, const QString &path) {
                                 printLine(event("require", {{"ip", ip}, {"port", port}, {"path", path}}));
                             });
            QObject::connect(reported->watcher(), &KPasteKit::sigClipboardFilesChanged, reported,
                             [](const KClipboardFiles &files) { printLine(event("local", describeFiles(files))); });
        }
        Q_UNUSED(context);
    });
    QObject::connect(&facade, &KCloudClipboard::sigConnectIP, &context, [](const QString &ip) { printLine(event("connect-ip", {{"ip", ip}})); });
    QObject::connect(&facade, &KCloudClipboard::sigUpdateArray, &context, [](const QByteArray &array) {
        printLine(event("array", {{"hex", QString::fromLatin1(array.toHex())}}));
    });
    QObject::connect(&facade, &KCloudClipboard::sigUpdateRFBuffer, &context, [](uint *slotValues, const QByteArray &array) {
        QJsonArray list;
        for (int i = 0; i < 6; ++i) {
            list.append(QString::number(slotValues[i], 16));
        }
        printLine(event("rf-list", {{"slots", list}, {"array", QString::fromLatin1(array.toHex())}}));
    });
    QObject::connect(&facade, &KCloudClipboard::sigUpdateDevice, &context, [](const QMap<int, QStringList> &devices) {
        QJsonObject map;
        for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
            map.insert(QString::number(it.key()), QJsonArray::fromStringList(it.value()));
        }
        printLine(event("devices", {{"map", map}}));
    });

    facade.setUserInfo(parser.value("group-key") + QLatin1Char('-') + parser.value("rf-address") + QLatin1Char('-') + parser.value("host-name"));
    facade.begin(parser.isSet("hold") ? KOLECLipboardHoldUntilPushed : KOLECLipboardPushEveryChange);
    if (parser.isSet("rf-list")) {
        facade.setBuffer(bufferFor(parser.value("rf-list")));
    }
    printLine(event("started", {{"userInfo", facade.userInfo()}}));

    LineReader reader(
        [&](const QString &line) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString command = words.value(0);
            if (command == "send" && words.size() == 2) {
                facade.sendClipboard(words[1]);
            } else if (command == "send") {
                facade.sendClipboard();
            } else if (command == "array" && words.size() == 2) {
                facade.sendArrayData(QByteArray::fromHex(words[1].toLatin1()));
            } else if (command == "rf-list" && words.size() == 2) {
                facade.setBuffer(bufferFor(words[1]));
            } else if (command == "status") {
                QJsonObject status{{"connected", facade.isConnected()}, {"ip", facade.connectedIp()}, {"local", facade.getLocalIp()}};
                if (facade.manager()) {
                    status.insert("allowed", QJsonArray::fromStringList(facade.manager()->messageServer()->allowedSenders()));
                    status.insert("pasted", QJsonArray::fromStringList(facade.manager()->watcher()->pastedPaths()));
                }
                printLine(event("status", status));
                return;
            } else if (command == "quit") {
                QCoreApplication::quit();
                return;
            } else {
                printLine(event("error", {{"text", "unknown command: " + line}}));
                return;
            }
            printLine(event("done", {{"command", line.left(kMaxPrintedText)}}));
        },
        []() { QCoreApplication::quit(); });

    const int status = QCoreApplication::exec();
    facade.stop();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "send" || mode == "sink" || mode == "probe") {
        QCoreApplication app(argc, argv);
        QStringList arguments = app.arguments();
        arguments.removeAt(1);
        return mode == "send" ? runSend(arguments) : mode == "sink" ? runSink(arguments) : runProbe(arguments);
    }
    if (mode != "peer" && mode != "facade" && mode != "set" && mode != "get" && mode != "watch") {
        std::fprintf(stderr, "usage: zb310a-clip peer|facade|set|get|watch|send|sink|probe [options] (see the source's head or --help of each mode)\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeAt(1);
    if (mode == "peer") {
        return runPeer(arguments);
    }
    if (mode == "facade") {
        return runFacade(arguments);
    }
    if (mode == "set") {
        return runSet(arguments);
    }
    if (mode == "get") {
        return runGet(arguments);
    }
    return runWatch();
}
