// zb310a-bench-switching [Google Benchmark options]
//
// The screen-edge detector's cost per pointer event, from the hook's call
// into the detector (position conversion, screen walk, edge decision,
// count) to its return, on two screens side by side:
//   Away       every event in the middle of a screen;
//   EdgeCount  at the right edge, counted, never reaching a switch (every
//              40th event steps away);
//   EdgeSwitch at the right edge without end: a switch every 51st event
//              (its signal, log line and timer included; no pause);
//   Baseline   the same hook call into an observer that only keeps the event.
// allocs/event counts every operator new during the timed loop.
// Run: build/bench/switching/zb310a-bench-switching --benchmark_repetitions=9
//        --benchmark_enable_random_interleaving=true
#include "app/switching/fhookmousemove.h"
#include "platform/pointerhook/pointerhook_sim.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
}

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

QVector<FScreenInfo> twoScreens()
{
    return FDeskTopControl::fromGeometry({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}, {1.0, 1.0});
}

class KeepingObserver : public platform::PointerObserver
{
public:
    void pointerEvent(const platform::PointerEvent &event) override { benchmark::DoNotOptimize(last = event); }
    platform::PointerEvent last;
};

enum class Path { Away, EdgeCount, EdgeSwitch };

void runDetector(benchmark::State &state, Path path)
{
    auto *hook = new platform::SimPointerHook;
    const QVector<FScreenInfo> screens = twoScreens();
    FHookMouseMove detector(std::unique_ptr<platform::PointerHook>(hook), &screens);
    detector.setSwitchPauseMs(0);
    detector.setCurrentPosition(false, false);
    detector.startHook();
    const platform::PointerEvent away{platform::PointerEvent::Move, 2800, 500, false};
    const platform::PointerEvent edge{platform::PointerEvent::Move, 3839, 500, false};
    long long events = 0;
    const long long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        switch (path) {
        case Path::Away:
            hook->deliver(away);
            break;
        case Path::EdgeCount:
            hook->deliver(events % 40 == 39 ? away : edge);
            break;
        case Path::EdgeSwitch:
            hook->deliver(edge);
            break;
        }
        ++events;
    }
    const long long allocations = g_allocations.load() - allocationsBefore;
    state.counters["allocs/event"] = events ? double(allocations) / double(events) : 0.0;
}

void Away(benchmark::State &state)
{
    runDetector(state, Path::Away);
}
void EdgeCount(benchmark::State &state)
{
    runDetector(state, Path::EdgeCount);
}
void EdgeSwitch(benchmark::State &state)
{
    runDetector(state, Path::EdgeSwitch);
}

void Baseline(benchmark::State &state)
{
    auto *hook = new platform::SimPointerHook;
    std::unique_ptr<platform::PointerHook> owner(hook);
    KeepingObserver observer;
    hook->install(&observer);
    const platform::PointerEvent edge{platform::PointerEvent::Move, 3839, 500, false};
    long long events = 0;
    const long long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        hook->deliver(edge);
        ++events;
    }
    state.counters["allocs/event"] = events ? double(g_allocations.load() - allocationsBefore) / double(events) : 0.0;
}

double minOf(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}
double maxOf(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(Away)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf);
BENCHMARK(EdgeCount)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf);
BENCHMARK(EdgeSwitch)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf);
BENCHMARK(Baseline)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zb310a.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
