// Delayed file paste between two computers (namespace hosts, each with its
// own virtual X server, HOME and runtime folder) running the clipboard
// sharing as the program does (zb310a-clip facade): they find each other on
// the LAN, take each other as partners from the mouse's host slots, and the
// files copied on A are pasted on B out of B's paste mount; the contents
// cross only when read. This program runs outside the hosts; it reads B's
// mount from inside B's mount namespace (nsenter).

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "tests/e2e/support/computer.h"
#include "tests/e2e/support/patternfile.h"

using e2e::Computer;
using e2e::Program;
using e2e::eventLine;

namespace {

QString tool()
{
    return qEnvironmentVariable("ZB310A_CLIP_TOOL");
}

constexpr int kFindMs = 60000;
constexpr int kArrivalMs = 30000;

// Writes size pseudo-random bytes (a seeded pattern, fast to make).
bool writePattern(const QString &path, qint64 size, quint32 seed)
{
    return e2e::writePatternFile(path, size, seed * 0x9E3779B97F4A7C15ULL + 1);
}

QByteArray digestOf(const QString &path)
{
    return e2e::sha256OfFile(path);
}

bool finishes(QProcess *process, int timeoutMs)
{
    return QTest::qWaitFor([process]() { return process->state() == QProcess::NotRunning; }, timeoutMs);
}

// path -> digest of every file under root (relative paths; folders as "/").
QMap<QString, QByteArray> treeDigests(const QString &root)
{
    QMap<QString, QByteArray> digests;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        digests.insert(relative, it.fileInfo().isDir() ? QByteArray("/") : digestOf(path));
    }
    return digests;
}

} // namespace

class FilePasteScenarioTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void partnersPasteFiles();

private:
    bool startComputers();
    // Runs a shell command inside the mount and network namespace of program.
    int inside(Program *program, const QString &command, QByteArray *output = nullptr, int timeoutMs = 120000);
    QProcess *insideAsync(Program *program, const QString &command);
    QStringList copyOnA(const QStringList &paths, int *pastedFrom = nullptr);
    qint64 requires(int from = 0) const { return a_->count(eventLine("require"), from); }
    // Bytes program's computer has sent on its network interfaces so far.
    qint64 bytesSent(Program *program);

    QTemporaryDir data_;
    std::unique_ptr<Computer> computerA_;
    std::unique_ptr<Computer> computerB_;
    Program *a_ = nullptr;
    Program *b_ = nullptr;
    Program *setter_ = nullptr;
    std::vector<std::unique_ptr<QProcess>> background_;
};

void FilePasteScenarioTest::initTestCase()
{
    const auto network = e2e::Network::fromEnvironment();
    if (network.hosts.size() < 2) {
        QSKIP("needs the namespace network of tests/netns/netns-run.sh (root)");
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        QSKIP("/dev/fuse is missing: the paste mount cannot be made here");
    }
    QVERIFY2(QFileInfo(tool()).isExecutable(), "ZB310A_CLIP_TOOL must name zb310a-clip");
    QVERIFY(data_.isValid());
}

void FilePasteScenarioTest::cleanup()
{
    if (QTest::currentTestFailed()) {
        QTest::qWait(300);   // the programs' last lines
        if (computerA_) {
            qWarning().noquote() << computerA_->dump();
        }
        if (computerB_) {
            qWarning().noquote() << computerB_->dump();
        }
    }
    for (auto &process : background_) {
        process->kill();
        process->waitForFinished(5000);
    }
    background_.clear();
    computerA_.reset();
    computerB_.reset();
}

bool FilePasteScenarioTest::startComputers()
{
    const auto network = e2e::Network::fromEnvironment();
    computerA_ = std::make_unique<Computer>(QStringLiteral("A"), network.hosts[0], network.addresses[0]);
    computerB_ = std::make_unique<Computer>(QStringLiteral("B"), network.hosts[1], network.addresses[1]);
    if (!computerA_->start() || !computerB_->start()) {
        qWarning().noquote() << computerA_->error() << computerB_->error();
        return false;
    }
    // A holds the mouse's slot list (A in slot 0, B in slot 1); B publishes none.
    a_ = computerA_->run("facade", tool(), {"facade", "--group-key", "2030", "--rf-address", "a1a1", "--host-name", "Office-PC",
                                             "--rf-list", "a1a1,b2b2", "--device-array", "0102"});
    b_ = computerB_->run("facade", tool(), {"facade", "--group-key", "2030", "--rf-address", "b2b2", "--host-name", "Home PC"});
    setter_ = computerA_->run("set", tool(), {"set"});
    return a_->started() && b_->started();
}

