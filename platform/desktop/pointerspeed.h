#pragma once

namespace platform::pointerspeed {

// The pointer-speed scale 1..20 on the two X11 controls.
//
// libinput devices ("libinput Accel Speed", -1..1, 0 the device's own
// speed): level L <-> (L - 10) / 10, so 10 is 0, 20 is +1 and 1 is -0.9;
// reading rounds to the nearest level (-1 set by another program reads 1).
//
// Other devices (the core pointer control, XChangePointerControl): the
// acceleration factor num/den = twice the system's speed multiplier of
// level L (1/32, 1/16, 1/8, 2/8 ... 7/8 for 1..9, 1 for 10, then +1/4 a level
// up to 3.5 for 20), kept as n/16, so that level 10 is the X server's
// default acceleration 2/1 and 20 is 7/1. Reading takes the level with the
// nearest factor. The X server accelerates only motion above its threshold
// and never slows a pointer down, so levels 1..5 (factors below 1) all move
// 1:1 there.
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 20;
constexpr int kDefaultLevel = 10;

double libinputAccelForLevel(int level);
int levelForLibinputAccel(double accel);

struct Fraction
{
    int numerator;
    int denominator;
};
Fraction coreAccelerationForLevel(int level);
int levelForCoreAcceleration(int numerator, int denominator);

} // namespace platform::pointerspeed
