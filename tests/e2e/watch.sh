#!/usr/bin/env bash
# mosaro --watch on the real X11 clipboard: five pictures put there one
# after another, one of them twice in a row, are each ripped once with no
# key press; the caption and tiles.bin are those of mosaro-rip over the same
# files. Each capture is put in place by a rename, seen through inotify.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/rips" "$WORK/run"
count_captures "$WORK/rips"
start_mosaro "$WORK/rips" --watch

files=()
ripped=0
last=""
for name in acid2 tearing tearing trn-stress mealybug-scy-change palettely; do
    picture=$(framed "$SCREENS/$name.png")
    put_on_clipboard "$picture"
    [[ $name == "$last" ]] && continue
    files+=("$picture")
    ripped=$((ripped + 1))
    wait_captures $ripped "$WORK/mosaro.log"
    last=$name
done
# The repeat was not ripped: had it been, the capture after it would be one
# more than waited for.
! more_captures || fail "more captures than the ${#files[@]} new pictures"
"$MOSARO_RIP" -C "$WORK/run" "${files[@]}" >/dev/null
cmp "$WORK/rips/tiles.bin" "$WORK/run/tiles.bin" || fail "tiles.bin differs from mosaro-rip's"
cmp "$WORK/rips/mosaro.bin" "$WORK/run/mosaro.bin" || fail "mosaro.bin differs from mosaro-rip's"
wait_title "Mosaro - $(($(stat -c %s "$WORK/run/tiles.bin") / 64))"
echo "watch: ${#files[@]} pictures ripped once each, with no key press"