int FilePasteScenarioTest::inside(Program *program, const QString &command, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("nsenter"), {"-t", QString::number(program->pid()), "-m", "-n", "--", "sh", "-c", command});
    // The event loop runs meanwhile: the programs' output is read, so that
    // none of them blocks on a full pipe.
    if (!finishes(&process, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    if (process.exitCode() != 0) {
        qWarning().noquote() << command << "->" << process.exitCode() << process.readAllStandardError().left(2000);
    }
    return process.exitCode();
}

QProcess *FilePasteScenarioTest::insideAsync(Program *program, const QString &command)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("nsenter"), {"-t", QString::number(program->pid()), "-m", "-n", "--", "sh", "-c", command});
    background_.push_back(std::move(process));
    return background_.back().get();
}

qint64 FilePasteScenarioTest::bytesSent(Program *program)
{
    QByteArray output;
    if (inside(program, QStringLiteral("cat $(ls -d /sys/class/net/*/statistics/tx_bytes | grep -v '/lo/')"), &output) != 0) {
        return -1;
    }
    qint64 total = 0;
    for (const QByteArray &line : output.split('\n')) {
        total += line.trimmed().toLongLong();
    }
    return total;
}

QStringList FilePasteScenarioTest::copyOnA(const QStringList &paths, int *pastedFrom)
{
    const int from = b_->lineCount();
    setter_->command(QStringLiteral("files ") + paths.join(QLatin1Char('\t')));
    const auto pasted = b_->waitFor(eventLine("pasted"), kArrivalMs, from);
    if (!pasted) {
        return QStringList();
    }
    if (pastedFrom) {
        *pastedFrom = from;
    }
    QStringList result;
    for (const QJsonValue &value : pasted->value("paths").toArray()) {
        result << value.toString();
    }
    return result;
}

