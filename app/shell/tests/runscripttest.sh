#!/usr/bin/env bash
# scripts/run.sh hands the program its arguments (and -simulator) before the
# "-d" it adds, since the program examines nothing after "-d". Runs a copy of
# the script in a scratch tree whose set-up, build, program and xvfb-run only
# record how they were called.
#
#   runscripttest.sh PATH-TO-run.sh
set -uo pipefail
run_sh="${1:?usage: runscripttest.sh PATH-TO-run.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/tree/scripts" "$work/tree/build/app/shell" "$work/bin"
cp "$run_sh" "$work/tree/scripts/run.sh"
printf '#!/usr/bin/env bash\nexit 0\n' > "$work/tree/scripts/setup.sh"
printf '#!/usr/bin/env bash\nexit 0\n' > "$work/tree/scripts/build.sh"
# The program writes one argument per line.
printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" > "%s/args"\n' "$work" > "$work/tree/build/app/shell/ZB310ADriver"
printf '#!/usr/bin/env bash\necho "$*" > "%s/xvfb-run"\nshift\nexec "$@"\n' "$work" > "$work/bin/xvfb-run"
chmod +x "$work/tree/build/app/shell/ZB310ADriver" "$work/bin/xvfb-run"

# check ARGS...: run.sh ARGS... passes ARGS in order, then -d last, with
# -simulator (when added) before -d.
check() {
  rm -f "$work/args"
  DISPLAY=:99 PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" "$@" > /dev/null 2>&1 \
    || { fail "run.sh $* failed"; return; }
  mapfile -t got < "$work/args"
  local n=${#got[@]}
  [ "$n" -ge 1 ] && [ "${got[$((n - 1))]}" = "-d" ] || { fail "run.sh $*: -d is not last: ${got[*]}"; return; }
  local user=("${got[@]}")
  [ "${user[0]:-}" = "-simulator" ] && user=("${user[@]:1}")
  unset 'user[-1]'
  [ "${user[*]}" = "$*" ] || fail "run.sh $*: the program got ${got[*]}"
}
check -scale1.5
check -scale2 -d
check

# Without a display: the same arguments through xvfb-run.
rm -f "$work/args"
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" -scale1.5 > /dev/null 2>&1
[ "$(tail -n1 "$work/args" 2>/dev/null)" = "-d" ] && grep -qx -- "-scale1.5" "$work/args" \
  || fail "under xvfb-run the program got $(tr '\n' ' ' < "$work/args" 2>/dev/null)"
[ -s "$work/xvfb-run" ] || fail "no xvfb-run without a display"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "run.sh argument order passed"
