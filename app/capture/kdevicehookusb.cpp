#include "app/capture/kdevicehookusb.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QThread>

#include "app/capture/kdevicehookusbwork.h"
#include "app/settings/kfunccommon.h"
#include "app/common/kmsgmanager.h"
#include "driver/core/vlusbioctl.h"
#include "platform/services.h"
#include "app/capture/capturelog.h"

KDeviceHookUSB::KDeviceHookUSB(QObject *parent)
    : KDeviceHookUSB(Environment(), parent)
{
}

KDeviceHookUSB::KDeviceHookUSB(const Environment &environment, QObject *parent)
    : KHookBase(parent), m_env(environment)
{
    if (!m_env.link)
        m_env.link = &platform::driverLink();
    if (!m_env.sleep)
        m_env.sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    if (!m_env.isWin7)
        m_env.isWin7 = &KFuncCommon::isWin7;
    if (!m_env.is32BitCpu)
        m_env.is32BitCpu = &KFuncCommon::is32BitCpu;

    m_workThread = new QThread;
    m_worker = new KDeviceHookUsbWork(m_env.link);
    m_worker->moveToThread(m_workThread);
    connect(m_worker, &KDeviceHookUsbWork::sigKeyDown, this, &KHookBase::sigKeyDown, Qt::QueuedConnection);
    connect(m_workThread, &QThread::started, m_worker, &KDeviceHookUsbWork::work);
    connect(m_workThread, &QThread::finished, m_workThread,
            [] { qCDebug(lcCapture) << "[INFO] KDeviceHookUSB work thread finish !!!!!!!!!!"; }, Qt::DirectConnection);
}

KDeviceHookUSB::~KDeviceHookUSB()
{
    qCDebug(lcCapture) << "[INFO] ~KDeviceHookUSB" << QThread::currentThreadId();
    if (m_hooked)
        stopHook();
    // The thread has ended (stop waits for it), so both can go now; a
    // deferred deletion would never run on a thread without an event loop.
    if (m_workThread->isRunning()) {
        m_worker->deleteLater();
        m_workThread->deleteLater();
        return;
    }
    delete m_worker;
    delete m_workThread;
}

QString KDeviceHookUSB::driverDeviceName() const
{
    if (m_env.isWin7() && m_env.is32BitCpu())
        return QStringLiteral(VL_DEVICE_NAME_WIN7X86);
    return QStringLiteral(VL_DEVICE_NAME_A);
}

bool KDeviceHookUSB::sendIOControlToDriver(quint32 code, const void *input, quint32 inputLength)
{
    return m_env.link->deviceIoControl(m_device, code, input, inputLength, nullptr, 0);
}

bool KDeviceHookUSB::start()
{
    if (m_hooked)
        return true;

    int error = 0;
    m_device = m_env.link->openDevice(driverDeviceName(), &error);
    if (m_device == platform::kInvalidDriverHandle) {
        qCDebug(lcCapture) << "[Error]: CreateFile fail" << error;
    } else if (!sendIOControlToDriver(IOCTL_WT_UNHOOK, nullptr, 0)) {
        qCDebug(lcCapture) << "[Error]: sendIOControlToDriver IOCTL_WT_UNHOOK";
    } else {
        const quint32 zero = 0;
        if (!sendIOControlToDriver(IOCTL_RESET_RINGBUFFER, &zero, sizeof zero))
            qCDebug(lcCapture) << "[Error]: sendIOControlToDriver IOCTL_RESET_RINGBUFFER";
    }

    for (int attempt = 0; attempt < kHookAttempts; ++attempt) {
        int semError = 0;
        const platform::DriverHandle semaphore = m_env.link->createSemaphore(0, kSemaphoreMaximum, &semError);
        if (semaphore == platform::kInvalidDriverHandle) {
            qCDebug(lcCapture).nospace() << "[Error]: CreateSemaphore " << semError;
        } else {
            // The driver takes the handle as the 4 bytes of a 32-bit client.
            const quint32 handle = quint32(semaphore);
            if (sendIOControlToDriver(IOCTL_WT_HOOK, &handle, sizeof handle)) {
                m_hooked = true;
                m_semaphore = semaphore;
                m_worker->setSemaphore(semaphore);
                m_worker->setDevice(m_device);
                m_worker->arm();
                m_workThread->start(QThread::InheritPriority);
                break;
            }
            m_env.link->closeHandle(semaphore);
            qCDebug(lcCapture) << "[Error]: sendIOControlToDriver IOCTL_WT_HOOK";
        }
        m_env.sleep(kHookRetryMs);
    }

    if (!m_hooked) {
        // Nothing uses the device without the hook; the next start opens it again.
        if (m_device != platform::kInvalidDriverHandle) {
            m_env.link->closeHandle(m_device);
            m_device = platform::kInvalidDriverHandle;
        }
        if (m_env.isWin7())
            emit KMsgManager::instance()->sigWin7DriverFixDialog();
    }
    qCDebug(lcCapture) << "[INFO] ***** KDeviceHookUSB Start Hook:" << m_hooked;
    return m_hooked;
}

bool KDeviceHookUSB::stop()
{
    stopHook();
    return true;
}

void KDeviceHookUSB::stopHook()
{
    qCDebug(lcCapture) << "[INFO] KDeviceHookUSB Stop Hook start";
    m_worker->stop();
    m_workThread->quit();
    m_workThread->wait();

    const quint32 zero = 0;
    setButtonMask(zero);
    setMediaMask(zero);
    sendIOControlToDriver(IOCTL_WT_UNHOOK, nullptr, 0);
    while (m_workThread->isRunning())
        m_env.sleep(100);

    if (m_semaphore != platform::kInvalidDriverHandle)
        m_env.link->closeHandle(m_semaphore);
    if (m_device != platform::kInvalidDriverHandle)
        m_env.link->closeHandle(m_device);
    m_semaphore = platform::kInvalidDriverHandle;
    m_device = platform::kInvalidDriverHandle;
    m_worker->setSemaphore(platform::kInvalidDriverHandle);
    m_worker->setDevice(platform::kInvalidDriverHandle);
    m_hooked = false;
    qCDebug(lcCapture) << "[INFO] KDeviceHookUSB Stop Hook end";
}

bool KDeviceHookUSB::setButtonMask(const quint32 &mask)
{
    return sendIOControlToDriver(IOCTL_WT_SET_BUTTON_MASK, &mask, sizeof mask);
}

bool KDeviceHookUSB::setMediaMask(const quint32 &mask)
{
    return sendIOControlToDriver(IOCTL_WT_SET_MEDIA_MASK, &mask, sizeof mask);
}
