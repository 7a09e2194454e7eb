#!/usr/bin/env bash
# A tour of the interface for people: runs the program on the device simulator
# under a private virtual X server with a tray, walks through every page,
# panel, dialog and pop-up in English and in Chinese, and writes the
# screenshots and one contact sheet of them all.
#   scripts/tour.sh [OUT_DIR]      (default build/tour)
# The walk is the one the interface tests make (build/app/qml/uipagestest):
# the pairing runs on the simulator and the account screens against the
# reference account service it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/tour}")
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh >/dev/null
mkdir -p "$out"
rm -rf "$out"/en-scale1 "$out"/zh-scale1
for language in en zh; do
  echo "tour: $language"
  ZB310A_UI_LANGUAGE=$language ZB310A_UI_SCALE=1 ZB310A_SCREENSHOT_DIR="$out" \
    bash tests/x11/x11-server.sh run --tray -- "$BUILD_DIR/app/qml/uipagestest" -silent >"$out/$language.log" 2>&1 \
    || { echo "tour: the walk in $language failed, see $out/$language.log" >&2; exit 1; }
done
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/app/qml/zb310a-contact-sheet" --columns 8 --width 360 "$out/contact-sheet.png" \
  "$out"/en-scale1/*.png "$out"/zh-scale1/*.png
echo "tour: $(ls "$out"/en-scale1 "$out"/zh-scale1 | grep -c '\.png$') screenshots in $out, sheet $out/contact-sheet.png"
