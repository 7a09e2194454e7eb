#include "app/shell/demodevices.h"

#include "platform/clipboard/clipboard.h"
#include "platform/desktop/desktop.h"
#include "platform/input/input.h"
#include "platform/processes/processes.h"
#include "platform/secrets/secrets.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"
#include "platform/services.h"
#include "sim/devicesimulator.h"
#include "sim/mouselink.h"
#include "sim/simscript.h"
#include "app/shell/appmanager.h"
#include "app/shell/shelllog.h"
#include "app/shell/uimanager.h"
#include "app/switching/fswitchfunction.h"
#include "app/switching/hlandevicelist.h"
#include "app/switching/kcloudclipboardmgr.h"

#include <QCursor>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const char *const DemoDevices::kControlName = "zb310a-demo";

DemoDevices *DemoDevices::install()
{
    static DemoDevices devices;
    return &devices;
}

DemoDevices::DemoDevices()
{
    platform::Services services = platform::Services::simulatedProfile();
    // Only the hardware is played: secrets, the restart, the clipboard and
    // the desktop the bound functions act on are the real ones.
    services.secrets = platform::createLinuxSecrets();
    services.processes = platform::createLinuxProcesses();
    services.clipboard = platform::createLinuxClipboard();
    services.input = platform::createLinuxInput();
    services.windows = platform::createLinuxWindows();
    services.desktop = platform::createLinuxDesktop();
    services.shell = platform::createLinuxShell();
    platform::Services::install(std::move(services));

    m_simulator = std::make_unique<sim::DeviceSimulator>();
    setUpMouse();
    m_simulator->attachToPlatform();

    m_control = std::make_unique<sim::SimControlServer>(m_simulator.get());
    m_control->setExtension(&DemoDevices::appCommand);
    if (m_control->listen(QString::fromLatin1(kControlName)))
        qCInfo(lcShell).noquote() << "[Info] device simulator in use; script it with: zb310a-sim --name" << kControlName
                                  << "COMMAND";
    else
        qCInfo(lcShell) << "[Info] device simulator in use";
}

DemoDevices::~DemoDevices() = default;

namespace {

quint32 rfFrom(const QString &text, quint32 fallback, bool *ok)
{
    if (text.isEmpty())
        return fallback;
    const quint32 rf = text.toUInt(ok, 0);
    if (!*ok || rf == 0 || rf == 0xFFFFFFFFu) {
        *ok = false;
        return fallback;
    }
    return rf;
}

} // namespace

