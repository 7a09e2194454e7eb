// LAN discovery between hosts: zb310a-lan (and a node written from the
// datagram format alone, foreignnode.py) run in the hosts of a private
// namespace network made by tests/netns/netns-run.sh, and are watched through
// the JSON lines they print. This program itself runs outside the hosts and
// sends nothing; every node runs inside one through "ip netns exec".
//
// Each test function is one CTest test with the network it needs; see
// discovery/CMakeLists.txt.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

const char kLocalHostLine[] =
    "JQNetworkLan::sendOnline: current lanAddressEntries only contains local host, skip sendOnline";

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

struct Line
{
    qint64 received;  // when this test read it, ms since the epoch
    QJsonObject json;
};

using Match = std::function<bool(const QJsonObject &)>;

// One program running in one test host, its stdout read as JSON lines.
class HostProcess : public QObject
{
public:
    HostProcess(const QString &name, const QString &netns, const QString &program, const QStringList &arguments)
        : name_(name)
    {
        connect(&process_, &QProcess::readyReadStandardOutput, this, [this]() { readLines(); });
        connect(&process_, &QProcess::readyReadStandardError, this,
                [this]() { stderr_ += process_.readAllStandardError(); });
        startTime_ = now();
        process_.start(QStringLiteral("ip"), QStringList{"netns", "exec", netns, program} + arguments);
    }

    ~HostProcess() override
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    bool started() { return process_.waitForStarted(5000); }
    void command(const QString &line) { process_.write(line.toUtf8() + '\n'); }
    void kill() { process_.kill(); }
    bool waitForFinished(int ms) { return process_.waitForFinished(ms); }

    const QList<Line> &lines() const { return lines_; }
    QString standardError() const { return QString::fromUtf8(stderr_); }
    qint64 startTime() const { return startTime_; }
    QString name() const { return name_; }

    // The first line from index `from` on that matches, waiting up to timeoutMs.
    std::optional<Line> waitFor(const Match &match, int timeoutMs, int from = 0)
    {
        std::optional<Line> found;
        (void)QTest::qWaitFor([&]() {
            found = find(match, from);
            return found || process_.state() == QProcess::NotRunning;
        }, timeoutMs);
        if (!found) {
            found = find(match, from);
        }
        return found;
    }

    std::optional<Line> find(const Match &match, int from = 0) const
    {
        for (int i = from; i < lines_.size(); ++i) {
            if (match(lines_[i].json)) {
                return lines_[i];
            }
        }
        return std::nullopt;
    }

    QList<Line> all(const Match &match, int from = 0) const
    {
        QList<Line> result;
        for (int i = from; i < lines_.size(); ++i) {
            if (match(lines_[i].json)) {
                result.push_back(lines_[i]);
            }
        }
        return result;
    }

    QString dump() const
    {
        QString text = name_ + QStringLiteral(" printed:\n");
        for (const auto &line : lines_) {
            text += QString::fromUtf8(QJsonDocument(line.json).toJson(QJsonDocument::Compact)) + '\n';
        }
        return text + name_ + QStringLiteral(" stderr:\n") + standardError();
    }

private:
    void readLines()
    {
        buffer_ += process_.readAllStandardOutput();
        int newline;
        while ((newline = buffer_.indexOf('\n')) >= 0) {
            const auto text = buffer_.left(newline);
            buffer_.remove(0, newline + 1);
            const auto document = QJsonDocument::fromJson(text);
            if (document.isObject()) {
                lines_.push_back({now(), document.object()});
            } else {
                qWarning() << name_ << "printed a line that is not a JSON object:" << text;
            }
        }
    }

    QString name_;
    QProcess process_;
    QByteArray buffer_;
    QByteArray stderr_;
    QList<Line> lines_;
    qint64 startTime_ = 0;
};

Match isEvent(const QString &name)
{
    return [name](const QJsonObject &o) { return o.value("event").toString() == name; };
}

