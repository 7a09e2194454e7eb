#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The program's icon in the notification area with its context menu. Menu
// entries are plain callbacks that receive the entry's visible text; a single
// click on the icon is reported as sigTrayIconClicked().
class KSystemTrayIcon : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(QString &)>;

    explicit KSystemTrayIcon(QObject *parent = nullptr);
    ~KSystemTrayIcon() override;

    void setToolTip(const QString &text);
    // Shows icon in the tray and keeps it to restore after a menu entry ran.
    void setIcon(const QIcon &icon);
    // Appends an entry; an entry without a callback does nothing.
    void addAction(const QIcon &icon, const QString &text, Callback callback = {});
    void show();
    void hide();

    // For tests and diagnostics.
    QSystemTrayIcon *systemTrayIcon() const { return trayIcon; }
    QMenu *contextMenu() const { return menu; }

signals:
    void sigTrayIconClicked();

private slots:
    void slotTriggered(QAction *action);

private:
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *menu = nullptr;
    QList<QAction *> actions;
    QMap<QAction *, Callback> callbacks;
    QIcon savedIcon;
};
