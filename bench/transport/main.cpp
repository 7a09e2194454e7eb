// Transport benchmark: the transport against a plain-socket baseline doing the
// same work, runs taken in turn, both ends measured.
//
//   zb310a-bench-transport [--runs N] [--shaped-runs N] [--file-bytes N] [--payload-bytes N]
//                          [--dir FOLDER] [--rate RATE] [--cases LIST]
//
// Cases (--cases, comma separated; default all):
//   loopback     a file (1 GiB) and a payload (256 MiB) over loopback: the
//                transport (JQNetworkClient -> JQNetworkServer, default
//                settings) against plain sockets (the file read and written
//                in 1 MiB blocks, the payload received into reserved memory)
//   compression  the transport with compression forced on against off, with
//                incompressible data (both are transport runs)
//   shaped       the loopback case between two network namespaces over a
//                veth pair shaped to --rate (default 1gbit) with tc tbf
//   bomb         a decompression bomb against a transport server
//   flood        1,100 idle connections against a transport server whose
//                descriptor limit is 1,024, and a good client's round trips
//
// Every end of every run is a fresh process: its peak resident memory (VmHWM)
// is that end's peak for the run. Runs alternate (transport first, then the
// baseline first, ...), and before each run both get the same clean-up: the
// file received by the previous run is synced, its pages dropped from the
// page cache (posix_fadvise DONTNEED) and removed, and the source file is read
// through once so that both read it from the page cache. Each run is timed by
// the sender from the start of the send to the receiver's short
// acknowledgement (for a file: once the file is complete on disk).
//
// Prints one JSON line per run and per case summary (min/median/max of MB/s,
// 10^6 bytes per second, the ratio of the medians and the per-pair ratios,
// the largest peak memory of each end), then the summaries as a table.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <limits>
#include <vector>

#include "bench/transport/attacks.h"
#include "bench/transport/roles.h"
#include "bench/transport/shapedlink.h"

namespace {

constexpr qint64 kMiB = 1024LL * 1024;
constexpr qint64 kGiB = 1024 * kMiB;

void printJson(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

struct Stats
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Stats statsOf(std::vector<double> values)
{
    Stats stats;
    if (values.empty()) {
        return stats;
    }
    std::sort(values.begin(), values.end());
    stats.min = values.front();
    stats.max = values.back();
    const size_t middle = values.size() / 2;
    stats.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return stats;
}

QJsonObject toJson(const Stats &stats)
{
    return QJsonObject{{"min", stats.min}, {"median", stats.median}, {"max", stats.max}};
}

// One end of a measured run, started as a process of its own.
class End
{
public:
    explicit End(const QStringList &command)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(command.first(), command.mid(1));
    }
    ~End()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    qint64 pid() const { return process_.processId(); }
    // The next JSON line the end prints, or an empty object on time-out.
    QJsonObject readLine(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!process_.canReadLine()) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || (process_.state() == QProcess::NotRunning && !process_.bytesAvailable())
                || !process_.waitForReadyRead(static_cast<int>(qMin<qint64>(left, 1000)))) {
                if (left <= 0 || process_.state() == QProcess::NotRunning) {
                    return {};
                }
            }
        }
        return QJsonDocument::fromJson(process_.readLine()).object();
    }

private:
    QProcess process_;
};

struct Variant
{
    QString name;
    QString receiverRole;
    QString senderRole;
    bool compress = false;
};

struct Case
{
    QString name;
    bool isFile = false;
    qint64 bytes = 0;
    Variant first;   // the transport, or compression off
    Variant second;  // the baseline, or compression on
    bool shaped = false;
    int runs = 5;
};

struct RunResult
{
    bool ok = false;
    double seconds = 0;
    double senderPeakMiB = -1;
    double receiverPeakMiB = -1;
};

class Runner
{
public:
    QString self;
    QString folder;
    QString sourceFile;
    const ::Bench::ShapedLink *link = nullptr;
    QJsonArray summaries;

