#!/usr/bin/env bash
# Builds the transport fuzzer (clang, libFuzzer + AddressSanitizer) in its own
# build folder and runs it for a bounded time on its corpus.
#
#   scripts/fuzz-transport.sh [SECONDS]     # default 60
#
# Inputs it finds new go to $BUILD_DIR/corpus-new (copy the useful ones to
# transport/fuzz/corpus/); a crash, hang or memory blow-up leaves its input in
# $BUILD_DIR/artifacts/ and makes the script fail: add that input to
# transport/fuzz/regressions/ with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."

BUDGET=${1:-60}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

# Configuring again is cheap and mends a folder whose first configure failed.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" > /dev/null
else
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZB310A_BUILD_FUZZERS=ON -DZB310A_BUILD_TESTS=OFF
fi
cmake --build "$BUILD_DIR" --target jqnetworkfuzzer -j "$JOBS"

mkdir -p "$BUILD_DIR/corpus-new" "$BUILD_DIR/artifacts"
# The first folder receives new inputs; the kept corpus and the regressions
# are read only.
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/transport/fuzz/jqnetworkfuzzer" \
  "$BUILD_DIR/corpus-new" transport/fuzz/corpus transport/fuzz/regressions \
  -max_total_time="$BUDGET" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$BUILD_DIR/artifacts/" -print_final_stats=1
