#!/usr/bin/env bash
# Real screenshots ripped in a row through the X11 clipboard, alternating the
# modes with the keyboard: after each rip tiles.bin holds exactly the distinct
# blocks seen so far, in first-seen order, and the title shows their number.
source "$(dirname "$0")/lib.sh"
here=$(dirname "$0")
start_xvfb
mkdir "$WORK/rips"
start_mosaro "$WORK/rips"
half=false
ripped=()
for name in acid2 tearing acid2 trn-stress cpu-instrs window-y-trigger acid2; do
    mode=full
    $half && mode=half
    ripped+=("$mode:$SCREENS/$name.pgm")
    put_on_clipboard "$(framed "$SCREENS/$name.png")"
    rip_into "$WORK/rips"
    expected=$(python3 "$here/expected_tiles.py" "$WORK/expected.bin" "${ripped[@]}")
    wait_title "Mosaro - $expected"
    cmp "$WORK/rips/tiles.bin" "$WORK/expected.bin" || fail "tiles.bin after ${ripped[*]}"
    size=$(stat -c %s "$WORK/rips/mosaro.bin")
    [[ $size == $($half && echo 5184 || echo 5760) ]] || fail "mosaro.bin is $size bytes in $mode mode"
    # Toggle Half Aligned: Tab to the check box, Space, back to Rip.
    press Tab space shift+Tab
    if $half; then half=false; else half=true; fi
done
echo "series: ok (${#ripped[@]} rips, $expected blocks)"