Match nodeEvent(const QString &name, const QString &summary, const Match &extra = nullptr)
{
    return [=](const QJsonObject &o) {
        return o.value("event").toString() == name && o.value("nodeMarkSummary").toString() == summary
               && (!extra || extra(o));
    };
}

Match selfOnline()
{
    return [](const QJsonObject &o) { return o.value("event").toString() == "online" && o.value("isSelf").toBool(); };
}

QString toolPath()
{
    return qEnvironmentVariable("ZB310A_LAN_TOOL");
}

// Udp "OutDatagrams" of the host's own network stack.
qint64 udpOutDatagrams(const QString &netns)
{
    QProcess cat;
    cat.start(QStringLiteral("ip"), {"netns", "exec", netns, "cat", "/proc/net/snmp"});
    cat.waitForFinished(5000);
    const auto lines = QString::fromUtf8(cat.readAllStandardOutput()).split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("Udp: ")) && lines[i + 1].startsWith(QLatin1String("Udp: "))) {
            const auto names = lines[i].split(' ', Qt::SkipEmptyParts);
            const auto values = lines[i + 1].split(' ', Qt::SkipEmptyParts);
            const int column = names.indexOf(QStringLiteral("OutDatagrams"));
            return column > 0 ? values.value(column).toLongLong() : -1;
        }
    }
    return -1;
}

bool runIn(const QString &netns, const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), QStringList{"-n", netns} + arguments) == 0;
}

} // namespace

class LanScenarioTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeNodes();
    void foreignNode();
    void noLan();
    void floodOfMadeUpNodes();

private:
    std::unique_ptr<HostProcess> startTool(int host, const QStringList &arguments);

    QStringList hosts_;
    QStringList addresses_;
    QStringList lonely_;
};

void LanScenarioTest::initTestCase()
{
    hosts_ = qEnvironmentVariable("ZB310A_NETNS_HOSTS").split(' ', Qt::SkipEmptyParts);
    addresses_ = qEnvironmentVariable("ZB310A_NETNS_ADDRESSES").split(' ', Qt::SkipEmptyParts);
    lonely_ = qEnvironmentVariable("ZB310A_NETNS_LONELY").split(' ', Qt::SkipEmptyParts);
    if (hosts_.isEmpty() && lonely_.isEmpty()) {
        QSKIP("needs the namespace network of tests/netns/netns-run.sh (root); run it with ctest -L netns");
    }
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), "ZB310A_LAN_TOOL must name the zb310a-lan program");
}

std::unique_ptr<HostProcess> LanScenarioTest::startTool(int host, const QStringList &arguments)
{
    auto process = std::make_unique<HostProcess>(QStringLiteral("node%1").arg(host + 1), hosts_.value(host),
                                                 toolPath(), arguments);
    return process;
}

