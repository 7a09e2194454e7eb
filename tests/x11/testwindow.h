#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

typedef struct _XDisplay Display;

// A plain X client window for tests, on its own connection: a title, a
// WM_CLASS, and WM_DELETE_WINDOW, so a window manager can close it
// politely; the test reads its state as the window manager left it.
class TestWindow
{
public:
    TestWindow(const QByteArray &display, const QString &title, const QString &className, const QRect &geometry);
    ~TestWindow();

    bool isValid() const { return m_window != 0; }
    quint64 id() const { return m_window; }

    // Handles pending events (a close request is remembered).
    void pump();
    // Pumps until check() holds or the time is up.
    bool waitUntil(const std::function<bool()> &check, int timeoutMs = 5000);

    bool closeRequested() const { return m_closeRequested; }
    // WM_STATE: 1 normal, 3 iconic, 0 none (not managed or withdrawn).
    int wmState();
    // Names of the atoms in _NET_WM_STATE.
    QStringList netWmState();
    bool isMapped();
    // Asks the window manager to activate it and waits until it is active.
    bool activate(int timeoutMs = 5000);
    quint64 activeWindow();
    // Gives it the input focus directly (no window manager needed).
    void focus();
    // A mapped subwindow with its own WM_CLASS, in this window's coordinates.
    quint64 addChild(const QString &className, const QRect &geometry);
    // Moves the pointer to a screen position.
    void warpPointer(int x, int y);

private:
    Display *m_display = nullptr;
    unsigned long m_window = 0;
    bool m_closeRequested = false;
};
