/* zb310a-xwait: waits until the X server in DISPLAY accepts this client and,
 * when asked, until a window manager (EWMH _NET_SUPPORTING_WM_CHECK) and a
 * system tray (owner of the _NET_SYSTEM_TRAY_S<screen> selection) are up.
 *
 *   zb310a-xwait [--timeout SECONDS] [--wm] [--tray]
 *
 * Exits 0 when everything asked for is there, 1 after the time limit (saying
 * what is missing), 2 on bad arguments. Used by tests/x11/x11-server.sh. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int quietErrors(Display *display, XErrorEvent *event)
{
    (void)display;
    (void)event;
    return 0; /* a window that went away while being looked at */
}

static Window windowProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    Window result = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1)
        result = *(Window *)data;
    if (data)
        XFree(data);
    return result;
}

/* EWMH: the root names a child window that names itself. */
static int windowManagerUp(Display *display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window child = windowProperty(display, DefaultRootWindow(display), check);
    return child != None && windowProperty(display, child, check) == child;
}

static int trayUp(Display *display)
{
    char name[64];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    double timeout = 20;
    int wantWm = 0, wantTray = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout = atof(argv[++i]);
        } else if (strcmp(argv[i], "--wm") == 0) {
            wantWm = 1;
        } else if (strcmp(argv[i], "--tray") == 0) {
            wantTray = 1;
        } else {
            fprintf(stderr, "usage: zb310a-xwait [--timeout SECONDS] [--wm] [--tray]\n");
            return 2;
        }
    }
    XSetErrorHandler(quietErrors);
    const double deadline = now() + timeout;
    const struct timespec step = {0, 100 * 1000 * 1000};
    Display *display = NULL;
    int wm = 0, tray = 0;
    while (now() < deadline) {
        if (!display)
            display = XOpenDisplay(NULL);
        if (display) {
            wm = !wantWm || windowManagerUp(display);
            tray = !wantTray || trayUp(display);
            if (wm && tray) {
                XCloseDisplay(display);
                return 0;
            }
        }
        nanosleep(&step, NULL);
    }
    fprintf(stderr, "zb310a-xwait: after %.0f s: %s%s%s\n", timeout, display ? "" : "no X server ",
            display && !wm ? "no window manager " : "", display && !tray ? "no tray" : "");
    if (display)
        XCloseDisplay(display);
    return 1;
}
