#include "tests/e2e/support/computer.h"

#include <QDir>
#include <QJsonDocument>
#include <QtTest>

namespace e2e {

Match eventLine(const QString &name, const QJsonObject &values)
{
    return [name, values](const QJsonObject &line) {
        if (line.value("event").toString() != name) {
            return false;
        }
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (line.value(it.key()) != it.value()) {
                return false;
            }
        }
        return true;
    };
}

Program::Program(const QString &name, const QString &netns, const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment)
    : name_(name)
{
    connect(&process_, &QProcess::readyReadStandardOutput, this, [this]() { readLines(); });
    connect(&process_, &QProcess::readyReadStandardError, this, [this]() {
        stderr_ += process_.readAllStandardError();
        // Keep the tail only: a program may log a lot.
        if (stderr_.size() > 64 * 1024) {
            stderr_ = stderr_.right(64 * 1024);
        }
    });
    process_.setProcessEnvironment(environment);
    if (netns.isEmpty()) {
        process_.start(program, arguments);
    } else {
        process_.start(QStringLiteral("ip"), QStringList{"netns", "exec", netns, program} + arguments);
    }
}

Program::~Program()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool Program::started()
{
    return process_.waitForStarted(5000);
}

void Program::command(const QString &line)
{
    process_.write(line.toUtf8() + '\n');
}

void Program::closeInput()
{
    process_.closeWriteChannel();
}

bool Program::waitForFinished(int ms)
{
    return QTest::qWaitFor([this]() { return process_.state() == QProcess::NotRunning; }, ms);
}

std::optional<QJsonObject> Program::waitFor(const Match &match, int timeoutMs, int from)
{
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor([&]() {
        found = find(match, from);
        return found || process_.state() == QProcess::NotRunning;
    }, timeoutMs);
    if (!found) {
        found = find(match, from);
    }
    return found;
}

std::optional<QJsonObject> Program::find(const Match &match, int from) const
{
    for (int i = qMax(0, from); i < lines_.size(); ++i) {
        if (match(lines_[i])) {
            return lines_[i];
        }
    }
    return std::nullopt;
}

int Program::count(const Match &match, int from) const
{
    int matches = 0;
    for (int i = qMax(0, from); i < lines_.size(); ++i) {
        matches += match(lines_[i]) ? 1 : 0;
    }
    return matches;
}

bool Program::waitForText(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&]() {
        for (const QString &line : qAsConst(textLines_)) {
            if (line.contains(text)) {
                return true;
            }
        }
        return process_.state() == QProcess::NotRunning;
    }, timeoutMs) && process_.state() != QProcess::NotRunning;
}

QString Program::dump() const
{
    QString text = name_ + QStringLiteral(" printed:\n");
    // The end tells most; long runs are cut.
    const int first = qMax(0, lines_.size() - 200);
    for (int i = first; i < lines_.size(); ++i) {
        text += QString::fromUtf8(QJsonDocument(lines_[i]).toJson(QJsonDocument::Compact)).left(600) + '\n';
    }
    return text + name_ + QStringLiteral(" stderr:\n") + QString::fromUtf8(stderr_.right(4000));
}

void Program::readLines()
{
    buffer_ += process_.readAllStandardOutput();
    int newline;
    while ((newline = buffer_.indexOf('\n')) >= 0) {
        const QByteArray line = buffer_.left(newline);
        buffer_.remove(0, newline + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) {
            lines_ << document.object();
        } else if (textLines_.size() < 1000) {
            textLines_ << QString::fromUtf8(line);
        }
    }
}

Computer::Computer(const QString &name, const QString &netns, const QString &address)
    : name_(name)
    , netns_(netns)
    , address_(address)
{
}

Computer::~Computer()
{
    programs_.clear();
    if (xserver_ && xserver_->state() != QProcess::NotRunning) {
        xserver_->kill();
        xserver_->waitForFinished(3000);
    }
}

bool Computer::start()
{
    if (!home_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    for (const char *folder : {"/tmp", "/runtime"}) {
        QDir().mkpath(home_.path() + QLatin1String(folder));
    }
    QFile::setPermissions(home_.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Xvfb writes its display number to standard output once it accepts clients.
    // It gets a /tmp of its own ("ip netns exec" has already given it a mount
    // namespace of its own): its clients in this namespace reach it through
    // the abstract socket, which belongs to the network namespace, and it
    // never sees, or replaces, the socket files and lock files of the
    // servers of other tests that happen to have the same display number.
    xserver_ = std::make_unique<QProcess>();
    xserver_->start(QStringLiteral("ip"),
                    {"netns", "exec", netns_, "sh", "-c", "mount -t tmpfs -o mode=1777 zb310a-x11 /tmp && exec Xvfb \"$@\"",
                     "Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "+extension", "RANDR"});
    QByteArray output;
    const bool ready = QTest::qWaitFor([&]() {
        output += xserver_->readAllStandardOutput();
        return output.contains('\n') || xserver_->state() == QProcess::NotRunning;
    }, 10000);
    display_ = QString::fromLatin1(output.trimmed());
    if (!ready || display_.isEmpty()) {
        error_ = QStringLiteral("Xvfb did not start in %1: %2").arg(netns_, QString::fromLocal8Bit(xserver_->readAllStandardError()));
        return false;
    }
    display_.prepend(QLatin1Char(':'));
    return true;
}

Program *Computer::run(const QString &name, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home_.path());
    environment.insert("TMPDIR", home_.path() + "/tmp");
    environment.insert("XDG_RUNTIME_DIR", home_.path() + "/runtime");
    environment.insert("LC_ALL", "C.UTF-8");
    programs_.push_back(std::make_unique<Program>(name_ + "/" + name, netns_, program, arguments, environment));
    return programs_.back().get();
}

QList<QJsonObject> Computer::runToEnd(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Program *process = run(QFileInfo(program).fileName(), program, arguments);
    process->closeInput();
    process->waitForFinished(timeoutMs);
    QList<QJsonObject> lines;
    for (int i = 0; i < process->lineCount(); ++i) {
        lines << *process->find([](const QJsonObject &) { return true; }, i);
    }
    return lines;
}

QString Computer::dump() const
{
    QString text;
    for (const auto &program : programs_) {
        text += program->dump() + '\n';
    }
    return text;
}

Network Network::fromEnvironment()
{
    Network network;
    network.hosts = qEnvironmentVariable("ZB310A_NETNS_HOSTS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    network.addresses = qEnvironmentVariable("ZB310A_NETNS_ADDRESSES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return network;
}

} // namespace e2e