void DemoDevices::setUpMouse()
{
    bool ok = true;
    const quint32 own = rfFrom(qEnvironmentVariable("ZB310A_SIM_RF"), kReceiverRfAddress, &ok);
    if (!ok)
        qCWarning(lcShell) << "[Warning] ZB310A_SIM_RF is no RF address; using the default";
    m_simulator->addReceiver(own);

    const QString join = qEnvironmentVariable("ZB310A_SIM_JOIN_MOUSE");
    if (!join.isEmpty()) {
        m_mouseLink = std::make_unique<sim::MouseLink>(m_simulator.get());
        if (m_mouseLink->join(join))
            qCInfo(lcShell).noquote() << "[Info] shared mouse" << join << "joined with the receiver"
                                      << QString::number(own, 16);
        else
            qCWarning(lcShell).noquote() << "[Warning] no shared mouse at" << join;
        return;
    }

    QList<quint32> mouseSlots;
    for (const QString &text : qEnvironmentVariable("ZB310A_SIM_MOUSE_SLOTS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool slotOk = true;
        const quint32 rf = rfFrom(text.trimmed(), 0, &slotOk);
        if (!slotOk || mouseSlots.contains(rf) || mouseSlots.size() == 6) {
            qCWarning(lcShell).noquote() << "[Warning] ZB310A_SIM_MOUSE_SLOTS: ignored" << text.left(20);
            continue;
        }
        mouseSlots << rf;
    }
    if (!mouseSlots.contains(own))
        mouseSlots.prepend(own);
    while (mouseSlots.size() > 6)
        mouseSlots.removeLast();
    for (int i = 0; i < mouseSlots.size(); ++i)
        m_simulator->setSlot(i, mouseSlots[i]);
    // The device array: the slots left to right, as pairs of neighbours.
    QByteArray matrix(6, char(0xFF));
    for (int i = 0; i + 1 < mouseSlots.size(); ++i)
        matrix[i] = char(0x80 + 8 * (i + 1) + i);
    m_simulator->setMatrix(matrix);
    m_simulator->switchToSlot(int(mouseSlots.indexOf(own)));

    const QString share = qEnvironmentVariable("ZB310A_SIM_SHARE_MOUSE");
    if (!share.isEmpty()) {
        m_mouseLink = std::make_unique<sim::MouseLink>(m_simulator.get());
        if (m_mouseLink->host(share))
            qCInfo(lcShell).noquote() << "[Info] shared mouse served at" << share;
        else
            qCWarning(lcShell).noquote() << "[Warning] cannot serve the shared mouse at" << share;
    }
}

bool DemoDevices::appCommand(const QString &line, QString *reply)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.value(0) != QLatin1String("app"))
        return false;
    const QString cmd = w.value(1);
    const bool on = w.value(2) == QLatin1String("on");
    const bool onOff = on || w.value(2) == QLatin1String("off");
    FSwitchFunction *switching = FSwitchFunction::instance();
    if (cmd == QLatin1String("sharing") && onOff) {
        *reply = (on ? KCloudClipboardMgr::instance()->begin() : KCloudClipboardMgr::instance()->stop())
            ? QStringLiteral("ok") : QStringLiteral("error: refused");
    } else if (cmd == QLatin1String("cross-screen") && onOff) {
        const bool started = on ? switching->startMoveHookFunction() : !switching->stopMoveHookFunction();
        *reply = started ? QStringLiteral("ok") : QStringLiteral("error: no device can be switched");
    } else if (cmd == QLatin1String("swap") && w.size() == 4) {
        HLanDeviceList *list = AppManager::instance()->uiManager()->lanDeviceList();
        bool ok1 = false;
        bool ok2 = false;
        const int first = w[2].toInt(&ok1);
        const int second = w[3].toInt(&ok2);
        *reply = list && ok1 && ok2 && list->changeDeviceArray(first, second) ? QStringLiteral("ok")
                                                                               : QStringLiteral("error: refused");
    } else if (cmd == QLatin1String("arrivals") && w.size() == 2) {
        *reply = QStringLiteral("%1 %2 %3")
                     .arg(switching->arrivalCount())
                     .arg(switching->lastArrival().x())
                     .arg(switching->lastArrival().y());
    } else if (cmd == QLatin1String("state") && w.size() == 2) {
        QJsonObject state;
        state.insert("online", switching->getOnline());
        state.insert("hasData", switching->getHasData());
        state.insert("mouseCnt", switching->getMouseCnt());
        state.insert("hook", switching->getHook());
        state.insert("currentID", switching->currentId());
        state.insert("array", QString::fromLatin1(switching->getDeviceArray().toHex()));
        state.insert("arrivals", switching->arrivalCount());
        state.insert("arrival", QJsonArray{switching->lastArrival().x(), switching->lastArrival().y()});
        QJsonObject devices;
        const QMap<int, QStringList> lan = switching->lanDevices();
        for (auto it = lan.begin(); it != lan.end(); ++it)
            devices.insert(QString::number(it.key()), QJsonArray::fromStringList(it.value()));
        state.insert("devices", devices);
        QJsonArray rows;
        if (HLanDeviceList *list = AppManager::instance()->uiManager()->lanDeviceList()) {
            for (const HLanDeviceItem &row : list->items())
                rows.append(QJsonObject{{"deviceID", row.deviceID}, {"text", row.text}, {"address", row.address},
                                        {"isSelect", row.isSelect}});
        }
        state.insert("rows", rows);
        const QPoint pointer = QCursor::pos();
        state.insert("pointer", QJsonArray{pointer.x(), pointer.y()});
        *reply = QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
    } else {
        *reply = QStringLiteral("error: app commands: sharing on|off, cross-screen on|off, swap ROW ROW, state, arrivals");
    }
    return true;
}
