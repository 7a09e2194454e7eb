#ifndef ZB310A_E2E_COMPUTER_H
#define ZB310A_E2E_COMPUTER_H

// One computer of a scenario: a network namespace made by
// tests/netns/netns-run.sh, with a virtual X server (Xvfb, display chosen by
// the server), a HOME, TMPDIR and XDG_RUNTIME_DIR of its own, and programs
// started inside it whose standard output is read as JSON lines.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace e2e {

using Match = std::function<bool(const QJsonObject &)>;

// Matches a line whose "event" is name and whose other keys have the given values.
Match eventLine(const QString &name, const QJsonObject &values = QJsonObject());

class Program : public QObject
{
public:
    Program(const QString &name, const QString &netns, const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment);
    ~Program() override;

    bool started();
    void command(const QString &line);
    void closeInput();
    bool waitForFinished(int ms);
    int exitCode() const { return process_.exitCode(); }
    // The program's process ("ip netns exec" runs it in its own place).
    qint64 pid() const { return process_.processId(); }
    void kill() { process_.kill(); }

    // The first line from index `from` on that matches, waiting up to timeoutMs.
    std::optional<QJsonObject> waitFor(const Match &match, int timeoutMs, int from = 0);
    std::optional<QJsonObject> find(const Match &match, int from = 0) const;
    int count(const Match &match, int from = 0) const;
    // A line of standard output that is not JSON and holds text.
    bool waitForText(const QString &text, int timeoutMs);
    int lineCount() const { return lines_.size(); }
    QString dump() const;

private:
    void readLines();

    QString name_;
    QProcess process_;
    QByteArray buffer_;
    QByteArray stderr_;
    QList<QJsonObject> lines_;
    QStringList textLines_;
};

class Computer
{
public:
    Computer(const QString &name, const QString &netns, const QString &address);
    ~Computer();

    // Starts the X server; false (with the reason in error()) when it does not come up.
    bool start();
    QString name() const { return name_; }
    QString address() const { return address_; }
    QString home() const { return home_.path(); }
    QString display() const { return display_; }
    QString error() const { return error_; }

    // A program running in this computer, with its DISPLAY and folders.
    Program *run(const QString &name, const QString &program, const QStringList &arguments);
    // Runs a program to its end (bounded) and returns its JSON lines.
    QList<QJsonObject> runToEnd(const QString &program, const QStringList &arguments, int timeoutMs = 20000);

    QString dump() const;

private:
    QString name_;
    QString netns_;
    QString address_;
    QTemporaryDir home_;
    QString display_;
    QString error_;
    std::unique_ptr<QProcess> xserver_;
    std::vector<std::unique_ptr<Program>> programs_;
};

// The computers of the namespace network the test runs against (the
// environment netns-run.sh gives); empty when there is none.
struct Network
{
    QStringList hosts;
    QStringList addresses;
    static Network fromEnvironment();
};

} // namespace e2e

#endif // ZB310A_E2E_COMPUTER_H
