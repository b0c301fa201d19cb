#!/usr/bin/env bash
# mosaro --tiles shows tiles.bin as the sheet that mosaro-rip --sheet draws,
# enlarged twice, from the window's top-left corner.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/rips"
"$MOSARO_RIP" -C "$WORK/rips" "$SCREENS/acid2.png" "$SCREENS/tearing.png" >/dev/null
"$MOSARO_RIP" -C "$WORK/rips" --sheet "$WORK/sheet.png" >/dev/null
start_mosaro "$WORK/rips" --tiles
tiles=""
for _ in $(seq 100); do
    tiles=$(xdotool search --onlyvisible --name '^Mosaro - tile set$' | head -n 1 || true)
    [[ -n "$tiles" ]] && break
    sleep 0.1
done
[[ -n "$tiles" ]] || fail "no tile-set window: $(cat "$WORK/mosaro.log")"
convert "$WORK/sheet.png" -scale 200% "$WORK/expected.png"
size=$(identify -format %wx%h "$WORK/expected.png")
# The window draws once it is shown; grab until the drawing is there.
for _ in $(seq 50); do
    import -window "$tiles" "$WORK/window.png"
    convert "$WORK/window.png" -crop "$size+0+0" +repage "$WORK/shown.png"
    [[ "$(differing_pixels "$WORK/shown.png" "$WORK/expected.png")" == 0 ]] && break
    sleep 0.1
done
[[ "$(differing_pixels "$WORK/shown.png" "$WORK/expected.png")" == 0 ]] ||
    fail "the tile-set window differs from the sheet in $(differing_pixels "$WORK/shown.png" "$WORK/expected.png") pixels"
echo "tile set: the window shows the sheet, $size"
