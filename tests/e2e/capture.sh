#!/usr/bin/env bash
# A framed real screenshot on the X11 clipboard, Rip pressed with the keyboard:
# the window shows the display pixel for pixel and writes both files.
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$WORK/rips"
start_mosaro "$WORK/rips"
shot=$SCREENS/acid2.png
put_on_clipboard "$(framed "$shot")"
expected=$(python3 "$(dirname "$0")/expected_tiles.py" "$WORK/expected.bin" "full:${shot%.png}.pgm")
rip_into "$WORK/rips"
wait_title "Mosaro - $expected"
cmp "$WORK/rips/tiles.bin" "$WORK/expected.bin" || fail "tiles.bin differs from the expected tile set"
[[ $(stat -c %s "$WORK/rips/mosaro.bin") == 5760 ]] || fail "mosaro.bin is not 5760 bytes"
screenshot "$WORK/window.png"
convert "$WORK/window.png" -crop 160x144+8+88 +repage "$WORK/shown.png"
[[ "$(differing_pixels "$WORK/shown.png" "$shot")" == 0 ]] || fail "the paint box does not show the display"
echo "capture: ok"
