#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class FSwitchFunction;

// One computer of the mouse's device array, as the multi-host page shows it.
struct HLanDeviceItem
{
    QString text;    // the computer's name; "???" when unknown
    QString address; // its LAN address; "? ? ? ? ?" unknown in LAN mode, "???" offline
    bool isSelect = false; // the computer this program runs on
    int deviceID = -1;     // slot ID 0-5 (-1: a placeholder row)
};

// The rows of the multi-host page, in left-to-right order, filled from the
// switching controller's list signals.
class HLanDeviceList : public QObject
{
    Q_OBJECT
public:
    // switching: null for the shared controller.
    explicit HLanDeviceList(QObject *parent = nullptr, FSwitchFunction *switching = nullptr);

    QVector<HLanDeviceItem> items() const { return m_items; }

    Q_INVOKABLE void resetLanDeviceList();
    Q_INVOKABLE int getItemSize();
    Q_INVOKABLE int getCurrentIndex();
    Q_INVOKABLE bool changeDeviceArray(int first, int secound);

Q_SIGNALS:
    void preItemInserted(int index);
    void postItemInserted();
    void preItemDeleted(int index);
    void postItemDeleted();
    void preResetItems();
    void postResetItems();

public Q_SLOTS:
    void initLanDeviceList();
    bool insertItemAt();
    void deleteItemAt(int index = -1);
    void clearItems();
    void updataOfflineDeviceList(QByteArray buffer, int size, int currentID);
    void updataLanDeviceList(QMap<int, QStringList> buffer, int size, int currentID, QByteArray array);

private:
    void replaceItems(const QVector<HLanDeviceItem> &rows);

    QVector<HLanDeviceItem> m_items;
    FSwitchFunction *m_switching;
};
