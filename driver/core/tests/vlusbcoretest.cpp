#include <QtTest>

#include "driver/testsupport/testbytes.h"
#include "driver/core/vlusbcore.h"

namespace {

// Host side of the core for the tests: counts lock use and keeps a table of
// "semaphores" the client may hand over.
struct FakeHost
{
    int locked = 0;
    int maxDepth = 0;
    bool refuseReference = false;
    QList<vl_u32> referenced;   // client values referenced, in order
    QList<vl_u32> dereferenced; // released references, in order
    vl_u32 objects[4] = {0, 0, 0, 0};
    int nextObject = 0;

    static unsigned long lock(void *c)
    {
        auto *h = static_cast<FakeHost *>(c);
        ++h->locked;
        h->maxDepth = qMax(h->maxDepth, h->locked);
        return 7;
    }
    static void unlock(void *c, unsigned long token)
    {
        auto *h = static_cast<FakeHost *>(c);
        QCOMPARE(token, 7ul);
        --h->locked;
    }
    static vl_u32 reference(void *c, vl_u32 value, void **semaphore)
    {
        auto *h = static_cast<FakeHost *>(c);
        if (h->refuseReference)
            return VL_STATUS_NO_MEMORY;
        vl_u32 *slot = &h->objects[h->nextObject++ % 4];
        *slot = value;
        *semaphore = slot;
        h->referenced << value;
        return VL_STATUS_SUCCESS;
    }
    static void dereference(void *c, void *semaphore)
    {
        auto *h = static_cast<FakeHost *>(c);
        h->dereferenced << *static_cast<vl_u32 *>(semaphore);
    }
    VlCoreOps ops() { return VlCoreOps{this, lock, unlock, reference, dereference}; }
};

} // namespace

class VlUsbCoreTest : public QObject
{
    Q_OBJECT

private:
    VlCoreState state;
    FakeHost host;
    VlCoreOps ops;