    QString receivedFile() const { return folder + "/received/source.bin"; }

    // The same for every run of every variant.
    void cleanUp(bool isFile) const
    {
        const QByteArray path = QFile::encodeName(receivedFile());
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
            ::unlink(path.constData());
        }
        if (isFile) {
            QFile source(sourceFile);
            if (source.open(QIODevice::ReadOnly)) {
                QByteArray block(static_cast<int>(kMiB), Qt::Uninitialized);
                while (source.read(block.data(), block.size()) > 0) {
                }
            }
        }
    }

    bool sameAsSource() const
    {
        QFile a(sourceFile);
        QFile b(receivedFile());
        if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
            return false;
        }
        // First, middle and last MiB.
        const qint64 size = a.size();
        for (const qint64 offset : {qint64(0), qMax<qint64>(0, size / 2 - kMiB / 2), qMax<qint64>(0, size - kMiB)}) {
            a.seek(offset);
            b.seek(offset);
            if (a.read(kMiB) != b.read(kMiB)) {
                return false;
            }
        }
        return true;
    }

    QStringList receiverCommand(const Variant &variant, const Case &c) const
    {
        QStringList command{self, "--role", variant.receiverRole, "--address", address(c), "--dir", folder + "/received",
                            "--bytes", QString::number(c.bytes)};
        if (c.isFile && variant.receiverRole.startsWith("plain")) {
            command << "--file" << "source.bin";
        }
        return c.shaped ? link->inReceiver(command) : command;
    }

    QStringList senderCommand(const Variant &variant, const Case &c, quint16 port) const
    {
        QStringList command{self, "--role", variant.senderRole, "--address", address(c), "--port", QString::number(port)};
        if (c.isFile) {
            command << "--file" << sourceFile;
        } else {
            command << "--bytes" << QString::number(c.bytes);
        }
        if (variant.compress) {
            command << "--compress";
        }
        return c.shaped ? link->inSender(command) : command;
    }

    QString address(const Case &c) const { return c.shaped ? link->receiverAddress() : QStringLiteral("127.0.0.1"); }

    RunResult runOnce(const Variant &variant, const Case &c) const
    {
        RunResult result;
        cleanUp(c.isFile);
        QDir().mkpath(folder + "/received");
        End receiver(receiverCommand(variant, c));
        const int port = receiver.readLine(20000).value("listening").toInt();
        if (port <= 0) {
            std::fprintf(stderr, "%s: receiver did not start\n", qPrintable(variant.name));
            return result;
        }
        End sender(senderCommand(variant, c, static_cast<quint16>(port)));
        const QJsonObject outcome = sender.readLine(60 * 60 * 1000);
        result.ok = outcome.value("ok").toBool();
        result.seconds = outcome.value("seconds").toDouble();
        result.senderPeakMiB = outcome.value("peakRssKiB").toDouble() / 1024.0;
        result.receiverPeakMiB = static_cast<double>(::Bench::peakRssKiB(receiver.pid())) / 1024.0;
        if (c.isFile && result.ok) {
            result.ok = sameAsSource();
        }
        return result;
    }

    void runCase(const Case &c)
    {
        std::vector<double> rates[2];
        std::vector<double> pairRatios;
        double senderPeak[2] = {0, 0};
        double receiverPeak[2] = {0, 0};
        bool allOk = true;
        for (int run = 0; run < c.runs; ++run) {
            // Alternate which variant goes first.
            const int order[2] = {run % 2, 1 - run % 2};
            double rate[2] = {0, 0};
            for (const int which : order) {
                const Variant &variant = which == 0 ? c.first : c.second;
                const RunResult r = runOnce(variant, c);
                allOk = allOk && r.ok;
                rate[which] = r.seconds > 0 ? static_cast<double>(c.bytes) / 1e6 / r.seconds : 0;
                rates[which].push_back(rate[which]);
                senderPeak[which] = qMax(senderPeak[which], r.senderPeakMiB);
                receiverPeak[which] = qMax(receiverPeak[which], r.receiverPeakMiB);
                printJson({{"case", c.name}, {"variant", variant.name}, {"run", run + 1}, {"ok", r.ok},
                           {"seconds", r.seconds}, {"MB/s", rate[which]},
                           {"senderPeakMiB", r.senderPeakMiB}, {"receiverPeakMiB", r.receiverPeakMiB}});
            }
            if (rate[1] > 0) {
                pairRatios.push_back(rate[0] / rate[1]);
            }
        }
        cleanUp(false);
        const Stats a = statsOf(rates[0]);
        const Stats b = statsOf(rates[1]);
        QJsonObject summary{{"case", c.name}, {"summary", true}, {"ok", allOk}, {"runs", c.runs}, {"bytes", static_cast<double>(c.bytes)},
                            {c.first.name + " MB/s", toJson(a)}, {c.second.name + " MB/s", toJson(b)},
                            {"peak MiB", QJsonObject{{c.first.name + " sender", senderPeak[0]}, {c.first.name + " receiver", receiverPeak[0]},
                                                     {c.second.name + " sender", senderPeak[1]}, {c.second.name + " receiver", receiverPeak[1]}}}};
        // The ratio is always "first / second": transport / baseline, or
        // compression off / on inverted below so that 1.2 reads "1.2x slower".
        if (c.first.receiverRole == c.second.receiverRole) {
            summary.insert("ratio on/off (time)", a.median > 0 && b.median > 0 ? a.median / b.median : 0);
        } else {
            summary.insert("ratio (median / median)", b.median > 0 ? a.median / b.median : 0);
            summary.insert("pair ratios", toJson(statsOf(pairRatios)));
        }
        printJson(summary);
        summaries.append(summary);
    }
};

