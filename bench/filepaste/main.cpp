// File paste benchmark: a large file copied on computer A and pasted on B
// with `cp` out of B's paste mount, against the transport's own file transfer
// and against plain TCP, all from A to B between the same two namespace
// computers, in one run.
//
//   tests/netns/netns-run.sh --hosts 2 --timeout 3600 --
//       build/bench/filepaste/zb310a-bench-filepaste [--mib 1024] [--runs 5]
//
// A and B each run `zb310a-clip facade` (they find each other as partners, as
// the program does); A's setter copies the file, B's facade places the list
// in its paste mount. Each run, in an order that rotates from run to run:
//   paste      cp MOUNT/big.bin OUT          (inside B's namespaces)
//   transport  zb310a-transport send-file on A to zb310a-transport serve on B
//   tcp        this program's tcp-send on A to its tcp-recv on B: read() and
//              write() of 1 MiB blocks, the receiver writes the file
// Each writes a file on B and is timed from the start of its command to its
// end (the sender's end waits for the receiver's answer); the file is
// removed after every run. During each paste the resident memory of both
// facades is sampled every 20 ms (VmRSS), next to their idle value before.
// Prints one JSON line per method (seconds and MiB/s: min/median/max), one
// with the memory, and the median throughput ratios.
//
// Helper modes, run inside the namespaces by the benchmark itself:
//   zb310a-bench-filepaste tcp-recv --bind ADDRESS --port P --out FILE --count N
//   zb310a-bench-filepaste tcp-send --host ADDRESS --port P --file FILE

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/support/computer.h"
#include "tests/e2e/support/patternfile.h"

using e2e::Computer;
using e2e::Program;
using e2e::eventLine;

namespace {

constexpr int kWaitMs = 60000;
constexpr int kRunMs = 30 * 60 * 1000;
constexpr quint16 kTransportPort = 34400;
constexpr quint16 kTcpPort = 34401;
constexpr qint64 kBlock = 1024 * 1024;

// --- plain TCP helpers ------------------------------------------------------

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool readAll(int fd, char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Receives count files, each an 8-byte size and the bytes, into out; answers
// each with one byte once it is written.
int tcpRecv(const QString &bind, quint16 port, const QString &out, int count)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, bind.toLatin1().constData(), &address.sin_addr);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(listener, 4) != 0) {
        std::printf("{\"event\":\"error\",\"text\":\"cannot listen\"}\n");
        return 1;
    }
    std::printf("{\"event\":\"listening\"}\n");
    std::fflush(stdout);
    std::vector<char> block(kBlock);
    for (int i = 0; i < count; ++i) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return 1;
        }
        qint64 size = 0;
        if (!readAll(connection, reinterpret_cast<char *>(&size), sizeof(size)) || size < 0) {
            ::close(connection);
            continue;
        }
        const int file = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = file >= 0;
        for (qint64 left = size; ok && left > 0;) {
            const ssize_t n = ::read(connection, block.data(), size_t(qMin(left, kBlock)));
            if (n <= 0) {
                ok = false;
                break;
            }
            ok = writeAll(file, block.data(), n);
            left -= n;
        }
        if (file >= 0) {
            ::close(file);
        }
        const char answer = ok ? 1 : 0;
        writeAll(connection, &answer, 1);
        ::close(connection);
    }
    return 0;
}