void LanScenarioTest::threeNodes()
{
    if (hosts_.size() < 3) {
        QSKIP("needs three bridged hosts (netns-run.sh --hosts 3)");
    }

    // Started one after the other, 300 ms apart: a newcomer learns of the
    // nodes already running from their feedback, long before their next
    // two-second announcement.
    std::vector<std::unique_ptr<HostProcess>> nodes;
    QList<qint64> begun;
    for (int i = 0; i < 3; ++i) {
        nodes.push_back(startTool(i, {"--duty-mark", "zb310a-test", "--app-data", QStringLiteral("data%1").arg(i),
                                      "--seconds", "40"}));
        QVERIFY(nodes[i]->started());
        const auto begin = nodes[i]->waitFor(isEvent("begin"), 5000);
        QVERIFY2(begin, qPrintable(nodes[i]->dump()));
        QVERIFY2(begin->json.value("succeed").toBool(), qPrintable(nodes[i]->dump()));
        begun.push_back(begin->json.value("time").toVariant().toLongLong());
        QTest::qWait(300);
    }

    // A node hears its own first announcement at once (multicast loop-back):
    // that is when it announced itself.
    QStringList summaries;
    QList<qint64> announced;
    for (auto &node : nodes) {
        const auto self = node->waitFor(selfOnline(), 3000);
        QVERIFY2(self, qPrintable(node->dump()));
        summaries.push_back(self->json.value("nodeMarkSummary").toString());
        announced.push_back(self->json.value("lastActiveTime").toVariant().toLongLong());
    }

    // Everybody sees everybody else, with the right fields.
    QList<qint64> latencies;
    QList<qint64> latenciesFromAnnouncement;
    QList<qint64> latenciesFromLaunch;
    for (int observer = 0; observer < 3; ++observer) {
        for (int seen = 0; seen < 3; ++seen) {
            if (seen == observer) {
                continue;
            }
            const auto online = nodes[observer]->waitFor(nodeEvent("online", summaries[seen]), 3000);
            QVERIFY2(online, qPrintable(nodes[observer]->dump()));
            const auto &node = online->json;
            QCOMPARE(node.value("dutyMark").toString(), QStringLiteral("zb310a-test"));
            QCOMPARE(node.value("ipList").toArray(), QJsonArray{addresses_[seen]});
            QCOMPARE(node.value("matchAddress").toString(), addresses_[seen]);
            QCOMPARE(node.value("isSelf").toBool(), false);
            QVERIFY(node.value("dataPackageIndex").toInt() >= 1);

            const int later = std::max(observer, seen);
            const qint64 sighted = node.value("lastActiveTime").toVariant().toLongLong();
            latencies.push_back(std::max<qint64>(0, sighted - begun[later]));
            latenciesFromAnnouncement.push_back(sighted - announced[later]);
            latenciesFromLaunch.push_back(sighted - nodes[later]->startTime());
            QVERIFY2(latencies.last() <= 1000,
                     qPrintable(QStringLiteral("node%1 saw node%2 %3 ms after the later start")
                                    .arg(observer + 1)
                                    .arg(seen + 1)
                                    .arg(latencies.last())));
        }
    }
    std::sort(latenciesFromAnnouncement.begin(), latenciesFromAnnouncement.end());
    std::sort(latenciesFromLaunch.begin(), latenciesFromLaunch.end());
    qInfo("discovery latency, 6 sightings: after the later node's first announcement min %lld ms, max %lld ms; "
          "after the later node's process launch min %lld ms, max %lld ms",
          latenciesFromAnnouncement.first(), latenciesFromAnnouncement.last(), latenciesFromLaunch.first(),
          latenciesFromLaunch.last());

    // New app data on node1 raises "online" again on the others.
    const int mark2 = nodes[1]->lines().size();
    const int mark3 = nodes[2]->lines().size();
    const qint64 changed = now();
    nodes[0]->command(QStringLiteral("appData changed-data"));
    const auto newData = [](const QJsonObject &o) { return o.value("appendData").toString() == "changed-data"; };
    for (auto [index, mark] : {std::pair<int, int>{1, mark2}, std::pair<int, int>{2, mark3}}) {
        const auto online = nodes[index]->waitFor(nodeEvent("online", summaries[0], newData), 2000, mark);
        QVERIFY2(online, qPrintable(nodes[index]->dump()));
        QVERIFY(nodes[index]->find(nodeEvent("active", summaries[0], newData), mark));
        qInfo("node%d saw node1's new app data after %lld ms", index + 1, online->received - changed);
    }

    // node3 stops (its goodbye is seen at once), node2 is killed (seen after
    // the time-out only).
    const int mark1 = nodes[0]->lines().size();
    const qint64 stopped = now();
    nodes[2]->command(QStringLiteral("stop"));
    nodes[1]->kill();
    const auto gone = nodes[0]->waitFor(nodeEvent("offline", summaries[2]), 2000, mark1);
    QVERIFY2(gone, qPrintable(nodes[0]->dump()));
    QVERIFY2(gone->received - stopped < 1000, qPrintable(QString::number(gone->received - stopped)));
    qInfo("node1 saw node3 stop after %lld ms", gone->received - stopped);
    QVERIFY(nodes[2]->waitFor(isEvent("end"), 3000));
    QVERIFY(nodes[2]->waitForFinished(3000));

    const auto killed = nodes[0]->waitFor(nodeEvent("offline", summaries[1]), 12000, mark1);
    QVERIFY2(killed, qPrintable(nodes[0]->dump()));
    const qint64 lastHeard = killed->json.value("lastActiveTime").toVariant().toLongLong();
    const qint64 silence = killed->received - lastHeard;
    qInfo("node1 saw killed node2 go offline %lld ms after its last datagram", silence);
    // 7000 ms time-out, examined every 2000 ms; the upper bound allows for
    // the line reaching this test.
    QVERIFY2(silence >= 7000 && silence <= 9500, qPrintable(QString::number(silence)));
    QVERIFY(nodes[0]->find(isEvent("listChanged"), mark1));

    nodes[0]->command(QStringLiteral("stop"));
    QVERIFY(nodes[0]->waitFor(isEvent("end"), 3000));
}

