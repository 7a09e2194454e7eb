#pragma once
// Test doubles of the back-end objects the pages reach by name whose real
// classes the program does not have yet: the pages are exercised against
// these until then, and each one goes as soon as its real class is
// published by the application manager. Every double records the calls the
// pages make, so that the tests can check them.

#include <QAbstractListModel>
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// Records "name(arg, arg)" for every call.
class TestDoubleCalls
{
public:
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    QStringList calls;
    void record(const QString &call) { calls << call; }
    bool called(const QString &call) const { return calls.contains(call); }
};

// Stands in for the switching controller ("FSwitchFunction").
class TestDoubleSwitchFunction : public QObject, public TestDoubleCalls
{
    Q_OBJECT
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY onlineChanged)
    Q_PROPERTY(bool hasData READ hasData WRITE setHasData NOTIFY hasDataChanged)
    Q_PROPERTY(bool hook READ hook WRITE setHook NOTIFY hookChanged)
    Q_PROPERTY(int battery READ battery WRITE setBattery NOTIFY batteryChanged)
    Q_PROPERTY(bool mouseCnt READ mouseCnt WRITE setMouseCnt NOTIFY mouseCntChanged)
    Q_PROPERTY(bool netData READ netData WRITE setNetData NOTIFY netDataChanged)

public:
    bool online() const { return m_online; }
    bool hasData() const { return m_hasData; }
    bool hook() const { return m_hook; }
    int battery() const { return m_battery; }
    bool mouseCnt() const { return m_mouseCnt; }
    bool netData() const { return m_netData; }
    void setOnline(bool v) { m_online = v; emit onlineChanged(); }
    void setHasData(bool v) { m_hasData = v; emit hasDataChanged(); }
    void setHook(bool v) { m_hook = v; emit hookChanged(); }
    void setBattery(int v) { m_battery = v; emit batteryChanged(); }
    void setMouseCnt(bool v) { m_mouseCnt = v; emit mouseCntChanged(); }
    void setNetData(bool v) { m_netData = v; emit netDataChanged(); }

    Q_INVOKABLE void startOfflineMode() { record("startOfflineMode()"); }
    Q_INVOKABLE void startLanMode() { record("startLanMode()"); }
    Q_INVOKABLE bool startMoveHookFunction() { record("startMoveHookFunction()"); return true; }
    Q_INVOKABLE bool stopMoveHookFunction() { record("stopMoveHookFunction()"); return true; }
    Q_INVOKABLE void checkDeviceState() { record("checkDeviceState()"); }
    Q_INVOKABLE bool writDeviceArray(int first, int second)
    {
        record(QStringLiteral("writDeviceArray(%1, %2)").arg(first).arg(second));
        return true;
    }
    Q_INVOKABLE void setWorkStop(bool state) { record(QStringLiteral("setWorkStop(%1)").arg(text(state))); }
    Q_INVOKABLE void onDeleteID(int id) { record(QStringLiteral("onDeleteID(%1)").arg(id)); }
    Q_INVOKABLE void onPairEnd(bool state, int id) { record(QStringLiteral("onPairEnd(%1, %2)").arg(text(state)).arg(id)); }
    Q_INVOKABLE int getLanDeviceNumber() { return lanDevices; }
    Q_INVOKABLE int getDeviceNumber() { return devices; }

    int lanDevices = 0;
    int devices = 0;

signals:
    void onlineChanged();
    void hasDataChanged();
    void hookChanged();
    void batteryChanged();
    void mouseCntChanged();
    void netDataChanged();
    void sigShowDialog(short x, short y, int width, int height);
    void sigHideDialog();
    void sigUdpateLanList(QMap<int, QStringList> buffer, int size, int currentID, QByteArray array);
    void sigMessage(bool state, QString msg);
    void sigGetDeviceData(bool state, QString msg);

private:
    bool m_online = false;
    bool m_hasData = false;
    bool m_hook = false;
    int m_battery = -1;
    bool m_mouseCnt = false;
    bool m_netData = false;
};

// Stands in for the clipboard-sharing bridge ("KCloudClipboardMgr").
class TestDoubleCloudClipboardMgr : public QObject, public TestDoubleCalls
{
    Q_OBJECT
    Q_PROPERTY(bool netState READ netState WRITE setNetState NOTIFY netStateChanged)
    Q_PROPERTY(bool clipState READ clipState WRITE setClipState NOTIFY clipStateChanged)

public:
    // LAN computers found; netState turns on only with two or more.
    int lanComputers = 0;