    vl_u32 control(vl_u32 code, vl_u32 in, vl_u32 inLen, vl_u32 *out, vl_u32 outLen, vl_u32 *info)
    {
        return vlcore_control(&state, &ops, code, inLen ? &in : nullptr, inLen, out, outLen, info);
    }
    void hook()
    {
        vl_u32 info = 99;
        QCOMPARE(control(IOCTL_WT_HOOK, 0x1234, 4, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(info, 0u);
    }
    void setMasks(vl_u32 button, vl_u32 media)
    {
        vl_u32 info;
        QCOMPARE(control(IOCTL_WT_SET_BUTTON_MASK, button, 4, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(control(IOCTL_WT_SET_MEDIA_MASK, media, 4, nullptr, 0, &info), VL_STATUS_SUCCESS);
    }
    QList<vl_u32> readAll(int n)
    {
        QList<vl_u32> values;
        for (int i = 0; i < n; ++i) {
            vl_u32 v = 0, info = 0;
            const vl_u32 status = control(IOCTL_WT_READ, 0, 4, &v, 4, &info);
            if (status != VL_STATUS_SUCCESS || info != 4)
                return {};
            values << v;
        }
        return values;
    }
    // Runs reports through the filter; returns the total release count and
    // the reports as the system sees them.
    vl_u32 filter(QList<QByteArray> &reports)
    {
        vl_u32 total = 0;
        for (QByteArray &r : reports)
            total += vlcore_filter_report(&state, reinterpret_cast<unsigned char *>(r.data()), vl_u32(r.size()));
        return total;
    }

private slots:
    void init()
    {
        host = FakeHost();
        ops = host.ops();
        vlcore_init(&state);
    }

    void buttons_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QByteArray>("buttonBytes"); // byte 0 of consecutive reports
        QTest::addColumn<QByteArray>("seen");        // byte 0 as the system sees them
        QTest::addColumn<QList<vl_u32>>("captured");

        QTest::newRow("masked right: captured and cleared, release appends nothing")
            << 0x02u << bytes({0x02, 0x00}) << bytes({0x00, 0x00}) << QList<vl_u32>{2};
        QTest::newRow("unbound button passes")
            << 0x02u << bytes({0x01, 0x00}) << bytes({0x01, 0x00}) << QList<vl_u32>{};
        QTest::newRow("left held, right added: changed bit not masked")
            << 0x01u << bytes({0x01, 0x03, 0x00}) << bytes({0x00, 0x02, 0x00}) << QList<vl_u32>{1};
        QTest::newRow("left released as right pressed: newly pressed bits appended")
            << 0x01u << bytes({0x01, 0x02}) << bytes({0x00, 0x02}) << QList<vl_u32>{1, 2};
        QTest::newRow("two masked buttons in one report: one value")
            << 0x18u << bytes({0x18, 0x00}) << bytes({0x00, 0x00}) << QList<vl_u32>{0x18};
        QTest::newRow("wheel bits of the mask do not touch buttons")
            << 0x1E0u << bytes({0x01, 0x00}) << bytes({0x01, 0x00}) << QList<vl_u32>{};
        QTest::newRow("same buttons twice: one value")
            << 0x04u << bytes({0x04, 0x04, 0x00}) << bytes({0x00, 0x00, 0x00}) << QList<vl_u32>{4};
    }
    void buttons()
    {
        QFETCH(uint, mask);
        QFETCH(QByteArray, buttonBytes);
        QFETCH(QByteArray, seen);
        QFETCH(QList<vl_u32>, captured);
        hook();
        setMasks(mask, 0);
        QList<QByteArray> reports;
        for (char b : buttonBytes)
            reports << bytes({b, 5, 0, 0xFB, 0xFF, 0, 0});
        QCOMPARE(filter(reports), vl_u32(captured.size()));
        for (int i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports[i][0], seen[i]);
            QCOMPARE(reports[i].mid(1), bytes({5, 0, 0xFB, 0xFF, 0, 0})); // motion untouched
        }
        QCOMPARE(readAll(captured.size()), captured);
    }

    void wheels_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<QList<vl_u32>>("captured");

        const uint all = 0x1E0;
        QTest::newRow("up 1") << all << 7 << 1 << 0 << QList<vl_u32>{0x101};
        QTest::newRow("up 3") << all << 7 << 3 << 0 << QList<vl_u32>{0x101};
        QTest::newRow("up 4 passes") << all << 7 << 4 << 0 << QList<vl_u32>{};
        QTest::newRow("down -3") << all << 7 << -3 << 0 << QList<vl_u32>{0x1FF};
        QTest::newRow("down -4 passes") << all << 7 << -4 << 0 << QList<vl_u32>{};
        QTest::newRow("up not bound") << 0x40u << 7 << 2 << 0 << QList<vl_u32>{};
        QTest::newRow("horizontal -2") << 0x80u << 7 << 0 << -2 << QList<vl_u32>{0x2FF};
        QTest::newRow("horizontal -1") << 0x80u << 7 << 0 << -1 << QList<vl_u32>{0x2FF};
        QTest::newRow("horizontal -3 passes") << 0x80u << 7 << 0 << -3 << QList<vl_u32>{};
        QTest::newRow("horizontal 2") << 0x100u << 7 << 0 << 2 << QList<vl_u32>{0x201};
        QTest::newRow("horizontal 3 passes") << 0x100u << 7 << 0 << 3 << QList<vl_u32>{};
        QTest::newRow("horizontal positive not bound") << 0x80u << 7 << 0 << 1 << QList<vl_u32>{};
        QTest::newRow("horizontal byte of an 8-byte report is not a wheel") << all << 8 << 0 << -1 << QList<vl_u32>{};
        QTest::newRow("vertical in a 6-byte report") << all << 6 << -1 << 0 << QList<vl_u32>{0x1FF};
        QTest::newRow("both wheels") << all << 7 << 2 << 1 << QList<vl_u32>{0x101, 0x201};
    }
    void wheels()
    {
        QFETCH(uint, mask);
        QFETCH(int, length);
        QFETCH(int, vertical);
        QFETCH(int, horizontal);
        QFETCH(QList<vl_u32>, captured);
        hook();
        setMasks(mask, 0);
        QByteArray r(length, 0);
        r[1] = 9;
        r[5] = char(vertical);
        if (length > 6)
            r[6] = char(horizontal);
        const QByteArray original = r;
        QList<QByteArray> reports{r};
        QCOMPARE(filter(reports), vl_u32(captured.size()));
        QByteArray expected = original;
        for (vl_u32 v : captured)
            expected[v < 0x200 ? 5 : 6] = 0;
        QCOMPARE(reports[0], expected);
        QCOMPARE(readAll(captured.size()), captured);
    }

    void threeCapturesReleaseByThree()
    {
        hook();
        setMasks(0x1FF, 0);
        QList<QByteArray> reports{bytes({0x08, 1, 0, 1, 0, 0xFF, 0x02})};
        QCOMPARE(filter(reports), 3u);
        QCOMPARE(reports[0], bytes({0x00, 1, 0, 1, 0, 0, 0}));
        QCOMPARE(readAll(3), (QList<vl_u32>{8, 0x1FF, 0x201}));
    }

    void consumer_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QList<int>>("usages"); // consecutive consumer reports
        QTest::addColumn<QList<int>>("seen");
        QTest::addColumn<QList<vl_u32>>("captured");

        QTest::newRow("volume up press and release")
            << 0x20u << QList<int>{0xE9, 0} << QList<int>{0, 0} << QList<vl_u32>{0x400000E9, 0x40000000};
        QTest::newRow("unbound key passes, its release too")
            << 0x20u << QList<int>{0xEA, 0} << QList<int>{0xEA, 0} << QList<vl_u32>{};
        QTest::newRow("unknown usage passes") << 0xFFFFFFFFu << QList<int>{0x1234} << QList<int>{0x1234} << QList<vl_u32>{};
        QTest::newRow("receiver key of the shared bit")
            << 0x10000000u << QList<int>{0x305, 0} << QList<int>{0, 0} << QList<vl_u32>{0x40000305, 0x40000000};
        QTest::newRow("receiver key with its own bit")
            << 0x800000u << QList<int>{0x30D, 0x305} << QList<int>{0, 0x305} << QList<vl_u32>{0x4000030D};
        QTest::newRow("high usage byte") << 0x80000u << QList<int>{0x2003} << QList<int>{0} << QList<vl_u32>{0x40002003};
        QTest::newRow("release without a press passes") << 0x1u << QList<int>{0} << QList<int>{0} << QList<vl_u32>{};
    }
    void consumer()
    {
        QFETCH(uint, mask);
        QFETCH(QList<int>, usages);
        QFETCH(QList<int>, seen);
        QFETCH(QList<vl_u32>, captured);
        hook();
        setMasks(0, mask);
        QList<QByteArray> reports;
        for (int u : usages)
            reports << bytes({3, u & 0xFF, u >> 8});
        QCOMPARE(filter(reports), vl_u32(captured.size()));
        for (int i = 0; i < reports.size(); ++i) {
            QCOMPARE(int(reports[i][0]), 3);
            QCOMPARE((uchar(reports[i][1]) | uchar(reports[i][2]) << 8), seen[i]);
        }
        QCOMPARE(readAll(captured.size()), captured);
    }

