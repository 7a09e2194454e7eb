#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test with CTest, in a
# private network namespace with loopback only when run as root (see
# scripts/run-tests.sh). Arguments go to CMake (CI: -DZB310A_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
bash scripts/run-tests.sh "${BUILD_DIR:-build}"
