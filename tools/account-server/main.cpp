// zb310a-account-server: the reference account service of the ZB310A program.
//
//   zb310a-account-server                  # http://127.0.0.1:8080, database and outbox in the data folder
//   zb310a-account-server --cert c.pem --key k.pem   # https://127.0.0.1:8443
//
// See --help for the options.

#include "tools/account-server/accounthttpserver.h"
#include "tools/account-server/accountserverlog.h"
#include "tools/account-server/accountservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <thread>

#include <pthread.h>

namespace {

// The version record served when no settings file names one: the program's own
// name and version, downloaded from the maker's site.
QHash<QString, AccountVersion> defaultVersions()
{
    return {{QStringLiteral("ZB310ADriver"),
             {QStringLiteral("1.0.3"), QStringLiteral("https://www.velko.example/download/ZB310ADriver")}}};
}

// Settings file (INI): one group per program name with its newest version, e.g.
//   [ZB310ADriver]
//   version=1.0.4
//   downloadUrl=https://downloads.example.com/ZB310ADriver-1.0.4.tar.gz
QHash<QString, AccountVersion> readVersions(const QString &file)
{
    QHash<QString, AccountVersion> versions;
    QSettings s(file, QSettings::IniFormat);
    for (const QString &group : s.childGroups()) {
        s.beginGroup(group);
        versions.insert(group, {s.value(QStringLiteral("version")).toString(),
                                s.value(QStringLiteral("downloadUrl")).toString()});
        s.endGroup();
    }
    return versions;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken by a thread of their own (below), so every
    // thread the server starts must have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zb310a-account-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference account service of the ZB310A program."));
    parser.addHelpOption();
    const QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one (default 8080, 8443 with TLS)."), QStringLiteral("port"));
    const QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("SQLite database file, created when missing (default in the data folder); :memory: keeps nothing."), QStringLiteral("file"));
    const QCommandLineOption outboxOpt(QStringLiteral("outbox"), QStringLiteral("File that receives the verification mails (default beside the database)."), QStringLiteral("file"));
    const QCommandLineOption certOpt(QStringLiteral("cert"), QStringLiteral("PEM certificate: serve HTTPS."), QStringLiteral("file"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("PEM private key of --cert."), QStringLiteral("file"));
    const QCommandLineOption settingsOpt(QStringLiteral("settings"), QStringLiteral("INI file of version records ([name] version=..., downloadUrl=...)."), QStringLiteral("file"));
    parser.addOptions({listenOpt, portOpt, dbOpt, outboxOpt, certOpt, keyOpt, settingsOpt});
    parser.process(app);

    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "zb310a-account-server: %s\n", qPrintable(message));
        return 1;
    };

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    AccountServiceSettings settings;
    settings.databasePath = parser.isSet(dbOpt) ? parser.value(dbOpt) : dataDir + QStringLiteral("/accounts.sqlite");
    if (parser.isSet(outboxOpt))
        settings.outboxPath = parser.value(outboxOpt);
    else if (settings.databasePath == QLatin1String(":memory:"))
        settings.outboxPath = dataDir + QStringLiteral("/outbox.jsonl");
    else
        settings.outboxPath = QFileInfo(settings.databasePath).absolutePath() + QStringLiteral("/outbox.jsonl");
    settings.versions = parser.isSet(settingsOpt) ? readVersions(parser.value(settingsOpt)) : defaultVersions();
    if (parser.isSet(settingsOpt) && !QFileInfo::exists(parser.value(settingsOpt)))
        return fail(QStringLiteral("no such settings file: %1").arg(parser.value(settingsOpt)));

    for (const QString &file : {settings.databasePath, settings.outboxPath}) {
        if (file != QLatin1String(":memory:") && !QDir().mkpath(QFileInfo(file).absolutePath()))
            return fail(QStringLiteral("cannot create the folder of %1").arg(file));
    }

    AccountService service(settings);
    QString error;
    if (!service.open(&error))
        return fail(QStringLiteral("cannot open the database %1: %2").arg(settings.databasePath, error));

    AccountHttpServer server(service);
    if (parser.isSet(certOpt) != parser.isSet(keyOpt))
        return fail(QStringLiteral("--cert and --key go together"));
    if (parser.isSet(certOpt) && !server.useTls(parser.value(certOpt), parser.value(keyOpt), &error))
        return fail(error);

    bool portOk = true;
    const int wanted = parser.isSet(portOpt) ? parser.value(portOpt).toInt(&portOk) : (server.isTls() ? 8443 : 8080);
    if (!portOk || wanted < 0 || wanted > 65535)
        return fail(QStringLiteral("bad port: %1").arg(parser.value(portOpt)));
    const int port = server.bind(parser.value(listenOpt), wanted);
    if (port <= 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(parser.value(listenOpt)).arg(wanted));

    const QHostAddress listenAddress(parser.value(listenOpt));
    if (!server.isTls() && !listenAddress.isLoopback() && parser.value(listenOpt) != QLatin1String("localhost"))
        std::fprintf(stderr, "zb310a-account-server: warning: passwords and tokens travel in clear; "
                             "use --cert/--key when listening beyond this computer\n");

    std::thread([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    }).detach();

    // Scripts and tests read this line to learn the port.
    std::printf("zb310a-account-server: listening on %s://%s:%d (database %s, outbox %s)\n",
                server.isTls() ? "https" : "http", qPrintable(parser.value(listenOpt)), port,
                qPrintable(settings.databasePath), qPrintable(settings.outboxPath));
    std::fflush(stdout);
    return server.run() ? 0 : 1;
}
