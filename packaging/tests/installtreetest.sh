#!/usr/bin/env bash
# Installs the built tree into a staging folder and checks it: every file a
# desktop installation needs, the libraries' SONAMEs, the menu entry
# (desktop-file-validate), the udev rules (parsed by the installed udev, in a
# private mount namespace so nothing of this machine's /run changes), the
# service unit, and the CMake package config used by a small program.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" > "$stage/install.log"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root="$stage/root$prefix"

for f in bin/ZB310ADriver bin/VLDeviceDriverWatcher bin/vlusbdriverd \
         share/applications/ZB310ADriver.desktop share/icons/hicolor/scalable/apps/zb310a-driver.svg \
         lib/udev/rules.d/70-zb310a.rules lib/systemd/system/vlusbdriverd@.service \
         share/doc/ZB310A/README.md; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -x "$root/bin/VLDeviceDriverWatcher" ] || fail "watcher not executable"

# Each shared library: the versioned file, its SONAME link, the development link.
libdir=$(cd "$root" && ls -d lib/*/cmake/ZB310A 2>/dev/null | sed 's|/cmake/ZB310A||' || true)
[ -n "$libdir" ] || libdir=lib
[ -f "$root/$libdir/cmake/ZB310A/ZB310AConfig.cmake" ] || fail "no package config in $libdir/cmake/ZB310A"
libs=$(sed -n 's/^set(ZB310A_LIBRARIES \(.*\))$/\1/p' "$root/$libdir/cmake/ZB310A/ZB310AConfig.cmake")
libs=${libs//;/ }
[ -n "$libs" ] || fail "the package config lists no library"
for lib in $libs; do
  soname=$(objdump -p "$root/$libdir/lib$lib.so" | awk '/SONAME/ {print $2}')
  [ "$soname" = "lib$lib.so.1" ] || fail "lib$lib.so: SONAME '$soname'"
  [ -L "$root/$libdir/lib$lib.so.1" ] || fail "no SONAME link lib$lib.so.1"
done
[ -f "$root/include/ZB310A/discovery/kpeerkit_export.h" ] || fail "KPeerKit's export header is missing"
for f in clipboard/kcloudclipboard.h clipboard/kclipboardtypes.h clipboard/kpastekit_export.h; do
  [ -f "$root/include/ZB310A/$f" ] || fail "KPasteKit's header $f is missing"
done

desktop-file-validate "$root/share/applications/ZB310ADriver.desktop" || fail "menu entry"
grep -q '^ExecStart='"$prefix"'/bin/vlusbdriverd --user %i$' "$root/lib/systemd/system/vlusbdriverd@.service" \
  || fail "service unit ExecStart"

if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  # udevadm test reads every rules folder; ours goes into a private /run.
  out=$(unshare --mount --propagation private sh -c '
    mount -t tmpfs none /run && mkdir -p /run/udev/rules.d &&
    cp "$1" /run/udev/rules.d/ && udevadm test --action=add /sys/class/mem/null 2>&1' sh \
    "$root/lib/udev/rules.d/70-zb310a.rules")
  echo "$out" | grep -q 'Reading rules file: /run/udev/rules.d/70-zb310a.rules' || fail "udev did not read the rules"
  if echo "$out" | grep '^/run/udev/rules.d/70-zb310a.rules:'; then fail "udev rules have errors"; fi
else
  echo "not root: the udev rules are not parsed"
fi

# A program outside this tree finds the libraries through the package config.
mkdir -p "$stage/consumer"
cat > "$stage/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer CXX)
find_package(ZB310A 1.0 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE ZB310A::KPeerKit ZB310A::KPasteKit)
CMAKE
cat > "$stage/consumer/main.cpp" <<'CPP'
#include "clipboard/kcloudclipboard.h"
#include "discovery/kpeerkit.h"
// Calls into the libraries, so the linker keeps them (Debian links --as-needed).
int main() { KPeerKit kit; return kit.running() || KCloudClipboard::instance().running() ? 1 : 0; }
CPP
cmake -S "$stage/consumer" -B "$stage/consumer/build" -DCMAKE_PREFIX_PATH="$root" > "$stage/consumer.log" 2>&1 \
  || { cat "$stage/consumer.log"; fail "find_package(ZB310A)"; }
cmake --build "$stage/consumer/build" > "$stage/consumer-build.log" 2>&1 \
  || { cat "$stage/consumer-build.log"; fail "building against the installed libraries"; }
readelf -d "$stage/consumer/build/consumer" | grep -q 'NEEDED.*libKPeerKit.so.1' || fail "consumer does not need libKPeerKit.so.1"
readelf -d "$stage/consumer/build/consumer" | grep -q 'NEEDED.*libKPasteKit.so.1' || fail "consumer does not need libKPasteKit.so.1"
echo "install tree OK: $root"
