#!/usr/bin/env bash
# Builds the Debian package (cpack) of an installation under /usr into build/,
# or with --check also installs it on this machine (apt), starts the installed
# program once as an ordinary user under a virtual X server with the device
# simulator, checks that it comes up, writes its settings and log and restarts
# through VLDeviceDriverWatcher, and removes the package again. CI runs --check.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
check=false
[ "${1:-}" = "--check" ] && check=true

# Only install paths change: nothing is compiled again.
cmake -S . -B "$BUILD_DIR" -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
rm -f "$BUILD_DIR"/zb310a-driver_*.deb
(cd "$BUILD_DIR" && cpack -G DEB > cpack.log) || { cat "$BUILD_DIR/cpack.log"; exit 1; }
deb=$(ls "$BUILD_DIR"/zb310a-driver_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
$check || exit 0

[ "$(id -u)" -eq 0 ] || { echo "package --check installs the package: run it as root" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" > /dev/null
trap 'apt-get remove -y -qq zb310a-driver > /dev/null 2>&1 || true' EXIT
files=$(dpkg -L zb310a-driver)

# An ordinary user's session: its own home, runtime folder and X server.
user=nobody
work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
chown -R "$user:" "$work/home" "$work/run"
cp tests/x11/x11-server.sh "$work/"
cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
log=$HOME/.local/state/ZB310ADriver/Log
/usr/bin/ZB310ADriver -simulator -d &
pid=$!
for _ in $(seq 100); do
  grep -qs "Load Language: true" "$log"/*.txt && break
  sleep 0.2
done
grep -qs "Load Language: true" "$log"/*.txt || { echo "the installed program did not come up"; exit 1; }
[ -s "$HOME/.config/ZB310ADriver/config/AppConfig.ini" ] || { echo "no settings written"; exit 1; }
# The restart the interface asks for, from the installed folder.
/usr/bin/VLDeviceDriverWatcher 2> "$HOME/watcher.log"
newpid=$(sed -n 's/.*driver started, pid \([0-9]*\).*/\1/p' "$HOME/watcher.log")
[ -n "$newpid" ] || { cat "$HOME/watcher.log"; echo "the watcher started nothing"; exit 1; }
for _ in $(seq 100); do
  [ "$(grep -hs "Load Language: true" "$log"/*.txt | wc -l)" -ge 2 ] && break
  sleep 0.2
done
[ "$(grep -hs "Load Language: true" "$log"/*.txt | wc -l)" -ge 2 ] || { echo "no restart"; exit 1; }
grep -qs "SIGTERM received, quitting" "$log"/*.txt || { echo "the old copy was not ended with SIGTERM"; exit 1; }
wait "$pid" || { echo "the old copy ended with status $?"; exit 1; }
# Running, and not merely waiting to be collected by whoever adopted it.
alive() { local state; state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) && [ "$state" != Z ]; }
alive "$newpid" || { echo "the restarted program is not running"; exit 1; }
kill -TERM "$newpid"
for _ in $(seq 50); do alive "$newpid" || break; sleep 0.2; done
! alive "$newpid" || { echo "the restarted program did not end"; exit 1; }
echo "installed program: up, settings and log written, restarted, ended"
SESSION
setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8 TMPDIR="$work/run" \
  bash "$work/x11-server.sh" run -- bash "$work/session.sh"
rm -rf "$work"

apt-get remove -y -qq zb310a-driver > /dev/null
trap - EXIT
left=""
while read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && left="$left $f"
done <<< "$files"
[ -z "$left" ] || { echo "left behind after removal:$left" >&2; exit 1; }
echo "package installed, ran and was removed cleanly"