void FilePasteScenarioTest::partnersPasteFiles()
{
    // The copied tree: nested folders, Unicode and space names, an empty
    // file, and a 1 GiB file.
    const QString tree = data_.filePath(QStringLiteral("Tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub folder/数据 2")));
    QVERIFY(writePattern(tree + QStringLiteral("/a b.txt"), 12345, 1));
    QVERIFY(writePattern(tree + QStringLiteral("/sub folder/数据 2/文件.bin"), 3 * 1024 * 1024 + 7, 2));
    QVERIFY(writePattern(tree + QStringLiteral("/empty"), 0, 3));
    const qint64 bigSize = qEnvironmentVariableIsSet("ZB310A_PASTE_BIG_BYTES") ? qEnvironmentVariable("ZB310A_PASTE_BIG_BYTES").toLongLong()
                                                                               : 1024LL * 1024 * 1024;
    QVERIFY(writePattern(tree + QStringLiteral("/big.bin"), bigSize, 4));

    QVERIFY(startComputers());
    // They find each other and connect as partners.
    QVERIFY(a_->waitFor(eventLine("connect", {{"connected", true}, {"ip", computerB_->address()}}), kFindMs));
    QVERIFY(b_->waitFor(eventLine("connect-ip", {{"ip", computerA_->address()}}), kFindMs));
    QVERIFY(b_->waitFor(eventLine("connect", {{"connected", true}, {"ip", computerA_->address()}}), kFindMs));
    QVERIFY(b_->waitFor(eventLine("paste-target", {{"available", true}}), 5000));
    QVERIFY(b_->find(eventLine("rf-list")));

    int from = 0;
    const QStringList pasted = copyOnA({tree}, &from);
    QCOMPARE(pasted.size(), 1);
    const QString mounted = pasted.first();
    QVERIFY2(mounted.startsWith(computerB_->home() + QStringLiteral("/runtime/zb310a-paste/")), qPrintable(mounted));

    // Listed, but no file byte asked for or sent yet: A sends no more than
    // a few messages' worth (a fragment of file data alone is 1 MiB).
    const qint64 sentBeforeListing = bytesSent(a_);
    QVERIFY(sentBeforeListing >= 0);
    QByteArray listing;
    QCOMPARE(inside(b_, QStringLiteral("ls -la '%1' '%1/sub folder/数据 2'").arg(mounted), &listing), 0);
    QVERIFY2(listing.contains("big.bin") && listing.contains("文件.bin"), listing.constData());
    QTest::qWait(1000);
    QCOMPARE(requires(), qint64(0));
    const qint64 sentBeforeRead = bytesSent(a_);
    QVERIFY2(sentBeforeRead - sentBeforeListing < 64 * 1024, qPrintable(QString::number(sentBeforeRead - sentBeforeListing)));

    // The first 4 KiB of the big file move only a few fragments.
    QByteArray head;
    QCOMPARE(inside(b_, QStringLiteral("head -c 4096 '%1/big.bin' | sha256sum").arg(mounted), &head), 0);
    QFile big(tree + QStringLiteral("/big.bin"));
    QVERIFY(big.open(QIODevice::ReadOnly));
    QCOMPARE(head.left(64), QCryptographicHash::hash(big.read(4096), QCryptographicHash::Sha256).toHex());
    QTRY_COMPARE_WITH_TIMEOUT(requires(), qint64(1), 10000);
    QTest::qWait(1000);
    const qint64 sentForHead = bytesSent(a_) - sentBeforeRead;
    QVERIFY2(sentForHead < 16 * 1024 * 1024, qPrintable(QString::number(sentForHead)));
    qInfo() << "reading 4 KiB moved" << sentForHead << "bytes";
    QByteArray used;
    // What arrived is also written to the channel's received-file folder (a
    // file of the full size with only the bytes that came).
    QCOMPARE(inside(b_, QStringLiteral("du -k '%1'/tmp/KClipboardTemp/*/big.bin").arg(computerB_->home()), &used), 0);
    const qint64 keptKiB = used.split('\t').value(0).trimmed().toLongLong();
    QVERIFY2(keptKiB <= 16 * 1024, used.constData());

    // cp -r out of the mount gives the same bytes.
    const QString out = data_.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(inside(b_, QStringLiteral("cp -r '%1' '%2/'").arg(mounted, out), nullptr, 600000), 0);
    QCOMPARE(treeDigests(out + QStringLiteral("/Tree")), treeDigests(tree));
    QVERIFY(QDir(out).removeRecursively());

    // Three pastes at once, one on each channel: each reader holds its file
    // open while the next list arrives.
    QList<QProcess *> readers;
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        const QString source = data_.filePath(QStringLiteral("c%1.bin").arg(i));
        QVERIFY(writePattern(source, 48 * 1024 * 1024 + i, 10 + quint32(i)));
        sources << source;
        const QStringList paths = copyOnA({source});
        QCOMPARE(paths.size(), 1);
        // The reader starts, reads a little, waits, then reads the rest.
        readers << insideAsync(b_, QStringLiteral("exec 3<'%1'; head -c 1000000 <&3 > '%2.part'; sleep 4; cat <&3 >> '%2.part'; mv '%2.part' '%2'")
                                       .arg(paths.first(), data_.filePath(QStringLiteral("read%1").arg(i))));
        QVERIFY(QTest::qWaitFor([&]() { return QFileInfo(data_.filePath(QStringLiteral("read%1.part").arg(i))).size() >= 1000000; }, kArrivalMs));
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY(finishes(readers[i], 120000));
        QCOMPARE(readers[i]->exitCode(), 0);
        QCOMPARE(digestOf(data_.filePath(QStringLiteral("read%1").arg(i))), digestOf(sources[i]));
    }

    // The owner leaving mid-read ends the read with an I/O error, never a hang.
    const QStringList again = copyOnA({tree + QStringLiteral("/big.bin")});
    QCOMPARE(again.size(), 1);
    QProcess *reader = insideAsync(b_, QStringLiteral("exec 3<'%1'; head -c 8000000 <&3 >/dev/null; echo started; sleep 3; cat <&3 >/dev/null")
                                           .arg(again.first()));
    QVERIFY(QTest::qWaitFor([&]() { return reader->bytesAvailable() > 0 || reader->state() == QProcess::NotRunning; }, kArrivalMs));
    QVERIFY(reader->readAllStandardOutput().contains("started"));
    a_->kill();
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(finishes(reader, 60000), "the reader hangs after the owner left");
    QVERIFY(reader->exitCode() != 0);
    QVERIFY(reader->readAllStandardError().contains("Input/output error"));
    qInfo() << "the read ended" << timer.elapsed() << "ms after the owner left";

    // The mount goes away with its program.
    const QString mountFolder = QFileInfo(QFileInfo(mounted).absolutePath()).absolutePath();
    QByteArray mounts;
    QCOMPARE(inside(b_, QStringLiteral("cat /proc/self/mounts"), &mounts), 0);
    QVERIFY(mounts.contains(QFile::encodeName(mountFolder)));
    b_->closeInput();
    QVERIFY(b_->waitForFinished(30000));
    QVERIFY(!QFileInfo::exists(mountFolder));
}

QTEST_GUILESS_MAIN(FilePasteScenarioTest)
#include "filepastescenariotest.moc"
