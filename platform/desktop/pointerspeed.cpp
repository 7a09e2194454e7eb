#include "platform/desktop/pointerspeed.h"

#include <cmath>
#include <cstdlib>

namespace platform::pointerspeed {

namespace {

// Speed multiplier of each level, in 32nds.
constexpr int kMultiplier32[21] = {0, 1, 2, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112};

int clampLevel(int level)
{
    return level < kMinLevel ? kMinLevel : (level > kMaxLevel ? kMaxLevel : level);
}

} // namespace

double libinputAccelForLevel(int level)
{
    return (clampLevel(level) - kDefaultLevel) / 10.0;
}

int levelForLibinputAccel(double accel)
{
    return clampLevel(int(std::lround(accel * 10.0)) + kDefaultLevel);
}

Fraction coreAccelerationForLevel(int level)
{
    // Twice the multiplier: level 10 is the X server's default 2/1.
    return {kMultiplier32[clampLevel(level)], 16};
}

int levelForCoreAcceleration(int numerator, int denominator)
{
    if (denominator <= 0 || numerator < 0)
        return kDefaultLevel;
    // Compare n/d with m/16 as n*16 with m*d, in integers.
    int best = kDefaultLevel;
    long long bestDistance = -1;
    for (int level = kMinLevel; level <= kMaxLevel; ++level) {
        const long long distance = std::llabs(16LL * numerator - (long long)kMultiplier32[level] * denominator);
        if (bestDistance < 0 || distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace platform::pointerspeed
