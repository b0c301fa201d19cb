#!/usr/bin/env bash
# Pictures that are not the exact greys in the window's frame (a green
# window, a border picture, a 3x display, an unknown palette, a lossy
# 1080-line video frame, real desktops with an emulator's window among
# others), on the real X11 clipboard: the window rips each into the same mosaro.bin as
# mosaro-rip gives the same file, and the same tiles.bin as mosaro-rip's run
# over them all. A picture of more than four colours gets the error box and
# changes neither file.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/window" "$WORK/run" "$WORK/pictures"
start_mosaro "$WORK/window"

pictures=()
recoloured "$(framed "$SCREENS/acid2.png")" '#9BBC0F' '#8BAC0F' '#306230' '#0F380F' \
    "$WORK/pictures/green-window.png"
convert "$SCREENS/tearing.png" -background '#603030' -gravity northwest -splice 48x40 \
    -gravity southeast -splice 48x40 "$WORK/pictures/border.png"
convert "$SCREENS/trn-stress.png" -scale 300% "$WORK/pictures/display-3x.png"
recoloured "$(framed "$SCREENS/palettely.png")" '#F0E0D0' '#A08070' '#604030' '#201000' \
    "$WORK/pictures/unknown-palette.png"
# A longplay's frame: 1080 lines between black bars, through H.264.
ffmpeg -loglevel error -i "$SCREENS/age-bg-lcdc.png" \
    -vf "scale=1200:1080:flags=bilinear,pad=1920:1080:360:0:black" \
    -c:v libx264 -pix_fmt yuv420p -crf 23 "$WORK/longplay.mp4"
ffmpeg -loglevel error -i "$WORK/longplay.mp4" -frames:v 1 "$WORK/pictures/longplay-1080.png"
cp "$SCREENS/../windows/desktop-2x.png" "$WORK/pictures/desktop.png"
cp "$SCREENS/../windows/desktop-1x.png" "$WORK/pictures/desktop-1x.png"
for name in green-window border display-3x unknown-palette longplay-1080 desktop desktop-1x; do
    picture=$WORK/pictures/$name.png
    pictures+=("$picture")
    put_on_clipboard "$picture"
    rip_into "$WORK/window"
    mkdir "$WORK/$name"
    "$MOSARO_RIP" -C "$WORK/$name" "$picture" >/dev/null
    cmp "$WORK/window/mosaro.bin" "$WORK/$name/mosaro.bin" || fail "$name: mosaro.bin differs from mosaro-rip's"
done
"$MOSARO_RIP" -C "$WORK/run" "${pictures[@]}" >/dev/null
cmp "$WORK/window/tiles.bin" "$WORK/run/tiles.bin" || fail "tiles.bin differs from mosaro-rip's"
wait_title "Mosaro - $(($(stat -c %s "$WORK/run/tiles.bin") / 64))"
# The desktop's display is the bare display's (tests/data/windows/README.md).
convert "$WORK/pictures/desktop.png" -crop 320x288+400+251 +repage -sample 50% "$WORK/bare.png"
mkdir "$WORK/bare"
"$MOSARO_RIP" -C "$WORK/bare" "$WORK/bare.png" >/dev/null
cmp "$WORK/desktop/mosaro.bin" "$WORK/bare/mosaro.bin" || fail "the desktop's display is not the bare display"
convert "$WORK/pictures/desktop-1x.png" -crop 160x144+440+251 +repage "$WORK/bare-1x.png"
mkdir "$WORK/bare-1x"
"$MOSARO_RIP" -C "$WORK/bare-1x" --bare "$WORK/bare-1x.png" >/dev/null
cmp "$WORK/desktop-1x/mosaro.bin" "$WORK/bare-1x/mosaro.bin" ||
    fail "the 1x desktop's display is not the bare display"

# More than four colours: the box, and nothing written.
cp "$WORK/window/mosaro.bin" "$WORK/capture-before"
cp "$WORK/window/tiles.bin" "$WORK/tiles-before"
convert "$(framed "$SCREENS/acid2.png")" -fill '#C03010' -draw 'point 20,60' \
    -fill '#10C030' -draw 'point 21,60' "$WORK/many.png"
put_on_clipboard "$WORK/many.png"
press space
box=$(other_window '^Mosaro - ')
xdotool windowfocus --sync "$box" key Return
cmp "$WORK/window/mosaro.bin" "$WORK/capture-before" || fail "a picture of many colours wrote mosaro.bin"
cmp "$WORK/window/tiles.bin" "$WORK/tiles-before" || fail "a picture of many colours changed tiles.bin"
echo "reads as mosaro-rip: ${#pictures[@]} pictures, the same files; many colours refused"
