#include "app/shell/ksystemtrayicon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

KSystemTrayIcon::KSystemTrayIcon(QObject *parent)
    : QObject(parent)
    , trayIcon(new QSystemTrayIcon(this))
    , menu(new QMenu)
{
    connect(menu, &QMenu::triggered, this, &KSystemTrayIcon::slotTriggered);
    // Only a single click asks for the window; double, context and middle
    // clicks have their own meaning or none.
    connect(
        trayIcon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                emit sigTrayIconClicked();
        },
        Qt::DirectConnection);
    trayIcon->setContextMenu(menu);
}

KSystemTrayIcon::~KSystemTrayIcon()
{
    // The menu and its entries have no parent: they go when the event loop
    // next runs, or with the process.
    menu->deleteLater();
    for (QAction *action : qAsConst(actions))
        action->deleteLater();
    actions.clear();
    callbacks.clear();
}

void KSystemTrayIcon::setToolTip(const QString &text)
{
    trayIcon->setToolTip(text);
}

void KSystemTrayIcon::setIcon(const QIcon &icon)
{
    savedIcon = icon;
    trayIcon->setIcon(icon);
}

void KSystemTrayIcon::addAction(const QIcon &icon, const QString &text, Callback callback)
{
    auto *action = new QAction(text, nullptr);
    action->setIcon(icon);
    menu->addAction(action);
    actions.append(action);
    callbacks.insert(action, std::move(callback));
}

void KSystemTrayIcon::show()
{
    trayIcon->show();
}

void KSystemTrayIcon::hide()
{
    trayIcon->hide();
}

void KSystemTrayIcon::slotTriggered(QAction *action)
{
    const auto it = callbacks.constFind(action);
    if (it == callbacks.constEnd() || !*it)
        return;
    QString text = action->text();
    (*it)(text);
    // Some trays drop the icon while a menu is open; put it back.
    trayIcon->setIcon(savedIcon);
}