int tcpSend(const QString &host, quint16 port, const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (file < 0 || ::connect(connection, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        return 1;
    }
    qint64 size = QFileInfo(path).size();
    if (!writeAll(connection, reinterpret_cast<const char *>(&size), sizeof(size))) {
        return 1;
    }
    std::vector<char> block(kBlock);
    for (;;) {
        const ssize_t n = ::read(file, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        if (!writeAll(connection, block.data(), n)) {
            return 1;
        }
    }
    char answer = 0;
    return (readAll(connection, &answer, 1) && answer == 1) ? 0 : 1;
}

// --- the benchmark ----------------------------------------------------------

bool writePattern(const QString &path, qint64 size)
{
    return e2e::writePatternFile(path, size, 0x9E3779B97F4A7C15ULL);
}

QByteArray digestOf(const QString &path)
{
    return e2e::sha256OfFile(path);
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct Figures
{
    std::vector<double> seconds;

    QJsonObject summary(qint64 bytes) const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const double mib = double(bytes) / (1024.0 * 1024.0);
        auto at = [&](size_t i) { return sorted.empty() ? 0.0 : sorted[i]; };
        const double median = sorted.empty() ? 0.0 : (sorted.size() % 2 ? sorted[sorted.size() / 2]
                                                                         : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2);
        const double min = at(0);
        const double max = sorted.empty() ? 0.0 : sorted.back();
        QJsonArray all;
        for (double s : seconds) {
            all.append(s);
        }
        return QJsonObject{{"runs", all},
                           {"seconds", QJsonArray{min, median, max}},
                           {"MiBps", QJsonArray{mib / max, mib / median, mib / min}}};
    }
    double median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : (sorted.size() % 2 ? sorted[sorted.size() / 2] : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2);
    }
};

void print(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

int fail(const QString &why, Computer *a = nullptr, Computer *b = nullptr)
{
    std::fprintf(stderr, "zb310a-bench-filepaste: %s\n", qPrintable(why));
    if (a) {
        std::fprintf(stderr, "%s\n", qPrintable(a->dump().right(6000)));
    }
    if (b) {
        std::fprintf(stderr, "%s\n", qPrintable(b->dump().right(6000)));
    }
    return 1;
}

// Runs a command in the mount and network namespaces of pid, timed; false
// when it fails. Samples the resident memory of the pids while it runs.
bool timedInside(qint64 pid, const QString &command, double *seconds, const std::vector<qint64> &sampled,
                 std::vector<qint64> *peakKiB)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("nsenter"), {"-t", QString::number(pid), "-m", "-n", "--", "sh", "-c", command});
    while (!process.waitForFinished(20)) {
        if (process.state() == QProcess::NotRunning || timer.elapsed() > kRunMs) {
            break;
        }
        for (size_t i = 0; i < sampled.size(); ++i) {
            (*peakKiB)[i] = qMax((*peakKiB)[i], residentKiB(sampled[i]));
        }
    }
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool timedProgram(Computer *computer, const QString &program, const QStringList &arguments, double *seconds)
{
    QElapsedTimer timer;
    timer.start();
    Program *run = computer->run(QFileInfo(program).fileName(), program, arguments);
    run->closeInput();
    const bool finished = run->waitForFinished(kRunMs);
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    return finished && run->exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "tcp-recv" || mode == "tcp-send") {
        QCommandLineParser helper;
        helper.addOptions({{"bind", "", "a"}, {"port", "", "p"}, {"out", "", "f"}, {"count", "", "n", "1"}, {"host", "", "a"}, {"file", "", "f"}});
        QStringList arguments = app.arguments();
        arguments.removeAt(1);
        helper.process(arguments);
        const quint16 port = quint16(helper.value("port").toUInt());
        return mode == "tcp-recv" ? tcpRecv(helper.value("bind"), port, helper.value("out"), helper.value("count").toInt())
                                  : tcpSend(helper.value("host"), port, helper.value("file"));
    }

    QCommandLineParser parser;
    parser.addOptions({
        {"mib", "Size of the file in MiB.", "n", "1024"},
        {"runs", "Runs of each method.", "n", "5"},
        {"tool", "zb310a-clip to run.", "path", QStringLiteral(ZB310A_CLIP_TOOL_PATH)},
        {"transport-tool", "zb310a-transport to run.", "path", QStringLiteral(ZB310A_TRANSPORT_TOOL_PATH)},
    });
    parser.addHelpOption();
    parser.process(app);
    const qint64 bytes = parser.value("mib").toLongLong() * 1024 * 1024;
    const int runs = parser.value("runs").toInt();
    const QString tool = parser.value("tool");
    const QString transportTool = parser.value("transport-tool");
    const QString self = QCoreApplication::applicationFilePath();

    const auto network = e2e::Network::fromEnvironment();
    if (network.hosts.size() < 2) {
        std::fprintf(stderr, "run under tests/netns/netns-run.sh --hosts 2 (needs root)\n");
        return 77;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        std::fprintf(stderr, "/dev/fuse is missing: the paste mount cannot be made here\n");
        return 77;
    }
    QTemporaryDir data;
    if (!data.isValid() || bytes <= 0 || runs <= 0) {
        return 2;
    }
    const QString source = data.filePath("big.bin");
    if (!writePattern(source, bytes)) {
        return fail("cannot write the source file");
    }
    const QByteArray sourceDigest = digestOf(source);
    const QString outFolder = data.filePath("out");
    QDir().mkpath(outFolder + "/transport");

    Computer a("A", network.hosts[0], network.addresses[0]);
    Computer b("B", network.hosts[1], network.addresses[1]);
    if (!a.start() || !b.start()) {
        return fail(a.error() + ' ' + b.error());
    }
    Program *ownerFacade = a.run("facade", tool, {"facade", "--group-key", "2030", "--rf-address", "a1a1", "--host-name", "A",
                                                  "--rf-list", "a1a1,b2b2", "--device-array", "0102", "--no-logs"});
    Program *pasteFacade = b.run("facade", tool, {"facade", "--group-key", "2030", "--rf-address", "b2b2", "--host-name", "B", "--no-logs"});
    Program *setter = a.run("set", tool, {"set"});
    if (!ownerFacade->waitFor(eventLine("connect", {{"connected", true}, {"ip", b.address()}}), kWaitMs)
        || !pasteFacade->waitFor(eventLine("connect", {{"connected", true}, {"ip", a.address()}}), kWaitMs)) {
        return fail("the computers did not connect", &a, &b);
    }
    if (!pasteFacade->waitFor(eventLine("paste-target", {{"available", true}}), kWaitMs)) {
        return fail("no paste target on B", &a, &b);
    }
    const int before = pasteFacade->lineCount();
    setter->command("files " + source);
    const auto pasted = pasteFacade->waitFor(eventLine("pasted"), kWaitMs, before);
    if (!pasted || pasted->value("paths").toArray().size() != 1) {
        return fail("the file did not reach B's paste mount", &a, &b);
    }
    const QString mounted = pasted->value("paths").toArray().first().toString();

    Program *transportServer = b.run("serve", transportTool, {"serve", "--port", QString::number(kTransportPort), "--bind", b.address(),
                                                              "--dir", outFolder + "/transport"});
    Program *tcpServer = b.run("tcp-recv", self, {"tcp-recv", "--bind", b.address(), "--port", QString::number(kTcpPort), "--out",
                                                  outFolder + "/tcp.bin", "--count", QString::number(runs)});
    if (!transportServer->waitForText("listening", kWaitMs) || !tcpServer->waitFor(eventLine("listening"), kWaitMs)) {
        return fail("the baseline servers did not start", &a, &b);
    }
    QTest::qWait(500);

    const std::vector<qint64> pids{ownerFacade->pid(), pasteFacade->pid()};
    std::vector<qint64> idleKiB{residentKiB(pids[0]), residentKiB(pids[1])};
    std::vector<qint64> peakKiB = idleKiB;
    Figures paste, transport, tcp;
    const QStringList order{"paste", "transport", "tcp"};
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < order.size(); ++k) {
            const QString method = order.at((run + k) % order.size());
            double seconds = 0;
            QString output;
            bool ok = false;
            if (method == "paste") {
                output = outFolder + "/paste.bin";
                // Memory before each paste: the facades at rest.
                idleKiB = {qMin(idleKiB[0], residentKiB(pids[0])), qMin(idleKiB[1], residentKiB(pids[1]))};
                ok = timedInside(pids[1], QStringLiteral("cp '%1' '%2'").arg(mounted, output), &seconds, pids, &peakKiB);
            } else if (method == "transport") {
                output = outFolder + "/transport/big.bin";
                ok = timedProgram(&a, transportTool, {"send-file", "--host", b.address(), "--port", QString::number(kTransportPort),
                                                      "--file", source}, &seconds);
            } else {
                output = outFolder + "/tcp.bin";
                ok = timedProgram(&a, self, {"tcp-send", "--host", b.address(), "--port", QString::number(kTcpPort), "--file", source},
                                  &seconds);
            }
            if (!ok || QFileInfo(output).size() != bytes) {
                return fail(QStringLiteral("%1 run %2 failed (%3 bytes arrived)").arg(method).arg(run).arg(QFileInfo(output).size()), &a, &b);
            }
            // The bytes are checked once per method; then only the size.
            if (run == 0 && digestOf(output) != sourceDigest) {
                return fail(method + " delivered other bytes");
            }
            QFile::remove(output);
            (method == "paste" ? paste : method == "transport" ? transport : tcp).seconds.push_back(seconds);
            print(QJsonObject{{"run", run}, {"method", method}, {"seconds", seconds}});
        }
    }

    print(QJsonObject{{"method", "paste"}, {"bytes", double(bytes)}, {"figures", paste.summary(bytes)}});
    print(QJsonObject{{"method", "transport"}, {"bytes", double(bytes)}, {"figures", transport.summary(bytes)}});
    print(QJsonObject{{"method", "tcp"}, {"bytes", double(bytes)}, {"figures", tcp.summary(bytes)}});
    print(QJsonObject{{"memory", "KiB"},
                      {"owner", QJsonObject{{"idle", double(idleKiB[0])}, {"peak", double(peakKiB[0])}, {"above", double(peakKiB[0] - idleKiB[0])}}},
                      {"paste", QJsonObject{{"idle", double(idleKiB[1])}, {"peak", double(peakKiB[1])}, {"above", double(peakKiB[1] - idleKiB[1])}}}});
    print(QJsonObject{{"paste/transport", transport.median() / paste.median()}, {"paste/tcp", tcp.median() / paste.median()},
                      {"transport/tcp", tcp.median() / transport.median()}});
    setter->command("quit");
    return 0;
}