    void releaseAfterMaskClearedPasses()
    {
        hook();
        setMasks(0, 0x20);
        QList<QByteArray> press{bytes({3, 0xE9, 0})};
        QCOMPARE(filter(press), 1u);
        setMasks(0, 0);
        QList<QByteArray> release{bytes({3, 0, 0})};
        QCOMPARE(filter(release), 0u);
    }

    void otherLengthsAndUnhookedPassUntouched_data()
    {
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("2 bytes") << true << bytes({0x02, 0x02});
        QTest::newRow("4 bytes") << true << bytes({0x02, 0xE9, 0, 0});
        QTest::newRow("5 bytes") << true << bytes({0x02, 0, 0, 0, 1});
        QTest::newRow("unhooked mouse") << false << bytes({0x1F, 0, 0, 0, 0, 1, 1});
        QTest::newRow("unhooked consumer") << false << bytes({3, 0xE9, 0});
    }
    void otherLengthsAndUnhookedPassUntouched()
    {
        QFETCH(bool, hooked);
        QFETCH(QByteArray, report);
        if (hooked)
            hook();
        setMasks(0xFFFFFFFF, 0xFFFFFFFF);
        QList<QByteArray> reports{report};
        QCOMPARE(filter(reports), 0u);
        QCOMPARE(reports[0], report);
        QCOMPARE(state.previousButtons, 0u);
    }

    void ringOverwrite()
    {
        for (vl_u32 i = 1; i <= 81; ++i)
            vlcore_append(&state, i);
        QCOMPARE(state.ring[1], 81u);
        QCOMPARE(state.ring[0], 80u);
        QCOMPARE(state.writeIndex, 1u);
        // The reader counts on the semaphore and reads newer values in place
        // of the overwritten ones.
        QCOMPARE(readAll(2), (QList<vl_u32>{81, 2}));
    }

