// Clipboard benchmark: from a copy on computer A to "available on B's
// clipboard", next to the transport's payload time for the same bytes.
//
//   tests/netns/netns-run.sh --hosts 2 --timeout 1800 --
//       build/bench/clipboard/zb310a-bench-clipboard [--rounds N] [--large-rounds N] [--items LIST]
//
// A and B are hosts of the namespace network netns-run.sh builds, each with its
// own Xvfb, HOME and zb310a-clip peer manager (push every change). Each round
// copies one item on A with `zb310a-clip set` (another program owns the
// clipboard, as after a user's copy) and times, from that program's "owned"
// line to the moment B's clipboard changed (B's peer "clipboard" line; both
// stamps come from the same machine clock):
//   trip      copy on A -> content set on B's clipboard
//   notice    copy on A -> A's watcher reported it (X notice and reading it)
// A's peer runs with --light, so that its diagnostic lines read nothing twice;
// then the benchmark sends the same number of bytes as one transport payload from A to a
// sink on B (`zb310a-clip probe`/`sink`: a fresh transport client per send,
// as the clipboard client does) and times it to the sink's reply. Cases and
// their baseline alternate, round by round. Prints one JSON line per case
// with min/median/p99/max in milliseconds, and a summary of median ratios.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/e2e/support/computer.h"

using e2e::Computer;
using e2e::Program;
using e2e::eventLine;

