#!/usr/bin/env bash
# mosaro --watch-folder DIR (the menu's Watch a Folder, started so) on a
# real X server: screenshots saved in DIR one after another, by a copy and
# by a rename, are each ripped once with no key press, in order; one there
# before is left alone. The caption and tiles.bin are those of mosaro-rip
# over the same files; the window at start shows its hint.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/rips" "$WORK/run" "$WORK/shots"
cp "$(framed "$SCREENS/acid2.png")" "$WORK/shots/before.png"
count_captures "$WORK/rips"
start_mosaro "$WORK/rips" --watch-folder "$WORK/shots"

files=()
n=0
for name in tearing trn-stress mealybug-scy-change; do
    picture=$(framed "$SCREENS/$name.png")
    n=$((n + 1))
    if ((n % 2)); then
        cp "$picture" "$WORK/shots/$n.png"
    else
        cp "$picture" "$WORK/shots/.$n.part"
        mv "$WORK/shots/.$n.part" "$WORK/shots/$n.png"
    fi
    files+=("$picture")
    wait_captures $n "$WORK/mosaro.log"
done
! more_captures || fail "more captures than the ${#files[@]} screenshots saved"
"$MOSARO_RIP" -C "$WORK/run" "${files[@]}" >/dev/null
cmp "$WORK/rips/tiles.bin" "$WORK/run/tiles.bin" || fail "tiles.bin differs from mosaro-rip's"
wait_title "Mosaro - $(($(stat -c %s "$WORK/run/tiles.bin") / 64))"
echo "watch_folder_window: ${#files[@]} screenshots saved in a folder, ripped once each"