int runRoleFromArguments(const QCommandLineParser &parser)
{
    // A benchmark that dies must not leave its ends behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::Bench::RoleOptions options;
    options.role = parser.value("role");
    options.address = parser.value("address");
    options.port = static_cast<quint16>(parser.value("port").toUInt());
    options.dir = parser.value("dir");
    options.file = parser.value("file");
    options.bytes = parser.value("bytes").toLongLong();
    options.compress = parser.isSet("compress");
    options.fdLimit = parser.value("fd-limit").toInt();
    return ::Bench::runRole(options);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Transport against a plain-socket baseline; see the head of main.cpp.");
    parser.addHelpOption();
    parser.addOptions({
        {"runs", "Runs of each variant per loopback and compression case (default 5).", "N", "5"},
        {"shaped-runs", "Runs of each variant over the shaped link (default 3).", "N", "3"},
        {"file-bytes", "File size (default 1 GiB).", "N", QString::number(kGiB)},
        {"payload-bytes", "Payload size (default 256 MiB).", "N", QString::number(256 * kMiB)},
        {"dir", "Folder for the files (default: a temporary folder).", "FOLDER"},
        {"rate", "Rate of the shaped link, as tc takes it (default 1gbit).", "RATE", "1gbit"},
        {"cases", "Cases to run (default loopback,compression,shaped,bomb,flood).", "LIST", "loopback,compression,shaped,bomb,flood"},
        // The ends of a run (internal).
        {"role", "(internal) run one end.", "ROLE"},
        {"address", "(internal)", "ADDRESS"},
        {"port", "(internal)", "PORT"},
        {"file", "(internal)", "FILE"},
        {"bytes", "(internal)", "N"},
        {"compress", "(internal)"},
        {"fd-limit", "(internal)", "N"},
    });
    parser.process(app);
    if (parser.isSet("role")) {
        return runRoleFromArguments(parser);
    }
    // Debug lines of the transport would only cost time.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });

    const qint64 fileBytes = parser.value("file-bytes").toLongLong();
    const qint64 payloadBytes = parser.value("payload-bytes").toLongLong();
    if (fileBytes <= 0 || payloadBytes <= 0 || payloadBytes > std::numeric_limits<int>::max() - 1024) {
        std::fprintf(stderr, "sizes must be positive; a payload below 2 GiB\n");
        return 2;
    }
    const QStringList cases = parser.value("cases").split(',', Qt::SkipEmptyParts);
    const int runs = qMax(1, parser.value("runs").toInt());
    const int shapedRuns = qMax(1, parser.value("shaped-runs").toInt());

    QTemporaryDir temporary(parser.isSet("dir") ? parser.value("dir") + "/zb310a-bench-XXXXXX" : QString());
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    Runner bench;
    bench.self = QCoreApplication::applicationFilePath();
    bench.folder = temporary.path();
    bench.sourceFile = temporary.filePath("source.bin");
    {
        QFile source(bench.sourceFile);
        if (!source.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(bench.sourceFile));
            return 1;
        }
        QByteArray block(static_cast<int>(kMiB), Qt::Uninitialized);
        for (qint64 written = 0; written < fileBytes; written += block.size()) {
            ::Bench::fillRandom(block.data(), block.size(), static_cast<quint32>(written / kMiB) + 7);
            source.write(block.constData(), qMin<qint64>(block.size(), fileBytes - written));
        }
    }

    const Variant transport{"transport", "transport-receiver", "transport-sender", false};
    const Variant plain{"plain", "plain-receiver", "plain-sender", false};
    const Variant off{"compression off", "transport-receiver", "transport-sender", false};
    const Variant on{"compression on", "transport-receiver", "transport-sender", true};
    bool ok = true;

    if (cases.contains("loopback")) {
        bench.runCase({"loopback file", true, fileBytes, transport, plain, false, runs});
        bench.runCase({"loopback payload", false, payloadBytes, transport, plain, false, runs});
    }
    if (cases.contains("compression")) {
        bench.runCase({"incompressible file", true, fileBytes, off, on, false, runs});
        bench.runCase({"incompressible payload", false, payloadBytes, off, on, false, runs});
    }
    if (cases.contains("shaped")) {
        ::Bench::ShapedLink link;
        QString error;
        if (link.create(parser.value("rate"), &error)) {
            bench.link = &link;
            const QString suffix = " over " + parser.value("rate");
            bench.runCase({"shaped file" + suffix, true, fileBytes, transport, plain, true, shapedRuns});
            bench.runCase({"shaped payload" + suffix, false, payloadBytes, transport, plain, true, shapedRuns});
            bench.link = nullptr;
        } else {
            printJson({{"case", "shaped"}, {"skipped", error}});
        }
    }
    if (cases.contains("bomb")) {
        End server(QStringList{bench.self, "--role", "transport-receiver", "--address", "127.0.0.1", "--dir", bench.folder + "/received"});
        const int port = server.readLine(20000).value("listening").toInt();
        QJsonObject result = ::Bench::runBomb(server.pid(), "127.0.0.1", static_cast<quint16>(port));
        printJson(result);
        bench.summaries.append(result);
    }
    if (cases.contains("flood")) {
        End server(QStringList{bench.self, "--role", "transport-receiver", "--address", "127.0.0.1", "--dir", bench.folder + "/received",
                               "--fd-limit", "1024"});
        const int port = server.readLine(20000).value("listening").toInt();
        QJsonObject result = ::Bench::runFlood(server.pid(), "127.0.0.1", static_cast<quint16>(port), "127.0.0.2");
        printJson(result);
        bench.summaries.append(result);
    }

    std::printf("\nsummary\n");
    for (const auto &value : bench.summaries) {
        const QJsonObject summary = value.toObject();
        ok = ok && summary.value("ok").toBool(true);
        std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Indented).constData());
    }
    return ok ? 0 : 1;
}
