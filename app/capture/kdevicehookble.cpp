#include "app/capture/kdevicehookble.h"

#include "app/capture/capturelog.h"
#include "app/capture/kblemsghook.h"
#include "app/capture/kdevicehookblework.h"
#include "app/capture/kmousesimulator.h"
#include "app/capture/krawinput.h"
#include "app/device/kdevicewatcher.h"
#include "platform/capture/buttoncapture.h"
#include "platform/services.h"

#include <QDebug>
#include <QThread>

KDeviceHookBle::KDeviceHookBle(QObject *parent) : KDeviceHookBle(Environment(), parent) {}

KDeviceHookBle::KDeviceHookBle(const Environment &environment, QObject *parent)
    : KHookBase(parent), m_env(environment)
{
    if (!m_env.input)
        m_env.input = &platform::input();
    if (!m_env.devices)
        m_env.devices = &platform::inputDevices();
    if (!m_env.hook || !m_env.rawButtons) {
        QString why;
        if (!platform::buttonCaptureAvailable(&why))
            qCWarning(lcCapture).noquote() << "[Warning]" << why;
    }
    if (!m_env.hook) {
        m_ownHook = platform::createLinuxButtonHook(*m_env.input, *m_env.devices);
        m_env.hook = m_ownHook.get();
    }
    if (!m_env.rawButtons) {
        m_ownRaw = platform::createLinuxRawButtons(*m_env.devices);
        m_env.rawButtons = m_ownRaw.get();
    }
    if (!m_env.bluetoothMice)
        m_env.bluetoothMice = [] {
            return KDeviceWatcher::instance()->getDeviceConnect(false).value(QStringLiteral("bleMs")).toInt();
        };

    m_rawInput = new KRawInput(*m_env.rawButtons, *m_env.devices, this);
    m_hook = new KBLEMsgHook(
        *m_env.hook,
        [this](const QString &name) {
            return m_rawInput->isRecognisedMouse(name) ? KBLEMsgHook::ProductMouse : KBLEMsgHook::OtherMouse;
        },
        this);

    platform::Input *input = m_env.input;
    m_workThread = new QThread;
    m_worker = new KDeviceHookBleWork([input](ulong value) { KMouseSimulator(*input).replay(value); });
    m_worker->moveToThread(m_workThread);
    connect(m_workThread, &QThread::started, m_worker, &KDeviceHookBleWork::work);
    connect(m_worker, &KDeviceHookBleWork::sigKeyDown, this, &KHookBase::sigKeyDown, Qt::QueuedConnection);
    connect(m_workThread, &QThread::finished, m_workThread,
            [] { qCDebug(lcCapture) << "KDeviceHookBleWork finished"; }, Qt::DirectConnection);

    KDeviceHookBleWork *worker = m_worker;
    m_hook->setEventCallback([worker](ulong value) { worker->addHookEvent(value); });
    m_clock.start();
    const auto expireSettled = [this] {
        const qint64 now = m_clock.elapsed();
        while (!m_settled.empty()
               && (now - m_settled.front().atMs > KDeviceHookBleWork::kConfirmWindowMs
                   || m_settled.size() > size_t(KDeviceHookBleWork::kMaxEvents)))
            m_settled.pop_front();
    };
    m_rawInput->widget()->setCallback([this, worker, expireSettled](ulong value) {
        expireSettled();
        for (auto it = m_settled.begin(); it != m_settled.end(); ++it) {
            if (it->value == value) {
                m_settled.erase(it);
                return;
            }
        }
        worker->addRawEvent(value);
    });
    // The device of the press is known: captured at once, delivered as the
    // worker's values are (queued, on this object's thread).
    m_hook->setConfirmedCallback([this, worker, expireSettled](ulong value) {
        expireSettled();
        // Its raw event may have come first and wait in the worker, where
        // it would confirm another mouse's press of the same button.
        if (!worker->takeRawEvent(value))
            m_settled.push_back({value, m_clock.elapsed()});
        QMetaObject::invokeMethod(this, [this, value] { emit sigKeyDown(value); }, Qt::QueuedConnection);
    });

    m_worker->arm();
    m_workThread->start(QThread::InheritPriority);
}

KDeviceHookBle::~KDeviceHookBle()
{
    qCDebug(lcCapture) << "[INFO] ~KDeviceHookBle";
    stop();
    m_worker->stop();
    m_workThread->quit();
    m_workThread->wait();
    delete m_worker;
    delete m_workThread;
    // The hook and raw input are children: they go with this object, before
    // the backends they use.
    delete m_hook;
    delete m_rawInput;
}

bool KDeviceHookBle::start()
{
    stop();
    const int mice = m_env.bluetoothMice();
    if (mice > 0) {
        m_hook->start();
        m_rawInput->start(true);
    }
    return true;
}

bool KDeviceHookBle::stop()
{
    if (m_hook->running())
        m_hook->stop();
    if (m_rawInput->running())
        m_rawInput->stop();
    return true;
}

bool KDeviceHookBle::setButtonMask(const quint32 &mask)
{
    m_buttonMask = mask;
    m_hook->setButtonMask(mask);
    m_rawInput->widget()->setButtonMask(mask);
    return true;
}

bool KDeviceHookBle::setMediaMask(const quint32 &mask)
{
    m_mediaMask = mask;
    m_hook->setMediaMask(mask);
    m_rawInput->widget()->setMediaMask(mask);
    return true;
}

bool KDeviceHookBle::hooked() const
{
    return m_hook->running();
}
