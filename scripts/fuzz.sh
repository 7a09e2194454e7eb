#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer + UndefinedBehavior
# Sanitizer) in their own build folder and runs each for a bounded time on its
# kept inputs.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]   # default: 60 s each, every harness
#
# The harnesses are jqnetworkfuzzer (transport/fuzz), hiddescriptorfuzzer
# (platform/hid/fuzz) and accountservicefuzz (tools/account-server/fuzz).
# Inputs a run finds go to $BUILD_DIR/corpus-new/HARNESS (copy the useful ones
# to the harness's fuzz/corpus/); a crash, hang or memory blow-up leaves its
# input in $BUILD_DIR/artifacts/HARNESS/ and makes the script fail: add that
# input to fuzz/regressions/ with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."

BUDGET=${1:-60}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Configuring again is cheap and mends a folder whose first configure failed.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" > /dev/null
else
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZB310A_BUILD_FUZZERS=ON -DZB310A_BUILD_TESTS=OFF -DZB310A_BUILD_WINDOWS_DRIVER=OFF "${launcher[@]}" > /dev/null
fi

# fuzzers.txt: name, executable, longest input, corpus folder, regressions folder.
declare -A exe max_len corpus regressions
all=()
while read -r name path len kept crashes; do
  all+=("$name"); exe[$name]=$path; max_len[$name]=$len; corpus[$name]=$kept; regressions[$name]=$crashes
done < "$BUILD_DIR/fuzzers.txt"
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")
for name in "${harnesses[@]}"; do
  [ -n "${exe[$name]:-}" ] || { echo "fuzz: no harness $name (known: ${all[*]})" >&2; exit 2; }
done

cmake --build "$BUILD_DIR" -j "$JOBS" --target "${harnesses[@]}"

for name in "${harnesses[@]}"; do
  echo "fuzz: $name for $BUDGET s"
  mkdir -p "$BUILD_DIR/corpus-new/$name" "$BUILD_DIR/artifacts/$name"
  # The first folder receives new inputs; the kept corpus and the regressions
  # are read only.
  QT_QPA_PLATFORM=offscreen "${exe[$name]}" \
    "$BUILD_DIR/corpus-new/$name" "${corpus[$name]}" "${regressions[$name]}" \
    -max_total_time="$BUDGET" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$name]}" \
    -artifact_prefix="$BUILD_DIR/artifacts/$name/" -print_final_stats=1
done
