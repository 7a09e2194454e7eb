#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

#include <functional>

class QScreen;

// One screen of the desktop, in the units of the toolkit's screen geometry.
struct FScreenInfo
{
    int width = 0;
    int height = 0;
    qint16 x = 0;
    qint16 y = 0;
    qint16 right = 0;  // x + width
    qint16 bottom = 0; // y + height
    bool isRightmost = false; // no other screen has a larger x
    bool isLeftmost = false;  // no other screen has a smaller x

    // The same screen in the display server's pixels, where the pointer
    // hook reports positions, and the pixels per unit of the geometry above.
    int nativeX = 0;
    int nativeY = 0;
    int nativeWidth = 0;
    int nativeHeight = 0;
    qreal scale = 1.0;
};

// The geometry of the desktop's screens, taken once from the toolkit.
//
// Scaling: with a scale factor (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or
// the desktop's own setting) the toolkit's geometry is in device-independent
// units, while the pointer hook reports the server's pixels. Qt 5 keeps each
// screen's top-left corner at its pixel position and divides only the size
// by the screen's factor, so a pixel position p on a screen maps to
// topLeft + (p - topLeft) / factor, rounded down. toScreenUnits() does that,
// so the detector compares positions and geometry in the same units (and the
// edge strip, placed in those units, lands on the edge the pointer touches).
//
// Screens added, removed or moved later are read again; whoever keeps a copy
// of the list hears of it through whenChanged().
class FDeskTopControl : public QObject
{
public:
    // The list of the toolkit's screens; first called on the main thread.
    static FDeskTopControl *instance();

    QVector<FScreenInfo> screens() const { return m_screens; }

    // Calls changed with the new list on context's thread (queued) whenever
    // the toolkit's screens change, for as long as context lives.
    using Listener = std::function<void(const QVector<FScreenInfo> &)>;
    void whenChanged(QObject *context, Listener changed);

    // The screen list for these geometries (toolkit units) and their
    // device pixel ratios, in this order.
    static QVector<FScreenInfo> fromGeometry(const QVector<QRect> &geometry, const QVector<qreal> &ratios);
    // The toolkit's screens now.
    static QVector<FScreenInfo> currentScreens();

    // A pointer position in the server's pixels to the units of the screen
    // geometry, in place. A position on no screen is left as it is.
    // Allocates nothing.
    static void toScreenUnits(const FScreenInfo *screens, int count, int &x, int &y);

private:
    FDeskTopControl();
    void watch(QScreen *screen);
    void reread();

    QVector<FScreenInfo> m_screens;
    QVector<QPair<QPointer<QObject>, Listener>> m_listeners;
};