void LanScenarioTest::foreignNode()
{
    if (hosts_.size() < 2) {
        QSKIP("needs two bridged hosts (netns-run.sh --hosts 2)");
    }
    auto tool = startTool(0, {"--duty-mark", "zb310a-test", "--seconds", "30"});
    QVERIFY(tool->started());
    QVERIFY2(tool->waitFor(isEvent("begin"), 5000), qPrintable(tool->dump()));
    const auto self = tool->waitFor(selfOnline(), 3000);
    QVERIFY2(self, qPrintable(tool->dump()));
    const QString toolSummary = self->json.value("nodeMarkSummary").toString();

    HostProcess foreign(QStringLiteral("foreign"), hosts_[1], QStringLiteral("python3"),
                        {qEnvironmentVariable("ZB310A_LAN_FOREIGN_NODE"), "--address", addresses_[1], "--seconds",
                         "30"});
    QVERIFY(foreign.started());
    const auto ready = foreign.waitFor(isEvent("ready"), 5000);
    QVERIFY2(ready, qPrintable(foreign.dump()));
    const QString foreignSummary = ready->json.value("nodeMarkSummary").toString();

    // The tool sees the foreign node with every field it announced.
    foreign.command(QStringLiteral("appendData {\"rf\":[1,2,3],\"name\":\"other\"}"));
    foreign.command(QStringLiteral("index 5"));
    foreign.command(QStringLiteral("online"));
    const auto online = tool->waitFor(nodeEvent("online", foreignSummary), 3000);
    QVERIFY2(online, qPrintable(tool->dump()));
    QCOMPARE(online->json.value("dutyMark").toString(), QStringLiteral("foreign"));
    QCOMPARE(online->json.value("dataPackageIndex").toInt(), 5);
    QCOMPARE(online->json.value("ipList").toArray(), QJsonArray{addresses_[1]});
    QCOMPARE(online->json.value("matchAddress").toString(), addresses_[1]);
    QCOMPARE(online->json.value("isSelf").toBool(), false);
    QCOMPARE(online->json.value("appendData").toObject(),
             (QJsonObject{{"rf", QJsonArray{1, 2, 3}}, {"name", "other"}}));

    // ...and answers with one feedback datagram, straight to the foreign
    // node's matching address and to the group.
    const auto feedbackFromTool = [&](const QString &via) {
        return [=](const QJsonObject &o) {
            const auto d = o.value("datagram").toObject();
            return o.value("event") == "received" && o.value("via") == via
                   && d.value("nodeMarkSummary").toString() == toolSummary && d.value("requestFeedback") == false
                   && d.value("requestOffline") == false;
        };
    };
    const auto direct = foreign.waitFor(feedbackFromTool("unicast"), 2000);
    QVERIFY2(direct, qPrintable(foreign.dump()));
    QCOMPARE(direct->json.value("from").toString(), addresses_[0]);
    const auto shared = foreign.waitFor(feedbackFromTool("shared"), 2000);
    QVERIFY2(shared, qPrintable(foreign.dump()));
    const auto feedback = direct->json.value("datagram").toObject();
    QCOMPARE(shared->json.value("datagram").toObject(), feedback);
    QCOMPARE(feedback.value("dutyMark").toString(), QStringLiteral("zb310a-test"));
    QCOMPARE(feedback.value("ipList").toArray(), QJsonArray{addresses_[0]});
    QVERIFY(feedback.value("dataPackageIndex").toInt() >= 1);
    QCOMPARE(foreign.all(feedbackFromTool("unicast")).size(), 1);

    // A repeated and a lower index refresh nothing; the next larger one does
    // (and, being behind them on the same path, shows they were handled).
    const int mark = tool->lines().size();
    foreign.command(QStringLiteral("resend"));
    foreign.command(QStringLiteral("index 3"));
    foreign.command(QStringLiteral("online"));
    foreign.command(QStringLiteral("index 6"));
    foreign.command(QStringLiteral("online"));
    const auto active = tool->waitFor(nodeEvent("active", foreignSummary), 3000, mark);
    QVERIFY2(active, qPrintable(tool->dump()));
    QCOMPARE(active->json.value("dataPackageIndex").toInt(), 6);
    const auto aboutForeign = [&](const QJsonObject &o) {
        return o.value("nodeMarkSummary").toString() == foreignSummary;
    };
    QTest::qWait(200);  // let the broadcast copy of index 6 arrive too
    QCOMPARE(tool->all(aboutForeign, mark).size(), 1);

    // Malformed datagrams are dropped with their log lines; the tool lives on
    // and keeps the node.
    const QString address = addresses_[1];
    const QStringList junk{
        QStringLiteral("raw this is not JSON"),
        QStringLiteral("rawhex 00ff7b22deadbeef"),
        QStringLiteral("raw [1,2,3]"),
        QStringLiteral("raw {\"nodeMarkSummary\":\"\",\"dataPackageIndex\":9,\"ipList\":[\"%1\"]}").arg(address),
        QStringLiteral("raw {\"nodeMarkSummary\":7,\"dataPackageIndex\":9,\"ipList\":[\"%1\"]}").arg(address),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":0,\"ipList\":[\"%2\"]}")
            .arg(foreignSummary, address),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":\"9\",\"ipList\":[\"%2\"]}")
            .arg(foreignSummary, address),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":9,\"ipList\":[]}").arg(foreignSummary),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":9,\"ipList\":[\"garbage\",42]}")
            .arg(foreignSummary),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":9,\"ipList\":\"%2\"}")
            .arg(foreignSummary, address),
        QStringLiteral("raw {\"nodeMarkSummary\":\"%1\",\"dataPackageIndex\":9,\"ipList\":[],\"appendData\":\"%2\"}")
            .arg(foreignSummary, QString(60000, QLatin1Char('x'))),
    };
    const int junkMark = tool->lines().size();
    for (const auto &line : junk) {
        foreign.command(line);
    }
    foreign.command(QStringLiteral("index 10"));
    foreign.command(QStringLiteral("online"));
    const auto alive = tool->waitFor(nodeEvent("active", foreignSummary), 3000, junkMark);
    QVERIFY2(alive, qPrintable(tool->dump()));
    QCOMPARE(alive->json.value("dataPackageIndex").toInt(), 10);
    QCOMPARE(tool->all(aboutForeign, junkMark).size(), 1);
    const auto logged = [&](const char *line) { return tool->standardError().count(QLatin1String(line)); };
    QTRY_COMPARE_WITH_TIMEOUT(logged("JQNetworkLan::onUdpSocketReadyRead: error data1:"), 5, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(logged("JQNetworkLan::onUdpSocketReadyRead: error data2:"), 2, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(logged("JQNetworkLan::onUdpSocketReadyRead: error data3:"), 4, 2000);

    // Goodbyes both ways.
    const int byeMark = tool->lines().size();
    foreign.command(QStringLiteral("offline"));
    QVERIFY2(tool->waitFor(nodeEvent("offline", foreignSummary), 1000, byeMark), qPrintable(tool->dump()));
    tool->command(QStringLiteral("stop"));
    QVERIFY(tool->waitFor(isEvent("end"), 3000));
    const auto goodbye = foreign.waitFor([&](const QJsonObject &o) {
        const auto d = o.value("datagram").toObject();
        return d.value("nodeMarkSummary").toString() == toolSummary && d.value("requestOffline") == true;
    }, 2000);
    QVERIFY2(goodbye, qPrintable(foreign.dump()));
    foreign.command(QStringLiteral("quit"));
    QVERIFY(foreign.waitForFinished(3000));
}

void LanScenarioTest::noLan()
{
    if (lonely_.size() < 2) {
        QSKIP("needs two loopback-only hosts (netns-run.sh --lonely 2)");
    }
    // The second host gets a virtual-machine host-only adapter (one end of a
    // veth pair that stays inside the host, with a VMware VMnet1 hardware
    // address) and a default route through it: it could send, but has no LAN
    // worth announcing itself on.
    const QString vmHost = lonely_[1];
    QVERIFY(runIn(vmHost, {"link", "add", "vmnet1", "type", "veth", "peer", "name", "vmpeer"}));
    QVERIFY(runIn(vmHost, {"link", "set", "vmnet1", "address", "00:50:56:c0:00:01"}));
    QVERIFY(runIn(vmHost, {"link", "set", "vmpeer", "up"}));
    QVERIFY(runIn(vmHost, {"link", "set", "vmnet1", "up"}));
    QVERIFY(runIn(vmHost, {"addr", "add", "192.168.56.1/24", "dev", "vmnet1"}));
    QVERIFY(runIn(vmHost, {"route", "add", "default", "dev", "vmnet1"}));

    std::vector<std::unique_ptr<HostProcess>> nodes;
    for (const auto &netns : lonely_) {
        nodes.push_back(std::make_unique<HostProcess>(netns == vmHost ? QStringLiteral("vm-only")
                                                                      : QStringLiteral("loopback-only"),
                                                      netns, toolPath(),
                                                      QStringList{"--duty-mark", "zb310a-test", "--seconds", "20"}));
        QVERIFY(nodes.back()->started());
    }
    // Each pass of the 2 s check loop logs the line; wait for two of them.
    for (auto &node : nodes) {
        QVERIFY2(node->waitFor(isEvent("begin"), 5000), qPrintable(node->dump()));
        QVERIFY2(QTest::qWaitFor([&]() { return node->standardError().count(kLocalHostLine) >= 2; }, 6000),
                 qPrintable(node->dump()));
        QVERIFY2(node->standardError().contains(QStringLiteral("lan begin succeed:")), qPrintable(node->dump()));
    }
    for (const auto &netns : lonely_) {
        QCOMPARE(udpOutDatagrams(netns), 0);
    }
    for (auto &node : nodes) {
        QVERIFY2(!node->find(isEvent("online")), qPrintable(node->dump()));
        node->command(QStringLiteral("stop"));
        QVERIFY(node->waitFor(isEvent("end"), 3000));
    }
}

void LanScenarioTest::floodOfMadeUpNodes()
{
    if (hosts_.size() < 3) {
        QSKIP("needs three bridged hosts (netns-run.sh --hosts 3)");
    }
    // node1 watches; host 2 floods the group with 40,000 online datagrams of
    // made-up nodes, 2,000 a second, each asking for feedback; node3 starts
    // once the made-up nodes fill node1's table.
    // bench/discovery/lan-flood.sh may ask for another flood.
    const int kFloodDatagrams = qEnvironmentVariableIntValue("ZB310A_LAN_FLOOD_COUNT") > 0
                                    ? qEnvironmentVariableIntValue("ZB310A_LAN_FLOOD_COUNT")
                                    : 40000;
    const int kFloodRate = qEnvironmentVariableIntValue("ZB310A_LAN_FLOOD_RATE") > 0
                               ? qEnvironmentVariableIntValue("ZB310A_LAN_FLOOD_RATE")
                               : 2000;
    auto observer = startTool(0, {"--duty-mark", "zb310a-test", "--seconds", "60"});
    QVERIFY(observer->started());
    QVERIFY2(observer->waitFor(selfOnline(), 5000), qPrintable(observer->dump()));
    const qint64 observerSentBefore = udpOutDatagrams(hosts_[0]);
    const int logBefore = observer->standardError().toUtf8().size();

    HostProcess flood(QStringLiteral("flood"), hosts_[1], QStringLiteral("python3"),
                      {qEnvironmentVariable("ZB310A_LAN_FLOOD_NODES"), "--address", addresses_[1], "--count",
                       QString::number(kFloodDatagrams), "--rate", QString::number(kFloodRate)});
    QVERIFY(flood.started());
    QVERIFY2(flood.waitFor(isEvent("start"), 5000), qPrintable(flood.dump()));
    QTest::qWait(3000);

    auto real = startTool(2, {"--duty-mark", "zb310a-test", "--seconds", "60"});
    QVERIFY(real->started());
    const auto self = real->waitFor(selfOnline(), 5000);
    QVERIFY2(self, qPrintable(real->dump()));
    const QString realSummary = self->json.value("nodeMarkSummary").toString();
    const qint64 announced = self->json.value("lastActiveTime").toVariant().toLongLong();

    const auto floodDone = flood.waitFor(isEvent("done"), 50000);
    QVERIFY2(floodDone, qPrintable(flood.dump()));
    QTest::qWait(500); // the last datagrams reach node1
    const auto seen = observer->find(nodeEvent("online", realSummary));
    const qint64 seenAfter = seen ? seen->json.value("lastActiveTime").toVariant().toLongLong() - announced : -1;
    const qint64 floodEnd = floodDone->json.value("time").toVariant().toLongLong();
    const int logBytes = observer->standardError().toUtf8().size() - logBefore;
    const qint64 observerSent = udpOutDatagrams(hosts_[0]) - observerSentBefore;
    const qint64 madeUpSeen = observer->all([](const QJsonObject &o) {
        return o.value("event") == "online" && o.value("dutyMark") == "flood";
    }).size();
    // One line for bench/discovery to collect.
    qInfo("FLOOD {\"realNodeSeenAfterMs\":%lld,\"floodLastedAfterRealNodeMs\":%lld,\"observerLogBytes\":%d,"
          "\"observerDatagramsSent\":%lld,\"madeUpNodesSeen\":%lld,\"floodDatagrams\":%d,\"floodSeconds\":%s}",
          seenAfter, floodEnd - announced, logBytes, observerSent, madeUpSeen, kFloodDatagrams,
          qPrintable(floodDone->json.value("seconds").toVariant().toString()));

    QVERIFY2(seen, "node1 did not see node3 while the flood lasted");
    // Let in at its second announcement (every 2 s), with room for the
    // phase of the two check loops.
    QVERIFY2(seenAfter <= 5000, qPrintable(QString::number(seenAfter)));
    // A burst of lines per 2 s pass, one line counting the rest: a few KiB.
    QVERIFY2(logBytes < 64 * 1024, qPrintable(QString::number(logBytes)));
    // Its own announcements (2 every 2 s) and at most 5 feedbacks (2
    // datagrams each) a second, not two datagrams per made-up node.
    const qint64 floodSeconds = (floodEnd - flood.startTime()) / 1000 + 2;
    QVERIFY2(observerSent <= floodSeconds * (1 + 10), qPrintable(QString::number(observerSent)));

    for (auto *node : {observer.get(), real.get()}) {
        node->command(QStringLiteral("stop"));
        QVERIFY(node->waitFor(isEvent("end"), 3000));
    }
}

QTEST_GUILESS_MAIN(LanScenarioTest)
#include "lanscenariotest.moc"