    Q_INVOKABLE bool begin() { record("begin()"); m_clipState = true; emit clipStateChanged(); return true; }
    Q_INVOKABLE bool stop() { record("stop()"); m_clipState = false; emit clipStateChanged(); return true; }
    Q_INVOKABLE QString getLocalIp() { return QStringLiteral("10.210.0.11"); }
    Q_INVOKABLE bool netState() const { return m_netState; }
    Q_INVOKABLE void setNetState(bool state)
    {
        record(QStringLiteral("setNetState(%1)").arg(text(state)));
        m_netState = state && lanComputers >= 2;
        emit netStateChanged();
    }
    Q_INVOKABLE bool clipState() const { return m_clipState; }
    Q_INVOKABLE bool setClipState(bool state)
    {
        record(QStringLiteral("setClipState(%1)").arg(text(state)));
        m_clipState = state;
        emit clipStateChanged();
        return true;
    }

signals:
    void connectChanged(bool status, QString remoteIp);
    void netStateChanged();
    void clipStateChanged();

private:
    bool m_netState = false;
    bool m_clipState = false;
};

// Stands in for the LAN device list ("h_lanDeviceList").
class TestDoubleLanDeviceList : public QObject, public TestDoubleCalls
{
    Q_OBJECT

public:
    struct Row {
        QString text;
        QString address;
        bool isSelect = false;
        int deviceID = -1;
    };
    QVector<Row> rows;

    void setRows(const QVector<Row> &newRows)
    {
        emit preResetItems();
        rows = newRows;
        emit postResetItems();
    }

    Q_INVOKABLE void initLanDeviceList()
    {
        record("initLanDeviceList()");
        setRows({Row{QString(), QStringLiteral("???"), true, -1}});
    }
    Q_INVOKABLE int getCurrentIndex()
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].isSelect)
                return i;
        return 0;
    }
    Q_INVOKABLE bool changeDeviceArray(int first, int second)
    {
        record(QStringLiteral("changeDeviceArray(%1, %2)").arg(first).arg(second));
        return first >= 0 && second >= 0 && first < rows.size() && second < rows.size();
    }

signals:
    void preResetItems();
    void postResetItems();
};

// Stands in for the list model type "HLanDeviceModel" of "LanDeviceModel".
class TestDoubleLanDeviceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *lanDeviceList READ lanDeviceList WRITE setLanDeviceList NOTIFY lanDeviceListChanged)

public:
    QObject *lanDeviceList() const { return m_list; }
    void setLanDeviceList(QObject *list)
    {
        beginResetModel();
        if (m_list)
            disconnect(m_list, nullptr, this, nullptr);
        m_list = qobject_cast<TestDoubleLanDeviceList *>(list);
        if (m_list) {
            connect(m_list, &TestDoubleLanDeviceList::preResetItems, this, [this] { beginResetModel(); });
            connect(m_list, &TestDoubleLanDeviceList::postResetItems, this, [this] { endResetModel(); });
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : m_list->rows.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_list || !index.isValid() || index.row() >= m_list->rows.size())
            return {};
        const auto &row = m_list->rows[index.row()];
        switch (role) {
        case Qt::UserRole + 1: return row.text;
        case Qt::UserRole + 2: return row.address;
        case Qt::UserRole + 3: return row.isSelect;
        case Qt::UserRole + 4: return row.deviceID;
        }
        return {};
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::UserRole + 1, "text"}, {Qt::UserRole + 2, "address"}, {Qt::UserRole + 3, "isSelect"},
                {Qt::UserRole + 4, "deviceID"}};
    }

signals:
    void lanDeviceListChanged();

private:
    TestDoubleLanDeviceList *m_list = nullptr;
};

// Stands in for the window functions ("KWinSimulator").
class TestDoubleWinSimulator : public QObject, public TestDoubleCalls
{
    Q_OBJECT

public:
    Q_INVOKABLE bool isAutoRun() { return m_autoRun; }
    Q_INVOKABLE bool setAutoRun(bool flag)
    {
        record(QStringLiteral("setAutoRun(%1)").arg(text(flag)));
        m_autoRun = flag;
        emit sigAutoRunChanged();
        return true;
    }
    Q_INVOKABLE bool restartApplication() { record("restartApplication()"); return true; }

signals:
    void sigAutoRunChanged();

private:
    bool m_autoRun = false;
};

// Stands in for the pointer speed ("KMouseSensitivity").
class TestDoubleMouseSensitivity : public QObject, public TestDoubleCalls
{
    Q_OBJECT

public:
    int speed = 10;
    Q_INVOKABLE int getSensitivity() { return speed; }
    Q_INVOKABLE bool setSensitivity(int value)
    {
        record(QStringLiteral("setSensitivity(%1)").arg(value));
        if (value < 1 || value > 20)
            return false;
        speed = value;
        return true;
    }
};