    void resetRing()
    {
        vlcore_append(&state, 5);
        vlcore_append(&state, 6);
        QCOMPARE(readAll(1), QList<vl_u32>{5});
        vl_u32 info = 1;
        QCOMPARE(control(IOCTL_RESET_RINGBUFFER, 0, 0, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(info, 0u);
        QCOMPARE(state.readIndex, 0u);
        QCOMPARE(state.writeIndex, 0u);
        vlcore_append(&state, 7);
        QCOMPARE(readAll(1), QList<vl_u32>{7});
    }

    void bufferChecks_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<uint>("inLen");
        QTest::addColumn<uint>("outLen");
        QTest::addColumn<uint>("status");

        QTest::newRow("read, 2-byte output") << uint(IOCTL_WT_READ) << 4u << 2u << VL_STATUS_NO_MEMORY;
        QTest::newRow("read, no output") << uint(IOCTL_WT_READ) << 4u << 0u << VL_STATUS_NO_MEMORY;
        QTest::newRow("read, no input") << uint(IOCTL_WT_READ) << 0u << 4u << VL_STATUS_SUCCESS;
        QTest::newRow("hook, 3-byte input") << uint(IOCTL_WT_HOOK) << 3u << 0u << VL_STATUS_NO_MEMORY;
        QTest::newRow("hook, no input") << uint(IOCTL_WT_HOOK) << 0u << 0u << VL_STATUS_NO_MEMORY;
        QTest::newRow("button mask, 2 bytes") << uint(IOCTL_WT_SET_BUTTON_MASK) << 2u << 0u << VL_STATUS_NO_MEMORY;
        QTest::newRow("media mask, none") << uint(IOCTL_WT_SET_MEDIA_MASK) << 0u << 0u << VL_STATUS_NO_MEMORY;
        QTest::newRow("unhook, none") << uint(IOCTL_WT_UNHOOK) << 0u << 0u << VL_STATUS_SUCCESS;
        QTest::newRow("reset, none") << uint(IOCTL_RESET_RINGBUFFER) << 0u << 0u << VL_STATUS_SUCCESS;
        QTest::newRow("unknown function") << uint(VL_CTL_CODE(0x905u)) << 4u << 4u << VL_STATUS_NOT_SUPPORTED;
        QTest::newRow("other device type") << 0x2D2400u << 4u << 4u << VL_STATUS_NOT_SUPPORTED;
    }
    void bufferChecks()
    {
        QFETCH(uint, code);
        QFETCH(uint, inLen);
        QFETCH(uint, outLen);
        QFETCH(uint, status);
        state.buttonMask = 0x55;
        state.mediaMask = 0x66;
        vlcore_append(&state, 42);
        vl_u32 in[2] = {0xAB, 0};
        vl_u32 out[2] = {0, 0};
        vl_u32 info = 99;
        const vl_u32 got = vlcore_control(&state, &ops, code, inLen ? in : nullptr, inLen,
                                          outLen ? out : nullptr, outLen, &info);
        QCOMPARE(got, vl_u32(status));
        QCOMPARE(info, (got == VL_STATUS_SUCCESS && code == IOCTL_WT_READ) ? 4u : 0u);
        if (got != VL_STATUS_SUCCESS) {
            // a refused request changes nothing
            QCOMPARE(state.buttonMask, 0x55u);
            QCOMPARE(state.mediaMask, 0x66u);
            QCOMPARE(state.readIndex, 0u);
            QVERIFY(!state.semaphore);
        }
        QCOMPARE(host.locked, 0);
    }

    void hookReferencesAndUnhookDrops()
    {
        hook();
        QCOMPARE(host.referenced, QList<vl_u32>{0x1234});
        QVERIFY(state.semaphore);
        vl_u32 info;
        // hooking again replaces the semaphore and drops the old reference
        QCOMPARE(control(IOCTL_WT_HOOK, 0x5678, 4, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(host.dereferenced, QList<vl_u32>{0x1234});
        QCOMPARE(control(IOCTL_WT_UNHOOK, 0, 0, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(host.dereferenced, (QList<vl_u32>{0x1234, 0x5678}));
        QVERIFY(!state.semaphore);
        QCOMPARE(control(IOCTL_WT_UNHOOK, 0, 0, nullptr, 0, &info), VL_STATUS_SUCCESS);
        QCOMPARE(host.dereferenced.size(), 2);
        QCOMPARE(host.maxDepth, 1);
    }

    void refusedSemaphoreStaysUnhooked()
    {
        host.refuseReference = true;
        vl_u32 info;
        QCOMPARE(control(IOCTL_WT_HOOK, 0x1234, 4, nullptr, 0, &info), VL_STATUS_NO_MEMORY);
        QVERIFY(!state.semaphore);
        setMasks(0x02, 0);
        QList<QByteArray> reports{bytes({0x02, 0, 0, 0, 0, 0, 0})};
        QCOMPARE(filter(reports), 0u);
        QCOMPARE(int(reports[0][0]), 2);
    }

    void stateSurvivesRehook()
    {
        hook();
        setMasks(0x02, 0x20);
        vl_u32 info;
        QCOMPARE(control(IOCTL_WT_UNHOOK, 0, 0, nullptr, 0, &info), VL_STATUS_SUCCESS);
        hook();
        QCOMPARE(state.buttonMask, 0x02u);
        QCOMPARE(state.mediaMask, 0x20u);
    }
};

QTEST_APPLESS_MAIN(VlUsbCoreTest)
#include "vlusbcoretest.moc"
