#!/usr/bin/env bash
# Builds the project with sanitizers in its own build folder and runs tests
# there (in the private network of scripts/run-tests.sh). Any sanitizer report
# of any process a test starts fails the run: the reports are written to
# files (log_path) and printed at the end, so also a finding in a child
# process whose exit status a test does not look at counts.
#
#   scripts/sanitize.sh address [CTEST ARGUMENTS...]   # AddressSanitizer + UBSan, build-asan
#   scripts/sanitize.sh thread  [CTEST ARGUMENTS...]   # ThreadSanitizer, build-tsan
#
# Extra arguments select the tests (and only their programs are built), e.g.
# -L tsan. Suppressions live in tests/sanitizers/, each with the reason; only
# false positives and leaks inside Qt belong there.
#
# ThreadSanitizer checks only what synchronises through instrumented code or
# the C library: Debian's Qt 5 is not built with it, so a hand-over through
# QMutex, QWaitCondition, QSemaphore or a queued signal looks like a race.
# CI therefore runs it on the tests labelled tsan, whose threads use std
# primitives only (the capture service).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh address|thread [CTEST ARGUMENTS...]}
shift
supp="$PWD/tests/sanitizers"

case "$kind" in
  address)
    build=${SANITIZE_BUILD_DIR:-build-asan}
    sanitizers=address,undefined ;;
  thread)
    build=${SANITIZE_BUILD_DIR:-build-tsan}
    sanitizers=thread ;;
  *) echo "sanitize: unknown kind $kind (address or thread)" >&2; exit 2 ;;
esac

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 and line tables only: a third faster to build than -O2 -g, still exact
# report locations. The Windows driver has nothing to sanitize.
config=(-DZB310A_SANITIZE=$sanitizers -DZB310A_WERROR=ON -DZB310A_BUILD_WINDOWS_DRIVER=OFF
  -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1")
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${config[@]}" > /dev/null
else
  cmake -S . -B "$build" -G Ninja "${config[@]}" "${launcher[@]}" > /dev/null
fi

targets=()
if [ $# -gt 0 ]; then
  # Only the programs the selected tests run (and what they depend on): the
  # selected names from CTest, their programs from the add_test() lines CMake
  # wrote (CTest leaves out the command of a program not built yet).
  names=$( (cd "$build" && ctest -N --show-only=json-v1 "$@") | python3 -c '
import glob, json, os, re, sys
build = os.path.realpath(sys.argv[1])
selected = {test["name"] for test in json.load(sys.stdin)["tests"]}
names = set()
for testfile in glob.glob(os.path.join(build, "**", "CTestTestfile.cmake"), recursive=True):
    for m in re.finditer(r"^add_test\(\[=\[(.*?)\]=\] (.*)\)$", open(testfile).read(), re.M):
        if m.group(1) in selected:
            for arg in re.findall(r"\"([^\"]*)\"", m.group(2)):
                if arg.startswith(build + os.sep):
                    names.add(os.path.basename(arg))
print(" ".join(sorted(names)))' "$build")
  [ -n "$names" ] || { echo "sanitize: no test selected by $*" >&2; exit 2; }
  # Paths under the build folder that are not programs (a fixture's state
  # folder) are no targets: keep the names the build knows.
  known=$(ninja -C "$build" -t targets all | sed 's/:.*//')
  for name in $names; do
    grep -qx "$name" <<< "$known" && targets+=(--target "$name")
  done
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}"

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# The full unwinder at every allocation lets suppressions see the Qt plugin a
# leaked block came from (the fast one stops at the first Qt frame).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
# Qt is not built with TSan: what its own code does inside the intercepted C
# library calls is not checked (ignore_noninstrumented_modules).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:log_path=$reports/tsan"

status=0
bash scripts/run-tests.sh "$build" "$@" || status=$?
if compgen -G "$reports/*" > /dev/null; then
  for report in "$reports"/*; do
    echo "=== sanitizer report $(basename "$report")"
    cat "$report"
  done
  echo "sanitize: $(ls "$reports" | wc -l) sanitizer report(s)" >&2
  exit 1
fi
exit $status
