#pragma once
// Driving the interface from a test: finding items and texts in the item
// tree, clicking, typing and hovering through the window's event queue, and
// catching every warning the interface prints.

#include <QDir>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// Collects every warning, critical and fatal message (and still prints it).
class WarningCatcher
{
public:
    static void install()
    {
        previous() = qInstallMessageHandler(&WarningCatcher::handler);
    }
    static QStringList take()
    {
        QMutexLocker lock(&mutex());
        QStringList all = warnings();
        warnings().clear();
        return all;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            QMutexLocker lock(&mutex());
            warnings() << message;
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
};

class UiDriver
{
public:
    QQuickWindow *window = nullptr;

    // The main window ("ZB310ADriver") among the engine's windows.
    bool attach(QQmlApplicationEngine *engine)
    {
        for (QObject *root : engine->rootObjects()) {
            for (QQuickWindow *candidate : root->findChildren<QQuickWindow *>()) {
                if (candidate->title() == QLatin1String("ZB310ADriver")) {
                    window = candidate;
                    return true;
                }
            }
        }
        return false;
    }

    // Every item of the window, in tree order.
    QList<QQuickItem *> items() const
    {
        QList<QQuickItem *> all;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            all << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return all;
    }

    // Visible to the user: shown, not transparent, itself and every parent.
    static bool shown(QQuickItem *item)
    {
        if (!item->isVisible())
            return false;
        for (QQuickItem *i = item; i; i = i->parentItem())
            if (i->opacity() <= 0.01)
                return false;
        return true;
    }

    QQuickItem *item(const QString &objectName) const
    {
        for (QQuickItem *i : items())
            if (i->objectName() == objectName && shown(i))
                return i;
        return nullptr;
    }

    bool waitItem(const QString &objectName, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return item(objectName) != nullptr; }, timeoutMs);
    }

    // The texts the user sees (labels, field contents and place holders).
    QStringList texts() const
    {
        QStringList all;
        for (QQuickItem *i : items()) {
            if (!shown(i))
                continue;
            for (const char *property : {"text", "placeholderText"}) {
                const QVariant value = i->property(property);
                if (value.type() == QVariant::String && !value.toString().isEmpty())
                    all << value.toString();
            }
        }
        return all;
    }

    // A shown text that equals (or, with contains, holds) text.
    bool hasText(const QString &text, bool contains = false) const
    {
        for (const QString &t : texts())
            if (contains ? t.contains(text) : t == text)
                return true;
        return false;
    }

    bool waitText(const QString &text, int timeoutMs = 5000, bool contains = false) const
    {
        return QTest::qWaitFor([&] { return hasText(text, contains); }, timeoutMs);
    }

    // The shown item whose text is text.
    QQuickItem *itemWithText(const QString &text) const
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *i : items())
            if (shown(i) && i->property("text").toString() == text)
                found = i;
        return found;
    }

    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Scrolls the flickables around item until it is in their view.
    static void reveal(QQuickItem *item)
    {
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            const QRectF box = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
            const qreal contentY = p->property("contentY").toReal();
            if (box.top() < 0)
                p->setProperty("contentY", contentY + box.top());
            else if (box.bottom() > p->height())
                p->setProperty("contentY", contentY + box.bottom() - p->height());
        }
    }

    void click(QQuickItem *item) const
    {
        reveal(item);
        const QPoint at = centre(item);
        QTest::mouseMove(window, at);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(50);
    }

    bool click(const QString &objectName) const
    {
        if (!waitItem(objectName))
            return false;
        click(item(objectName));
        return true;
    }

    bool clickText(const QString &text) const
    {
        if (!waitText(text))
            return false;
        click(itemWithText(text));
        return true;
    }

    void hover(QQuickItem *item) const { QTest::mouseMove(window, centre(item)); }

    // Puts text into the field objectName, replacing what it held.
    bool type(const QString &objectName, const QString &text) const
    {
        QQuickItem *field = waitItem(objectName) ? item(objectName) : nullptr;
        if (!field)
            return false;
        click(field);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        return field->property("text").toString() == text;
    }

    // Lets animations and deferred steps finish before looking.
    static void settle(int ms = 400) { QTest::qWait(ms); }

    bool screenshot(const QString &folder, const QString &name) const
    {
        QDir().mkpath(folder);
        const QImage image = window->grabWindow();
        return !image.isNull() && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};
