#pragma once

#include "app/shell/ksystemtrayicon.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVector>

class QApplication;
class QQmlApplicationEngine;
class KTranslator;
class KResolution;
class HLanDeviceList;

// Owns the QML engine, the tray icon and the small service objects of the
// interface, and publishes them to QML. The application manager drives it:
// constructor, initUI(), its own registrations through engine(), loadUI().
class UIManager : public QObject
{
    Q_OBJECT

public:
    // A name under which QML sees an object of the program.
    using ContextObject = QPair<QString, QObject *>;

    explicit UIManager(QObject *parent = nullptr);
    ~UIManager() override;

    // Fills and shows the tray icon, creates the engine and publishes this
    // manager's objects (contextObjects()). Always true.
    bool initUI();
    QQmlApplicationEngine *engine() const { return m_engine; }
    // Chooses the renderer (SceneGraphChoice), then loads the root page; a
    // root page that cannot be created ends the event loop with -1. Always
    // true.
    bool loadUI();

    // The objects initUI() publishes, in order.
    QVector<ContextObject> contextObjects();

    KTranslator *translator() const { return m_translator; }
    KResolution *locator() const { return m_locator; }
    KSystemTrayIcon *tray() { return &m_tray; }
    HLanDeviceList *lanDeviceList() const { return m_lanDeviceList; }
    QUrl mainUrl() const { return m_mainUrl; }

    // Whether the desktop has a notification area now. Without one the
    // window is never hidden: closing it minimises it instead.
    Q_INVOKABLE bool isTrayAvailable() const;
    // Web addresses the interface links to, kept in AppConfig.ini as
    // "<name>Url" (websiteUrl, supportUrl, driverFixUrl); only http(s).
    Q_INVOKABLE QString webAddress(const QString &name) const;

signals:
    // Asks the interface to show (true) or hide (false) its window.
    void sigSetWindowStatus(bool status);

private:
    void releaseInterface();

    QQmlApplicationEngine *m_engine = nullptr;
    KTranslator *m_translator = nullptr;
    KResolution *m_locator = nullptr;
    HLanDeviceList *m_lanDeviceList = nullptr;
    KSystemTrayIcon m_tray;
    QApplication *m_app = nullptr;
    QUrl m_mainUrl;
};
