#include "app/switching/fdesktopcontrol.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

FDeskTopControl *FDeskTopControl::instance()
{
    static FDeskTopControl control;
    return &control;
}

FDeskTopControl::FDeskTopControl() : m_screens(currentScreens())
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        reread();
    });
    // Emitted while the screen is still listed: read once it is gone.
    connect(app, &QGuiApplication::screenRemoved, this, [this] { QMetaObject::invokeMethod(this, [this] { reread(); }, Qt::QueuedConnection); });
}

void FDeskTopControl::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { reread(); });
}

void FDeskTopControl::reread()
{
    const QVector<FScreenInfo> now = currentScreens();
    m_screens = now;
    for (int i = m_listeners.size() - 1; i >= 0; --i) {
        QObject *context = m_listeners[i].first;
        if (!context) {
            m_listeners.remove(i);
            continue;
        }
        const Listener changed = m_listeners[i].second;
        QMetaObject::invokeMethod(context, [changed, now] { changed(now); }, Qt::QueuedConnection);
    }
}

void FDeskTopControl::whenChanged(QObject *context, Listener changed)
{
    m_listeners.append({QPointer<QObject>(context), std::move(changed)});
}

QVector<FScreenInfo> FDeskTopControl::currentScreens()
{
    QVector<QRect> geometry;
    QVector<qreal> ratios;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *screen : QGuiApplication::screens()) {
            geometry << screen->geometry();
            ratios << screen->devicePixelRatio();
        }
    }
    return fromGeometry(geometry, ratios);
}

QVector<FScreenInfo> FDeskTopControl::fromGeometry(const QVector<QRect> &geometry, const QVector<qreal> &ratios)
{
    QVector<FScreenInfo> list;
    for (int i = 0; i < geometry.size(); ++i) {
        const QRect &g = geometry[i];
        FScreenInfo s;
        s.width = g.width();
        s.height = g.height();
        s.x = static_cast<qint16>(g.x());
        s.y = static_cast<qint16>(g.y());
        s.right = static_cast<qint16>(g.x() + g.width());
        s.bottom = static_cast<qint16>(g.y() + g.height());
        s.scale = i < ratios.size() && ratios[i] > 0 ? ratios[i] : 1.0;
        s.nativeX = g.x();
        s.nativeY = g.y();
        s.nativeWidth = qRound(g.width() * s.scale);
        s.nativeHeight = qRound(g.height() * s.scale);
        list << s;
    }
    for (FScreenInfo &s : list) {
        s.isLeftmost = true;
        s.isRightmost = true;
        for (const FScreenInfo &other : qAsConst(list)) {
            if (other.x < s.x)
                s.isLeftmost = false;
            if (other.x > s.x)
                s.isRightmost = false;
        }
    }
    return list;
}

void FDeskTopControl::toScreenUnits(const FScreenInfo *screens, int count, int &x, int &y)
{
    for (int i = 0; i < count; ++i) {
        const FScreenInfo &s = screens[i];
        if (x < s.nativeX || x >= s.nativeX + s.nativeWidth || y < s.nativeY || y >= s.nativeY + s.nativeHeight)
            continue;
        if (s.scale != 1.0) {
            x = s.nativeX + static_cast<int>(std::floor((x - s.nativeX) / s.scale));
            y = s.nativeY + static_cast<int>(std::floor((y - s.nativeY) / s.scale));
        }
        return;
    }
}
