#pragma once
// Shared pieces of the device tests: a simulated clock, a log recorder and a
// receiver in the simulator. Every device test program runs the simulated
// platform profile (installed once in its initTestCase); a test case puts the
// hardware it needs behind the simulated backends.

#include "sim/devicesimulator.h"
#include "app/device/kdeviceclock.h"
#include "platform/hid/hid_sim.h"
#include "platform/inputdevices/inputdevices_sim.h"
#include "platform/services.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// Adds up the pauses instead of sleeping.
class FakeClock : public KDeviceClock
{
public:
    // Called with the pause's number (from 1) and length, before it "passes".
    std::function<void(int, int)> onPause;

    void pause(int ms) override
    {
        m_total += ms;
        const int n = ++m_count;
        if (onPause)
            onPause(n, ms);
    }
    static FakeClock *install()
    {
        auto clock = std::make_unique<FakeClock>();
        FakeClock *raw = clock.get();
        KDeviceClock::setInstance(std::move(clock));
        return raw;
    }
    qint64 total() const { return m_total; }
    int count() const { return m_count; }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<int> m_count{0};
};

// Records every debug message while alive (from any thread).
class LogRecorder
{
public:
    LogRecorder()
    {
        self() = this;
        m_previous = qInstallMessageHandler(&LogRecorder::handler);
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        self() = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker l(&m_lock);
        return m_lines;
    }
    int count(const QString &line) const { return lines().count(line); }
    void clear()
    {
        QMutexLocker l(&m_lock);
        m_lines.clear();
    }

private:
    static LogRecorder *&self()
    {
        static LogRecorder *current = nullptr;
        return current;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (LogRecorder *r = self()) {
            QMutexLocker l(&r->m_lock);
            r->m_lines << msg;
        }
    }
    mutable QMutex m_lock;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

constexpr quint32 kTestRf = 0x11223344;

// A simulator with one receiver, the mouse paired to it in slot 0, the
// hardware behind the simulated platform services while the fixture lives.
// Objects holding open handles must go before it.
class SimFixture
{
public:
    explicit SimFixture(bool withReceiver = true) : sim(std::make_unique<sim::DeviceSimulator>())
    {
        if (withReceiver) {
            sim->addReceiver(kTestRf);
            sim->setSlot(0, kTestRf);
            sim->switchToSlot(0);
        }
        sim->attachToPlatform();
    }
    sim::DeviceSimulator *operator->() const { return sim.get(); }
    std::unique_ptr<sim::DeviceSimulator> sim; // detaches itself when it goes
};

// HID hardware with chosen collections; counts enumerations and opens.
class ListedHid : public platform::HidModel
{
public:
    QVector<platform::HidCollection> collections;
    QVector<platform::HidDescribeFailure> failures;
    int enumerations = 0;
    QStringList opened;
    // When set, open() hands out this device instead of failing.
    platform::HidHandle device;

    void enumerate(const platform::HidBackend::Visitor &visit) override
    {
        ++enumerations;
        for (const platform::HidDescribeFailure f : qAsConst(failures)) {
            platform::HidCollection broken;
            broken.path = QStringLiteral("broken");
            if (!visit(broken, f))
                return;
        }
        for (const platform::HidCollection &c : qAsConst(collections))
            if (!visit(c, platform::HidDescribeFailure::None))
                return;
    }
    platform::HidHandle open(const QString &path, platform::HidAccess, int *error) override
    {
        opened << path;
        if (device)
            return device;
        if (error)
            *error = 13; // EACCES: these collections are never opened for real
        return {};
    }
};

inline platform::HidCollection collection(const QString &path, quint16 usage, quint16 page, quint16 feature = 0,
                                   quint16 pid = 0x2030)
{
    platform::HidCollection c;
    c.path = path;
    c.vendorId = 0x2F1C;
    c.productId = pid;
    c.caps.Usage = usage;
    c.caps.UsagePage = page;
    c.caps.FeatureReportByteLength = feature;
    c.caps.InputReportByteLength = 33;
    c.caps.OutputReportByteLength = 33;
    return c;
}

// Puts a fresh ListedHid behind the simulated HID backend; it stays there
// until the next call or resetSimulatedHardware().
inline ListedHid *installListed()
{
    static std::unique_ptr<ListedHid> current;
    auto fresh = std::make_unique<ListedHid>();
    platform::simulatedHid().setModel(fresh.get());
    current = std::move(fresh);
    return current.get();
}

// No hardware behind the simulated backends, and none of their scripted
// failures: the state every test case starts from.
inline void resetSimulatedHardware()
{
    platform::simulatedHid().setModel(nullptr);
    platform::simulatedHid().setMonitorAvailable(true);
    platform::simulatedInputDevices().setModel(nullptr);
    platform::simulatedInputDevices().setUnreadable(false);
}

// A command report as it leaves the program: BA, payload, zeros to 33 bytes.
inline QByteArray commandReport(const QByteArray &payloadHex)
{
    QByteArray r(33, 0);
    r[0] = char(0xBA);
    const QByteArray p = QByteArray::fromHex(payloadHex);
    r.replace(1, p.size(), p);
    return r;
}
