#!/usr/bin/env bash
# Runs CTest in a build folder, inside a private network namespace that has
# nothing but loopback: whatever a test does, it cannot reach this computer's
# network (the network-namespace tests build their own test networks inside
# it). Needs root for the namespace; without root the tests run in this
# computer's network as they are, and the namespace tests are skipped.
#
#   scripts/run-tests.sh [BUILD_DIR] [CTEST ARGUMENTS...]    # default: build, every test
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
shift || true
cd "$BUILD_DIR"
ctest=(ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600 "$@")

if [ "$(id -u)" -ne 0 ]; then
  echo "tests: not root, so they run in this computer's network and the network-namespace tests are skipped"
  exec "${ctest[@]}"
fi
if ! unshare --net true 2> /dev/null; then
  echo "tests: cannot make a private network namespace (unshare --net failed) although root" >&2
  exit 1
fi
echo "tests: running in a private network namespace with loopback only"
# X servers started by tests inside the namespace bind their abstract sockets
# there, so a display number can look free while a real server outside uses
# it; a private /tmp/.X11-unix keeps their socket files from replacing the
# real server's.
mkdir -p /tmp/.X11-unix
exec unshare --net --mount -- bash -c \
  'ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' tests "${ctest[@]}"
