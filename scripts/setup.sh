#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the project needs.
# Idempotent: packages already present are left alone; apt runs only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 5.15 (widgets, QML, linguist, tests)
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qttools5-dev qttools5-dev-tools
  qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-dialogs
  qml-module-qtgraphicaleffects qml-module-qtquick-layouts qml-module-qtquick-window2
  qml-module-qtqml-models2
  # platform backends
  libsodium-dev libsecret-1-dev libudev-dev libevdev-dev libfuse3-dev fuse3
  libx11-dev libxtst-dev libxfixes-dev libxi-dev libxrandr-dev libqt5x11extras5-dev
  # reference account service
  libsqlite3-dev libcpp-httplib-dev libssl-dev openssl
  # filter driver cross build, fuzzing, benchmarks
  gcc-mingw-w64-x86-64 clang libclang-rt-14-dev libbenchmark-dev
  # network transport (zlib for bounded decompression of received packages)
  zlib1g-dev
  # interface pictures drawn from their SVG sources at build time (text in
  # them needs the CJK font below)
  librsvg2-bin
  # test environment: virtual X server, tray, fonts, network namespaces
  xvfb xauth trayer openbox xserver-xephyr x11-utils x11-xserver-utils fonts-wqy-microhei iproute2 procps
  # independent peers written from the wire formats (discovery node, transport client)
  python3
  # installation checks and the Debian package: desktop entries, udev rules,
  # shared-library scan (dpkg-shlibdeps needs file)
  desktop-file-utils udev dpkg-dev file
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
