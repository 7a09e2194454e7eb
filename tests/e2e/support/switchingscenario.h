#ifndef ZB310A_E2E_SWITCHINGSCENARIO_H
#define ZB310A_E2E_SWITCHINGSCENARIO_H

// Two computers (namespace hosts of tests/netns/netns-run.sh, each with its
// own Xvfb and HOME) running the real program on simulated hardware, each
// with its own receiver on one shared simulated mouse: A's program serves the
// mouse (A's receiver in slot 0, B's in slot 1, device array A B), B's joins
// it. Clipboard sharing and edge switching are turned on through the demo
// mode's control socket, as the interface would; the programs find each other
// by LAN discovery. The pointer is driven with XTest on the computers' X
// servers from this process (connected from inside each computer's network
// namespace, where the server's abstract socket is the only one of its
// number).
//
// The programs come from ZB310A_DRIVER (ZB310ADriver), ZB310A_CLIP_TOOL
// (zb310a-clip) in the environment.

#include "tests/e2e/support/computer.h"

#include <QJsonObject>
#include <QPoint>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;

namespace e2e {

class SwitchingScenario
{
public:
    enum Edge { Left, Right };
    static constexpr int kWidth = 1920; // the computers' Xvfb screens
    static constexpr int kHeight = 1080;
    static constexpr int kEdgeEvents = 51; // the first shows the strip, fifty more switch

    struct Side
    {
        std::unique_ptr<Computer> computer;
        QString netns;
        Program *driver = nullptr;
        Program *setter = nullptr;
        Display *x = nullptr;
        unsigned long clipboardAtom = 0;
        int xfixesEvent = 0;
    };

    struct Arrival
    {
        bool arrived = false;
        QPoint reported;         // the position B's interrupt reader reported
        qint64 arrivalNs = -1;   // from the last edge event to the arrival seen on the other side
        explicit operator bool() const { return arrived; }
    };

    SwitchingScenario();
    ~SwitchingScenario();

    // Both computers up, partners on the LAN, switching on; false with error().
    bool start();
    QString error() const { return error_; }
    Side &side(int index) { return sides_[size_t(index)]; }
    Side &other(const Side &s) { return &s == &sides_[0] ? sides_[1] : sides_[0]; }

    // A line to the program's control socket and its reply.
    QString command(Side &side, const QString &line, int timeoutMs = 10000);
    QJsonObject state(Side &side);
    bool waitForState(Side &side, const std::function<bool(const QJsonObject &)> &ready, int timeoutMs = 30000);
    // The six device-matrix bytes the mouse keeps, in hexadecimal.
    QString mouseMatrix(Side &servingSide);

    // Copies text on that computer (another program there owns the clipboard).
    bool copy(Side &side, const QString &text);
    // The clipboard text of the computer, read by another program there.
    QString clipboardText(Side &side);
    bool waitForClipboard(Side &side, const QString &text, int timeoutMs = 15000);

    // Moves the pointer away from the edges, then kEdgeEvents XTest motions at
    // the edge at height y (alternating y + 1 and y, ending on y), and waits
    // for the other side's arrival count to pass arrivalsBefore (quietMs when
    // none is expected to come: a blocked edge).
    Arrival pushAgainst(Side &from, Edge edge, int y, int arrivalsBefore, int timeoutMs = 10000);
    // The part of pushAgainst that moves the pointer; returns the time of
    // the last edge event.
    qint64 pushEdgeEvents(Side &from, Edge edge, int y);
    // Polls that side's arrival count (every 0.5 ms) until it passes
    // arrivalsBefore; arrivalNs counts from sinceNs. With clipboardNs, also
    // until that side's clipboard gets a new owner (armClipboardWatch first),
    // whose time from sinceNs is stored there (-1: not seen).
    Arrival waitForArrival(Side &to, int arrivalsBefore, qint64 sinceNs, int timeoutMs, qint64 *clipboardNs = nullptr);
    // Where the pointer shows on that side, in its server's pixels.
    QPoint pointer(Side &side);
    // Where the program places an arriving pointer: two pixels inside the edge.
    static QPoint arrivalPoint(Edge edge, int y);
    // Forgets the clipboard owner changes seen so far on that side.
    void armClipboardWatch(Side &side);
    qint64 nowNs() const;

    void dump();

private:
    bool startDriver(Side &side, const QStringList &environment);
    QString controlPath(Side &side) const;
    bool openDisplay(Side &side);

    QTemporaryDir shared_;
    std::vector<Side> sides_;
    QString error_;
};

} // namespace e2e

#endif // ZB310A_E2E_SWITCHINGSCENARIO_H