namespace {

constexpr int kWaitMs = 120000;
constexpr quint16 kSinkPort = 33400;

struct Variant
{
    QString command;    // the setter's command
    qint64 payloadBytes;
    QString digestKey;  // "sha256" or "pixels"
    QString digest;
};

struct Case
{
    QString name;
    QString kind;       // "text" or "image"
    bool large;
    std::vector<Variant> variants;   // alternated, so that every round changes the clipboard
    std::vector<double> trip, notice, transport;
};

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString pixelDigest(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < argb.height(); ++y) {
        hash.addData(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The "text" message's payload for that text: {"text":"..."} (ASCII, nothing to escape).
qint64 textPayloadBytes(const QByteArray &text)
{
    return text.size() + qint64(sizeof R"({"text":""})" - 1);
}

Variant textVariant(const QString &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return {"text-file " + path, textPayloadBytes(text), "sha256", sha256(text)};
}

QByteArray asciiText(qint64 bytes, int seed)
{
    QByteArray text = "round " + QByteArray::number(seed) + " ";
    text.reserve(int(bytes));
    for (int i = 0; text.size() < bytes; ++i) {
        text += "word" + QByteArray::number((i * 7919 + seed) % 100000) + " ";
    }
    text.truncate(int(bytes));
    return text;
}

// 3840 x 2160 (8.3 megapixels): smooth gradients with a little noise, as a
// photo or a busy screenshot; PNG keeps it at some tens of MB.
Variant imageVariant(const QString &folder, const QString &name, int seed)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 7);
            line[x] = qRgb((x / 15 + noise + seed) & 0xFF, (y / 9 + noise) & 0xFF, ((x + y) / 24 + noise) & 0xFF);
        }
    }
    const QString path = folder + "/" + name;
    if (!image.save(path, "PNG")) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return {"image " + path, QFileInfo(path).size(), "pixels", pixelDigest(image)};
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const size_t rank = size_t(std::max(1.0, std::ceil(p / 100.0 * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

QJsonObject stats(const std::vector<double> &values)
{
    return {{"min", percentile(values, 0)}, {"median", percentile(values, 50)}, {"p99", percentile(values, 99)},
            {"max", percentile(values, 100)}, {"n", int(values.size())}};
}

void printJson(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

double millis(double fromUs, double toUs)
{
    return (toUs - fromUs) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {"rounds", "Rounds of the 1 KiB text.", "n", "50"},
        {"large-rounds", "Rounds of the 10 MiB text and the image.", "n", "15"},
        {"items", "Comma-separated: text1k,text10m,image8mp.", "list", "text1k,text10m,image8mp"},
        {"tool", "zb310a-clip to run.", "path", QStringLiteral(ZB310A_CLIP_TOOL_PATH)},
    });
    parser.addHelpOption();
    parser.process(app);
    const int rounds = parser.value("rounds").toInt();
    const int largeRounds = parser.value("large-rounds").toInt();
    const QStringList wanted = parser.value("items").split(',', Qt::SkipEmptyParts);
    const QString tool = parser.value("tool");

    const auto network = e2e::Network::fromEnvironment();
    if (network.hosts.size() < 2) {
        std::fprintf(stderr, "run under tests/netns/netns-run.sh --hosts 2 (needs root)\n");
        return 77;
    }
    QTemporaryDir data;
    if (!data.isValid()) {
        return 2;
    }

    std::vector<Case> cases;
    if (wanted.contains("text1k")) {
        Case c{"text 1 KiB", "text", false, {}, {}, {}, {}};
        for (int i = 0; i < 2; ++i) {
            c.variants.push_back(textVariant(data.path(), QString("small%1.txt").arg(i), asciiText(1024, i)));
        }
        cases.push_back(c);
    }
    if (wanted.contains("text10m")) {
        Case c{"text 10 MiB", "text", true, {}, {}, {}, {}};
        for (int i = 0; i < 2; ++i) {
            c.variants.push_back(textVariant(data.path(), QString("large%1.txt").arg(i), asciiText(10 * 1024 * 1024, i)));
        }
        cases.push_back(c);
    }
    if (wanted.contains("image8mp")) {
        Case c{"image 8.3 MP (3840x2160 PNG)", "image", true, {}, {}, {}, {}};
        for (int i = 0; i < 2; ++i) {
            c.variants.push_back(imageVariant(data.path(), QString("image%1.png").arg(i), i));
        }
        cases.push_back(c);
    }

    Computer a("A", network.hosts[0], network.addresses[0]);
    Computer b("B", network.hosts[1], network.addresses[1]);
    if (!a.start() || !b.start()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(a.error()), qPrintable(b.error()));
        return 2;
    }
    Program *peerA = a.run("peer", tool, {"peer", "--no-logs", "--light", "--local", a.address(), "--remote", b.address()});
    Program *peerB = b.run("peer", tool, {"peer", "--no-logs", "--local", b.address(), "--remote", a.address()});
    Program *setter = a.run("set", tool, {"set"});
    Program *sink = b.run("sink", tool, {"sink", "--bind", b.address(), "--port", QString::number(kSinkPort)});
    Program *probe = a.run("probe", tool, {"probe", "--to", b.address() + ":" + QString::number(kSinkPort)});
    const auto started = eventLine("started", {{"msgServer", true}, {"watching", true}});
    if (!peerA->waitFor(started, 10000) || !peerB->waitFor(started, 10000) || !sink->waitFor(eventLine("listening"), 10000)) {
        std::fprintf(stderr, "the peers did not start\n%s\n%s\n", qPrintable(a.dump()), qPrintable(b.dump()));
        return 2;
    }

    auto fail = [&](const QString &what) {
        std::fprintf(stderr, "%s\n%s\n%s\n", qPrintable(what), qPrintable(a.dump()), qPrintable(b.dump()));
        return 1;
    };

    const int maxRounds = std::max(rounds, largeRounds);
    for (int round = 0; round < maxRounds; ++round) {
        for (Case &c : cases) {
            if (round >= (c.large ? largeRounds : rounds)) {
                continue;
            }
            const Variant &v = c.variants[size_t(round) % c.variants.size()];

            // The clipboard's own path.
            const int setFrom = setter->lineCount();
            const int aFrom = peerA->lineCount();
            const int bFrom = peerB->lineCount();
            setter->command(v.command);
            const auto owned = setter->waitFor(eventLine("owned"), kWaitMs, setFrom);
            const auto arrived = peerB->waitFor(eventLine("clipboard", {{"kind", c.kind}, {v.digestKey, v.digest}}), kWaitMs, bFrom);
            const auto local = peerA->find(eventLine("local", {{"kind", c.kind}}), aFrom);
            if (!owned || !arrived || !local) {
                return fail(c.name + ": round " + QString::number(round) + " did not arrive");
            }
            const double t0 = owned->value("t").toDouble();
            c.trip.push_back(millis(t0, arrived->value("t").toDouble()));
            c.notice.push_back(millis(t0, local->value("t").toDouble()));

            // The transport alone, the same bytes.
            const int probeFrom = probe->lineCount();
            probe->command("payload " + QString::number(v.payloadBytes));
            const auto probed = probe->waitFor([](const QJsonObject &line) {
                return line.value("event") == "probe" || line.value("event") == "probe-failed";
            }, kWaitMs, probeFrom);
            if (!probed || probed->value("event") != "probe") {
                return fail(c.name + ": the transport probe failed");
            }
            c.transport.push_back(probed->value("us").toDouble() / 1000.0);
        }
    }

    QJsonObject summary{{"event", "summary"}};
    for (const Case &c : cases) {
        const QJsonObject trip = stats(c.trip);
        const QJsonObject transport = stats(c.transport);
        printJson({{"case", c.name},
                   {"payloadBytes", double(c.variants.front().payloadBytes)},
                   {"tripMs", trip},
                   {"noticeMs", stats(c.notice)},
                   {"transportMs", transport}});
        summary.insert(c.name, trip.value("median").toDouble() / std::max(0.001, transport.value("median").toDouble()));
    }
    printJson(summary);
    for (Program *p : {setter, probe, sink, peerA, peerB}) {
        p->command("quit");
    }
    return 0;
}
